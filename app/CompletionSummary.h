// What the completion screen shows about a run that ended without stop or interruption. Built
// once per completed run by the controller and never changed. A plain value.
#pragma once

#include "engine/photos/UnreadableItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace harbory {

struct CompletionSummary {
    long long downloaded = 0;
    std::int64_t onDiskBytes = 0;
    long long failed = 0;
    std::string destinationName;
    // Done assets whose original is not a complete image or movie, copied as it is.
    long long damaged = 0;
    // Done assets dated only by their file's modification time.
    long long datedByFileTime = 0;
    // What of the library could not be read, so nothing of it was synced.
    std::vector<UnreadableItem> unreadable = {};

    friend bool operator==(const CompletionSummary&, const CompletionSummary&) = default;
};

} // namespace harbory
