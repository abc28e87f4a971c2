// What a writer produced: where the library is and how much it holds. Plain value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace harbory::libgen {

struct WriteSummary {
    std::filesystem::path location; // the catalog file, or the folder library's root
    std::size_t assets = 0;
    std::size_t files = 0;
    std::int64_t bytes = 0;
};

// Called after each asset with the number of assets written so far.
using ProgressCallback = std::function<void(std::size_t written)>;

} // namespace harbory::libgen
