// What the application remembers between launches: which versions of each asset to copy, the
// chosen destination folder and the chosen photo library location, both as opaque bookmark bytes
// (the platform layer makes and resolves them). A plain value; safe to copy between threads.
#pragma once

#include "core/ResourcePolicy.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace harbory {

struct AppSettings {
    ResourcePolicy resourcePolicy = defaultResourcePolicy;
    std::optional<std::vector<std::uint8_t>> destinationBookmark{};
    // None until the user has confirmed a library location; the application then reads the
    // user's Pictures folder and treats access as not yet asked for.
    std::optional<std::vector<std::uint8_t>> libraryBookmark{};

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

} // namespace harbory
