// What the completion screen shows about a run that ended without stop or interruption. Built
// once per completed run by the controller and never changed. A plain value.
#pragma once

#include <cstdint>
#include <string>

namespace harbory {

struct CompletionSummary {
    long long downloaded = 0;
    std::int64_t onDiskBytes = 0;
    long long failed = 0;
    std::string destinationName;

    friend bool operator==(const CompletionSummary&, const CompletionSummary&) = default;
};

} // namespace harbory
