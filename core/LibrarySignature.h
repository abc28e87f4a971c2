// A cheap fingerprint of the photo library: the policy in force, the number of assets, the
// newest modification date and a wrapping sum of every modification time. When the fingerprint
// taken at start equals the stored one, the stored statistics are shown without a full scan; any
// added, deleted or edited asset, or a changed policy, makes it unequal.
//
// A plain value with pure helpers; safe on any thread.
#pragma once

#include "core/ResourcePolicy.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace harbory {

struct LibrarySignature {
    // Raw value of the ResourcePolicy in force.
    std::string policy;
    // Assets in the library, hidden ones included.
    std::int64_t assetCount = 0;
    // The newest modification date, seconds since 1970-01-01T00:00:00Z; none for an empty
    // library or when the newest asset has no modification date.
    std::optional<double> newestCreationDate;
    std::uint64_t modificationChecksum = 0;

    friend bool operator==(const LibrarySignature&, const LibrarySignature&) = default;

    // What one modification date adds to the checksum: the seconds rounded half away from zero,
    // as a signed 64-bit value, taken as its two's-complement bit pattern. A missing date adds 0.
    // Values beyond the signed 64-bit range saturate and NaN adds 0, so no date can fault.
    static std::uint64_t checksumTerm(std::optional<double> modificationDate);

    // The wrapping 64-bit sum of checksumTerm over all dates.
    static std::uint64_t checksum(std::span<const std::optional<double>> modificationDates);

    // The signature of a library whose modification dates are given newest first (the order the
    // library fetch delivers them in).
    static LibrarySignature make(ResourcePolicy policy,
                                 std::span<const std::optional<double>> datesNewestFirst);
};

} // namespace harbory
