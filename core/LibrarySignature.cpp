#include "core/LibrarySignature.h"

#include <cmath>
#include <limits>

namespace harbory {

std::uint64_t LibrarySignature::checksumTerm(std::optional<double> modificationDate) {
    if (!modificationDate || std::isnan(*modificationDate)) {
        return 0;
    }
    // std::round rounds halves away from zero. 2^63 is exactly representable, so the bounds
    // below catch every value a signed 64-bit integer cannot hold before the cast.
    double rounded = std::round(*modificationDate);
    constexpr double limit = 9223372036854775808.0;
    std::int64_t seconds = rounded >= limit   ? std::numeric_limits<std::int64_t>::max()
                           : rounded < -limit ? std::numeric_limits<std::int64_t>::min()
                                              : static_cast<std::int64_t>(rounded);
    return static_cast<std::uint64_t>(seconds);
}

std::uint64_t LibrarySignature::checksum(std::span<const std::optional<double>> modificationDates) {
    std::uint64_t sum = 0;
    for (const auto& date : modificationDates) {
        sum += checksumTerm(date); // unsigned arithmetic wraps modulo 2^64
    }
    return sum;
}

LibrarySignature LibrarySignature::make(ResourcePolicy policy,
                                        std::span<const std::optional<double>> datesNewestFirst) {
    return LibrarySignature{
        .policy = std::string(rawValue(policy)),
        .assetCount = static_cast<std::int64_t>(datesNewestFirst.size()),
        .newestCreationDate = datesNewestFirst.empty() ? std::nullopt : datesNewestFirst.front(),
        .modificationChecksum = checksum(datesNewestFirst),
    };
}

} // namespace harbory
