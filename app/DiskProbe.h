// How the controller reads the disk that holds a folder: DiskSpace's by default, tests give
// their own. Both functions may be called from any thread and may block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace harbory {

struct DiskProbe {
    // None when the folder's disk can't be read (not connected).
    std::function<std::optional<std::int64_t>(const std::filesystem::path&)> freeBytes;
    std::function<std::string(const std::filesystem::path&)> name;
};

} // namespace harbory
