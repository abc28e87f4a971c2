// Collects the figures of LibraryStats while a scan walks the library, one asset at a time.
// Years and months are those of the creation date in the machine's local time zone, the same
// texts the archive's folders use; an undated asset counts under the archive's fallback date.
//
// Belongs to one scan; not shared between threads while it is being filled.
#pragma once

#include "core/LibraryStats.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace harbory {

class LibraryScanAccumulator {
public:
    // `creationDate` in seconds since 1970-01-01T00:00:00Z. Dates before 1970 or in the future
    // count in their own year: unlike the archive layout, nothing is range-checked here.
    void add(std::optional<double> creationDate, bool isVideo, std::int64_t byteSize);

    LibraryStats makeStats(std::int64_t albumCount) const;

    // Read by the scan to report progress.
    std::int64_t bytesSoFar() const { return bytes_; }

private:
    std::int64_t total_ = 0;
    std::int64_t photos_ = 0;
    std::int64_t videos_ = 0;
    std::int64_t bytes_ = 0;
    std::set<std::string> yearSet_;
    std::set<std::string> monthSet_;
};

} // namespace harbory
