// The controller's values that the screens show, copied into one plain record so the screen
// presenters are pure functions of it and tests can build any state without a controller.
// A plain value; fromExporter must be called on the main thread (the controller's thread).
#pragma once

#include "app/ActivityFilter.h"
#include "app/ArchiveCheck.h"
#include "app/CompletionSummary.h"
#include "app/LibraryProblem.h"
#include "app/StatusLine.h"
#include "core/LedgerRow.h"
#include "core/LibraryStats.h"
#include "core/OnboardingStep.h"
#include "core/PreflightVariant.h"
#include "core/ResourcePolicy.h"
#include "core/SpaceVerdict.h"
#include "engine/ActivityItem.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

class Exporter;

struct ScreenFacts {
    bool didCompleteLaunchCheck = false;
    OnboardingStep onboardingStep = OnboardingStep::welcome;
    bool accessGranted = false;
    // The photo library's display name; empty before a library is open.
    std::string sourceName;
    // Why the confirmed photo library can't be read, if it can't.
    std::optional<LibraryProblem> libraryProblem;

    std::optional<std::string> destinationPath;
    std::string destinationName;
    std::optional<std::int64_t> freeBytes;
    bool destinationNeedsConfirmation = false;
    bool destinationSafetyChecking = false;

    std::optional<LibraryStats> stats;
    bool isScanning = false;
    long long scanScanned = 0;
    long long scanTotal = 0;
    std::int64_t scanBytes = 0;
    PreflightVariant preflight = PreflightVariant::FirstRun{};
    std::optional<SpaceVerdict> spaceVerdict;
    bool canSync = false;
    StatusLine status;

    bool isSyncing = false;
    bool isPaused = false;
    long long syncedCount = 0;
    long long totalToSync = 0;
    long long failedCount = 0;
    std::int64_t copiedBytes = 0;
    std::int64_t failedBytes = 0;
    std::int64_t totalBytesToSync = 0;
    // The whole minutes the sync still needs; none while no estimate is shown.
    std::optional<long long> etaMinutes;
    std::map<std::string, double> activeDownloads;
    std::vector<ActivityItem> recentActivity;
    long long activityLogged = 0;
    bool showAllActivity = false;
    ActivityFilter activityFilter = ActivityFilter::all;
    std::string activitySearch;
    std::optional<CompletionSummary> completion;
    // The ledger's failures, newest first; failedRows holds failedInLedger rows.
    long long failedInLedger = 0;
    std::vector<LedgerRow> failedRows;
    // What the library's latest listing could not read.
    std::vector<UnreadableItem> unreadable;

    ResourcePolicy resourcePolicy = defaultResourcePolicy;

    ArchiveCheckState archiveCheck;

    static ScreenFacts fromExporter(const Exporter& exporter);
};

} // namespace harbory
