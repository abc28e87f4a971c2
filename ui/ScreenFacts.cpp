#include "ui/ScreenFacts.h"

#include "app/Exporter.h"

namespace harbory {

ScreenFacts ScreenFacts::fromExporter(const Exporter& exporter) {
    ScreenFacts facts;
    facts.didCompleteLaunchCheck = exporter.library().didCompleteLaunchCheck();
    facts.onboardingStep = exporter.onboardingStep();
    facts.accessGranted = exporter.library().accessGranted();
    facts.sourceName = exporter.library().sourceName();
    const DestinationController& destination = exporter.destination();
    if (destination.folder()) {
        facts.destinationPath = destination.folder()->string();
    }
    facts.destinationName = destination.destinationName();
    facts.freeBytes = destination.freeBytes();
    facts.destinationNeedsConfirmation = destination.destinationNeedsConfirmation();
    facts.destinationSafetyChecking = destination.destinationSafetyChecking();
    facts.stats = exporter.scan().stats();
    facts.isScanning = exporter.scan().isScanning();
    facts.scanScanned = exporter.scan().scanScanned();
    facts.scanTotal = exporter.scan().scanTotal();
    facts.scanBytes = exporter.scan().scanBytes();
    facts.preflight = exporter.scan().preflight();
    facts.spaceVerdict = exporter.spaceVerdict();
    facts.canSync = exporter.canSync();
    facts.status = exporter.statusLine();
    facts.isSyncing = exporter.isSyncing();
    facts.isPaused = exporter.isPaused();
    facts.syncedCount = exporter.syncedCount();
    facts.totalToSync = exporter.totalToSync();
    facts.failedCount = exporter.failedCount();
    facts.copiedBytes = exporter.copiedBytes();
    facts.failedBytes = exporter.failedBytes();
    facts.totalBytesToSync = exporter.totalBytesToSync();
    facts.etaMinutes = exporter.etaMinutes();
    facts.activeDownloads = exporter.activeDownloads();
    facts.recentActivity = exporter.recentActivity();
    facts.activityLogged = exporter.activityLogged();
    facts.showAllActivity = exporter.showAllActivity();
    facts.activityFilter = exporter.activityFilter();
    facts.activitySearch = exporter.activitySearch();
    facts.completion = exporter.completion();
    facts.resourcePolicy = exporter.resourcePolicy();
    facts.libraryProblem = exporter.library().libraryProblem();
    facts.failedInLedger = exporter.scan().failedInLedger();
    facts.unreadable = exporter.scan().unreadable();
    facts.failedRows = exporter.scan().failedRows();
    facts.archiveCheck = exporter.archiveCheck().state();
    return facts;
}

} // namespace harbory
