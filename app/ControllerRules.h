// The small decisions of the controller, as pure functions of its values so they can be tested
// with tables: what the next sync needs, whether it fits, whether a sync may start, whether a
// scan progress report may be shown, and the remaining-time text. Any thread.
#pragma once

#include "core/LibraryStats.h"
#include "core/PreflightVariant.h"
#include "core/SpaceVerdict.h"
#include "core/Timestamp.h"

#include <cstdint>
#include <optional>
#include <string>

namespace harbory::ControllerRules {

// Resume and incremental: their payload; up to date: 0; first run: the library's total bytes, or
// 0 without statistics.
std::int64_t neededBytes(const PreflightVariant& preflight,
                         const std::optional<LibraryStats>& stats);

// None until both the statistics and the free space are known.
std::optional<SpaceVerdict> spaceVerdict(bool hasStats, std::int64_t neededBytes,
                                         const std::optional<std::int64_t>& freeBytes);

struct SyncFacts {
    bool accessGranted = false;
    bool hasDestination = false;
    bool destinationNeedsConfirmation = false;
    bool destinationSafetyChecking = false;
    bool isScanning = false;
    bool isSyncing = false;
    // A sync meanwhile would look like damage to the check, and the check holds the archive.
    bool isCheckingArchive = false;
    std::optional<SpaceVerdict> verdict;
};

bool canSync(const SyncFacts& facts);

struct PreflightFacts {
    std::int64_t totalAssets = 0;
    std::int64_t remaining = 0;
    std::int64_t remainingBytes = 0;
    // Failed rows in the ledger: assets a finished run tried and couldn't copy.
    std::int64_t failedInLedger = 0;
    std::optional<std::int64_t> completedTotal;
    std::optional<double> lastSynced;
};

// The preflight case. When the last run went through the whole library and only its failures
// are left, the archive is not half done: the failures are shown on their own, not as a run to
// pick up.
PreflightVariant preflight(const PreflightFacts& facts);

// A report arriving late (below what is shown) or after the scan is dropped.
constexpr bool acceptsScanProgress(bool isScanning, long long shownScanned,
                                   long long reportedScanned) {
    return isScanning && reportedScanned >= shownScanned;
}

struct EtaFacts {
    std::optional<Timestamp> syncStartDate;
    Timestamp now{};
    // Seconds of the pauses of this run that have ended.
    double accumulatedPause = 0;
    std::int64_t copiedBytes = 0;
    std::int64_t failedBytes = 0;
    std::int64_t totalBytesToSync = 0;
};

// What the remaining-time line shows: the whole minutes left, or nothing (empty).
using EtaMinutes = std::optional<long long>;

// The remaining time from the copy rate over the active (unpaused) time; none when the line
// should stay as it is (no active time yet). A pause still going on is not subtracted.
std::optional<EtaMinutes> etaMinutes(const EtaFacts& facts);

} // namespace harbory::ControllerRules
