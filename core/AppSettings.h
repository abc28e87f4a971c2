// What the application remembers between launches: which versions of each asset to copy and
// the chosen destination folder as opaque bookmark bytes (the platform layer makes and resolves
// them). A plain value; safe to copy between threads.
#pragma once

#include "core/ResourcePolicy.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace harbory {

struct AppSettings {
    ResourcePolicy resourcePolicy = defaultResourcePolicy;
    std::optional<std::vector<std::uint8_t>> destinationBookmark;

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

} // namespace harbory
