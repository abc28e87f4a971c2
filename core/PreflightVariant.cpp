/*
 * Derives how much is already on disk from the two counts, then picks the case from that, the
 * remaining work and the recorded completed run.
 */
#include "core/PreflightVariant.h"

#include <algorithm>

namespace harbory {

PreflightVariant PreflightVariant::decide(std::int64_t total, std::int64_t remaining,
                                          std::int64_t neededBytes,
                                          std::optional<std::int64_t> completedTotal,
                                          std::optional<double> lastSynced) {
    // With total 100 and remaining 30, 70 are on disk. A negative remaining counts as 0, so it
    // cannot push the result above total.
    const std::int64_t onDisk = total - std::max<std::int64_t>(remaining, 0);
    if (onDisk < 1) {
        if (remaining > 0 || !completedTotal) {
            return FirstRun{};
        }
        return UpToDate{lastSynced};
    }
    if (remaining <= 0) {
        return UpToDate{lastSynced};
    }
    const std::int64_t needed = std::max<std::int64_t>(neededBytes, 0);
    // With 70 on disk, a recorded total of 70 gives Incremental; 100 recorded, or none, gives
    // Resume with fraction 0.7.
    if (completedTotal && *completedTotal <= onDisk) {
        return Incremental{remaining, needed, lastSynced};
    }
    const double fraction =
        total < 1 ? 0.0 : static_cast<double>(onDisk) / static_cast<double>(total);
    return Resume{onDisk, remaining, needed, fraction};
}

std::int64_t PreflightVariant::neededBytes() const {
    if (const auto* resume = get<Resume>()) {
        return resume->neededBytes;
    }
    if (const auto* incremental = get<Incremental>()) {
        return incremental->neededBytes;
    }
    return 0;
}

} // namespace harbory
