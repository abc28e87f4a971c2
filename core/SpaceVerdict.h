// Whether the remaining work fits on the destination volume. A pure value with a pure rule; safe
// on any thread.
#pragma once

#include <cstdint>

namespace harbory {

struct SpaceVerdict {
    bool fits = true;
    std::int64_t neededBytes = 0;
    std::int64_t freeBytes = 0;
    // free − needed; negative when the work does not fit.
    std::int64_t remainingBytes = 0;
    // needed − free when that is positive, else 0.
    std::int64_t shortfallBytes = 0;

    // There is deliberately no safety margin: work of exactly the free space fits. The values
    // are byte counts of real disks and libraries, far from the limits of 64-bit arithmetic.
    static SpaceVerdict evaluate(std::int64_t neededBytes, std::int64_t freeBytes);

    friend bool operator==(const SpaceVerdict&, const SpaceVerdict&) = default;
};

} // namespace harbory
