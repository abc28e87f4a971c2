/*
 * Reads the controller and its library, destination, scan, run, activity and archive-check parts
 * through their getters, and gathers the answers into one record. It derives nothing beyond
 * turning the destination folder into a string, so values such as canSync and spaceVerdict are the
 * controller's own decisions.
 */
#include "ui/ScreenFacts.h"

#include "app/Exporter.h"

namespace harbory {

// Takes the whole record in one go, so a caller holds a picture of one moment: later changes in
// the controller don't reach it, and a new call is needed to see them. A field added to
// ScreenFacts must be filled here too, or the screens keep seeing its default.
ScreenFacts ScreenFacts::fromExporter(const Exporter& exporter) {
    ScreenFacts facts;
    facts.didCompleteLaunchCheck = exporter.library().didCompleteLaunchCheck();
    facts.onboardingStep = exporter.onboardingStep();
    facts.accessGranted = exporter.library().accessGranted();
    facts.sourceName = exporter.library().sourceName();
    const DestinationController& destination = exporter.destination();
    // Without a folder the path stays nullopt rather than becoming an empty string;
    // ScreenModel::settings() tests has_value() to tell whether there is a destination.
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
    const RunController& run = exporter.run();
    facts.isSyncing = run.isSyncing();
    facts.isPaused = run.isPaused();
    facts.syncedCount = run.syncedCount();
    facts.totalToSync = run.totalToSync();
    facts.failedCount = run.failedCount();
    facts.copiedBytes = run.copiedBytes();
    facts.failedBytes = run.failedBytes();
    facts.totalBytesToSync = run.totalBytesToSync();
    facts.etaMinutes = run.etaMinutes();
    facts.activeDownloads = run.activeDownloads();
    const ActivityController& activity = exporter.activity();
    facts.recentActivity = activity.items();
    facts.activityLogged = activity.logged();
    facts.showAllActivity = activity.showAll();
    facts.activityFilter = activity.filter();
    facts.activitySearch = activity.search();
    facts.completion = run.completion();
    facts.resourcePolicy = exporter.resourcePolicy();
    facts.libraryProblem = exporter.library().libraryProblem();
    facts.failedInLedger = exporter.scan().failedInLedger();
    facts.unreadable = exporter.scan().unreadable();
    facts.failedRows = exporter.scan().failedRows();
    facts.archiveCheck = exporter.archiveCheck().state();
    return facts;
}

} // namespace harbory
