/*
 * Computes the controller's decisions from the values passed in, keeping no state between calls.
 * Unknown inputs stay empty optionals and are not guessed, so a missing verdict in turn keeps
 * canSync() false.
 */
#include "app/ControllerRules.h"

#include "core/ETA.h"

#include <algorithm>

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
           !facts.isCheckingArchive && facts.verdict && facts.verdict->fits;
}

PreflightVariant preflight(const PreflightFacts& facts) {
    const std::int64_t remaining = std::max<std::int64_t>(facts.remaining, 0);
    // `remaining` is floored at 0 first because clamp needs its upper bound not to be below its
    // lower one.
    const std::int64_t failed = std::clamp<std::int64_t>(facts.failedInLedger, 0, remaining);
    const std::int64_t triedAll = facts.totalAssets - remaining + failed;
    // With 1020 assets, 30 remaining, 10 of them failed, and a completed total of 1000, triedAll
    // is 1000, so only the 20 others count as remaining. With 300 remaining it is 730, below 1000,
    // and all 300 count.
    if (failed > 0 && facts.completedTotal && *facts.completedTotal <= triedAll) {
        return PreflightVariant::decide(facts.totalAssets, remaining - failed, facts.remainingBytes,
                                        facts.completedTotal, facts.lastSynced);
    }
    return PreflightVariant::decide(facts.totalAssets, remaining, facts.remainingBytes,
                                    facts.completedTotal, facts.lastSynced);
}

std::optional<EtaMinutes> etaMinutes(const EtaFacts& facts) {
    if (!facts.syncStartDate || facts.copiedBytes < 1 || facts.totalBytesToSync < 1) {
        // An engaged result holding an empty value, which clears the line; the nullopt below
        // leaves the line as it is.
        return EtaMinutes();
    }
    const double active = (facts.now - *facts.syncStartDate).count() - facts.accumulatedPause;
    if (active <= 0) {
        return std::nullopt;
    }
    // Above zero, as at least one byte was copied, so the division below is defined. 600 MB in 120
    // active seconds is 5 MB/s; with 2100 MB left that makes 420 seconds.
    const double rate = static_cast<double>(facts.copiedBytes) / active;
    std::int64_t remaining = facts.totalBytesToSync - facts.copiedBytes - facts.failedBytes;
    if (remaining < 0) {
        remaining = 0;
    }
    return ETA::wholeMinutes(static_cast<double>(remaining) / rate);
}

} // namespace harbory::ControllerRules
