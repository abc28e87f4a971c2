/*
 * Subtracts needed from free bytes and fills in the verdict: 100 needed with 70 free leaves -30, a
 * shortfall of 30.
 */
#include "core/SpaceVerdict.h"

namespace harbory {

SpaceVerdict SpaceVerdict::evaluate(std::int64_t neededBytes, std::int64_t freeBytes) {
    const std::int64_t remaining = freeBytes - neededBytes;
    return SpaceVerdict{
        .fits = remaining >= 0,
        .neededBytes = neededBytes,
        .freeBytes = freeBytes,
        .remainingBytes = remaining,
        .shortfallBytes = remaining < 0 ? -remaining : 0,
    };
}

} // namespace harbory
