#include "app/ControllerRules.h"

#include "core/ETA.h"

namespace harbory::ControllerRules {

std::int64_t neededBytes(const PreflightVariant& preflight,
                         const std::optional<LibraryStats>& stats) {
    if (preflight.is<PreflightVariant::FirstRun>()) {
        return stats ? stats->totalBytes : 0;
    }
    return preflight.neededBytes();
}

std::optional<SpaceVerdict> spaceVerdict(bool hasStats, std::int64_t neededBytes,
                                         const std::optional<std::int64_t>& freeBytes) {
    if (!hasStats || !freeBytes) {
        return std::nullopt;
    }
    return SpaceVerdict::evaluate(neededBytes, *freeBytes);
}

bool canSync(const SyncFacts& facts) {
    return facts.accessGranted && facts.hasDestination && !facts.destinationNeedsConfirmation &&
           !facts.destinationSafetyChecking && !facts.isScanning && !facts.isSyncing &&
           facts.verdict && facts.verdict->fits;
}

std::optional<std::string> etaText(const EtaFacts& facts) {
    if (!facts.syncStartDate || facts.copiedBytes < 1 || facts.totalBytesToSync < 1) {
        return std::string();
    }
    const double active = (facts.now - *facts.syncStartDate).count() - facts.accumulatedPause;
    if (active <= 0) {
        return std::nullopt;
    }
    const double rate = static_cast<double>(facts.copiedBytes) / active;
    std::int64_t remaining = facts.totalBytesToSync - facts.copiedBytes - facts.failedBytes;
    if (remaining < 0) {
        remaining = 0;
    }
    return ETA::format(static_cast<double>(remaining) / rate);
}

} // namespace harbory::ControllerRules
