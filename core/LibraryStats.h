// What the photo library holds, as shown before a sync: counts, total bytes and the distinct
// years ("yyyy") and months ("yyyy-MM") the assets span, both ascending. A plain value; safe to
// copy between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace harbory {

struct LibraryStats {
    std::int64_t totalAssets = 0;
    std::int64_t photoCount = 0;
    std::int64_t videoCount = 0;
    std::int64_t albumCount = 0;
    std::int64_t totalBytes = 0;
    std::vector<std::string> years;
    std::vector<std::string> months;

    std::int64_t yearCount() const { return static_cast<std::int64_t>(years.size()); }
    std::int64_t monthCount() const { return static_cast<std::int64_t>(months.size()); }

    friend bool operator==(const LibraryStats&, const LibraryStats&) = default;
};

} // namespace harbory
