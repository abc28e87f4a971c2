// The application controller: the root object behind every screen. It runs the launch check
// across its parts, drives the export engine's runs and publishes their progress, resets the
// archive's progress, runs the archive check, exports the report and follows library changes.
// Its parts with their own properties and actions are sub-controllers it owns and exposes as
// constant properties: `library` (LibraryController: access and the library's problem),
// `destination` (DestinationController), `scan` (ScanController: the scan, the ledger's summary
// and the preflight) and `activity` (ActivityController); it coordinates what one part's change
// means for the others, and each part's changed() is followed by derivedValuesChanged here.
//
// The controller lives on the Qt main thread: every field is read and written there and every
// operation must be called there. Long work runs on the controller's own thread pools and its
// results come back to the main thread through QFuture::then(this, …) or queued invocations; the
// engine's events cross over the same way, in order, none dropped. Every observable field emits
// its change signal each time it is assigned (also with an equal value), followed by
// derivedValuesChanged for the computed values; the run's progress figures (counts, bytes, the
// estimate, downloads, the activity) are followed by runProgressChanged instead, as nothing
// computed depends on them and they change many times a second.
#pragma once

#include "app/ActivityController.h"
#include "app/ActivityFilter.h"
#include "app/ArchiveCheck.h"
#include "app/CompletionSummary.h"
#include "app/DestinationController.h"
#include "app/DiskProbe.h"
#include "app/LibraryController.h"
#include "app/LibraryProblem.h"
#include "app/PlatformServices.h"
#include "app/RunBuffer.h"
#include "app/ScanController.h"
#include "app/StatusLine.h"
#include "core/AuthState.h"
#include "core/ETA.h"
#include "core/LedgerRow.h"
#include "core/LibraryStats.h"
#include "core/OnboardingStep.h"
#include "core/PreflightVariant.h"
#include "core/ResourcePolicy.h"
#include "core/RunInterruption.h"
#include "core/SpaceVerdict.h"
#include "core/Timestamp.h"
#include "engine/ExportEngine.h"
#include "engine/LibraryScan.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

class SettingsStore;
class StatsCache;
struct RunInputs;
struct LedgerSummary;

// What the controller is built with besides its platform services. The defaults are the
// application's; tests give their own stores, clock and library opener.
struct ExporterOptions {
    // Null: SettingsStore::shared() / StatsCache::shared().
    SettingsStore* settings = nullptr;
    StatsCache* statsCache = nullptr;
    // None: the size cache in the support folder.
    std::optional<std::filesystem::path> sizeCache;
    std::function<Timestamp()> clock = [] { return Timestamp(std::chrono::system_clock::now()); };
    // Opens a library location (a folder, or a catalog file ending in ".json"); throws when it
    // cannot.
    std::function<std::shared_ptr<PhotoLibrary>(const std::string&)> openLibrary;
    // How often an unreachable destination is looked for again (a disk plugged back in).
    std::chrono::milliseconds destinationPollInterval{2000};
    // How long the library must be quiet after a change before it is scanned again.
    std::chrono::milliseconds libraryChangeQuietPeriod{1000};
    // Empty members: DiskSpace's.
    DiskProbe disk;
    // The engine's retry waits (tests shorten them); none keeps the engine's own.
    std::optional<std::chrono::milliseconds> retryBaseDelay;
};

class Exporter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString resourcePolicy READ resourcePolicyName WRITE setResourcePolicyName NOTIFY
                   resourcePolicyChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(qint64 totalToSync READ totalToSync NOTIFY totalToSyncChanged)
    Q_PROPERTY(qint64 syncedCount READ syncedCount NOTIFY syncedCountChanged)
    Q_PROPERTY(qint64 failedCount READ failedCount NOTIFY failedCountChanged)
    Q_PROPERTY(qint64 copiedBytes READ copiedBytes NOTIFY copiedBytesChanged)
    Q_PROPERTY(qint64 failedBytes READ failedBytes NOTIFY failedBytesChanged)
    Q_PROPERTY(qint64 totalBytesToSync READ totalBytesToSync NOTIFY totalBytesToSyncChanged)
    Q_PROPERTY(
        QString currentRelativePath READ currentRelativePathText NOTIFY currentRelativePathChanged)
    Q_PROPERTY(QString etaText READ etaTextValue NOTIFY etaTextChanged)
    Q_PROPERTY(QVariantMap activeDownloads READ activeDownloadsValue NOTIFY activeDownloadsChanged)
    Q_PROPERTY(QVariantList recentActivity READ recentActivityValue NOTIFY recentActivityChanged)
    Q_PROPERTY(qint64 activityLogged READ activityLogged NOTIFY activityLoggedChanged)
    Q_PROPERTY(bool showAllActivity READ showAllActivity WRITE setShowAllActivity NOTIFY
                   showAllActivityChanged)
    Q_PROPERTY(QString activityFilter READ activityFilterName WRITE setActivityFilterName NOTIFY
                   activityFilterChanged)
    Q_PROPERTY(QString activitySearch READ activitySearchText WRITE setActivitySearchText NOTIFY
                   activitySearchChanged)
    Q_PROPERTY(QVariant completion READ completionValue NOTIFY completionChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString onboardingStep READ onboardingStepName NOTIFY derivedValuesChanged)
    Q_PROPERTY(bool canSync READ canSync NOTIFY derivedValuesChanged)
    Q_PROPERTY(QVariant spaceVerdict READ spaceVerdictValue NOTIFY derivedValuesChanged)
    Q_PROPERTY(qint64 neededBytes READ neededBytes NOTIFY derivedValuesChanged)
    Q_PROPERTY(QObject* archiveCheck READ archiveCheckObject CONSTANT)
    // The run's activity log with its own properties; the activity properties above read it.
    Q_PROPERTY(QObject* activity READ activityObject CONSTANT)
    // The destination folder, its disk and its confirmation, with their actions.
    Q_PROPERTY(QObject* destination READ destinationObject CONSTANT)
    // The photo library and the access to it, with their actions.
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
    // The library's scan, the ledger's summary and the preflight.
    Q_PROPERTY(QObject* scan READ scanObject CONSTANT)

public:
    Exporter(PlatformServices& platform, ExporterOptions options = {}, QObject* parent = nullptr);
    // Stops a run in progress and waits for it and for the background work, so nothing outlives
    // the controller.
    ~Exporter() override;
    Exporter(const Exporter&) = delete;
    Exporter& operator=(const Exporter&) = delete;

    // The live controller, or null; read by the application at termination.
    static Exporter* current();

    // Launch: the saved destination is restored, then the library's status is read.
    Q_INVOKABLE void runLaunchCheck();
    void setResourcePolicy(ResourcePolicy policy);

    // Sync.
    Q_INVOKABLE void startSync();
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void stopSync();
    // Stops the run, then quits the application once its files in progress are finished and its
    // ledger is saved; quits at once when no run is going.
    Q_INVOKABLE void stopThenQuit();
    Q_INVOKABLE void checkpointLedger();
    Q_INVOKABLE void resetProgress();
    Q_INVOKABLE void syncAgain();
    // Blocks the main thread until the engine checkpointed its ledger, at most 2 seconds.
    void checkpointBeforeExit();
    // Blocks until the settings given so far are written (tests, and the end of the process).
    void waitForSavedSettings();
    // One event of the current run's stream, in order; the run pipeline calls it. Outside a run
    // (tests) the first event starts a fresh buffer.
    void handleEvent(const ExportEvent& event);

    // Activity and report.
    Q_INVOKABLE void exportReport();

    // Archive check: reads every archived file against the ledger while no sync runs; damaged
    // items are marked to be copied again by the next sync.
    Q_INVOKABLE void checkArchive();
    Q_INVOKABLE void cancelArchiveCheck();
    Q_INVOKABLE void dismissArchiveCheck();
    const ArchiveCheck& archiveCheck() const { return archiveCheck_; }
    QObject* archiveCheckObject() { return &archiveCheck_; }
    const ActivityController& activity() const { return activity_; }
    ActivityController& activity() { return activity_; }
    QObject* activityObject() { return &activity_; }
    const DestinationController& destination() const { return destination_; }
    DestinationController& destination() { return destination_; }
    QObject* destinationObject() { return &destination_; }
    const LibraryController& library() const { return library_; }
    LibraryController& library() { return library_; }
    QObject* libraryObject() { return &library_; }
    const ScanController& scan() const { return scan_; }
    ScanController& scan() { return scan_; }
    QObject* scanObject() { return &scan_; }

    // Library changes.
    void registerLibraryObserver();
    void libraryDidChange();

    // Observable values.
    ResourcePolicy resourcePolicy() const { return resourcePolicy_; }
    QString resourcePolicyName() const;
    void setResourcePolicyName(const QString& name);
    bool isSyncing() const { return isSyncing_; }
    bool isPaused() const { return isPaused_; }
    qint64 totalToSync() const { return totalToSync_; }
    qint64 syncedCount() const { return syncedCount_; }
    qint64 failedCount() const { return failedCount_; }
    qint64 copiedBytes() const { return copiedBytes_; }
    qint64 failedBytes() const { return failedBytes_; }
    qint64 totalBytesToSync() const { return totalBytesToSync_; }
    const std::string& currentRelativePath() const { return currentRelativePath_; }
    QString currentRelativePathText() const;
    // The whole minutes the sync still needs; none while no estimate is shown. etaText is the
    // English line the command line also prints; the window writes the minutes itself.
    const std::optional<long long>& etaMinutes() const { return etaMinutes_; }
    std::string etaText() const {
        return etaMinutes_ ? ETA::formatMinutes(*etaMinutes_) : std::string();
    }
    QString etaTextValue() const { return QString::fromStdString(etaText()); }
    const std::map<std::string, double>& activeDownloads() const { return activeDownloads_; }
    QVariantMap activeDownloadsValue() const;
    const std::vector<ActivityItem>& recentActivity() const { return activity_.items(); }
    QVariantList recentActivityValue() const { return activity_.itemsValue(); }
    qint64 activityLogged() const { return activity_.logged(); }
    bool showAllActivity() const { return activity_.showAll(); }
    void setShowAllActivity(bool value) { activity_.setShowAll(value); }
    ActivityFilter activityFilter() const { return activity_.filter(); }
    QString activityFilterName() const { return activity_.filterName(); }
    void setActivityFilter(ActivityFilter filter) { activity_.setFilter(filter); }
    void setActivityFilterName(const QString& name) { activity_.setFilterName(name); }
    const std::string& activitySearch() const { return activity_.search(); }
    QString activitySearchText() const { return activity_.searchText(); }
    void setActivitySearchText(const QString& text) { activity_.setSearchText(text); }
    const std::optional<CompletionSummary>& completion() const { return completion_; }
    QVariant completionValue() const;
    // The status line in English (as the command line says it); the window translates
    // statusLine().
    std::string status() const { return status_.english(); }
    const StatusLine& statusLine() const { return status_; }
    QString statusText() const { return QString::fromStdString(status_.english()); }

    // Computed on every read.
    OnboardingStep onboardingStep() const;
    QString onboardingStepName() const;
    std::int64_t neededBytes() const;
    std::optional<SpaceVerdict> spaceVerdict() const;
    QVariant spaceVerdictValue() const;
    bool canSync() const;

    // Plain fields, readable for the screens' helpers and tests.
    double accumulatedPause() const { return accumulatedPause_; }
    long long runGeneration() const { return runGeneration_; }
    bool isRunActive() const { return runActive_; }
    bool isResetting() const { return resetRunning_; }

signals:
    void resourcePolicyChanged();
    void isSyncingChanged();
    void isPausedChanged();
    void totalToSyncChanged();
    void syncedCountChanged();
    void failedCountChanged();
    void copiedBytesChanged();
    void failedBytesChanged();
    void totalBytesToSyncChanged();
    void currentRelativePathChanged();
    void etaTextChanged();
    void activeDownloadsChanged();
    void recentActivityChanged();
    void activityLoggedChanged();
    void showAllActivityChanged();
    void activityFilterChanged();
    void activitySearchChanged();
    void completionChanged();
    void statusChanged();
    void derivedValuesChanged();
    // One of the run's progress figures was assigned.
    void runProgressChanged();
    // The run's event stream ended.
    void runEnded();
    // Reset progress removed the ledger (or said why it could not).
    void resetApplied();

private:
    using Signal = void (Exporter::*)();

    // Assigns an observable field and notifies, also when the value is equal.
    template <typename T, typename V> void publish(T& field, V&& value, Signal signal) {
        field = std::forward<V>(value);
        emit(this->*signal)();
        emit derivedValuesChanged();
    }
    // The report's ledger check is over: opens the save chooser, or says there is nothing yet.
    void reportLedgerChecked(const std::filesystem::path& folder, bool hasLedger);
    // Like publish, for the run's progress figures.
    template <typename T, typename V> void publishProgress(T& field, V&& value, Signal signal) {
        field = std::forward<V>(value);
        emit(this->*signal)();
        emit runProgressChanged();
    }
    // A lower layer's sentence, shown as it is.
    void setStatus(std::string text) { setStatus(StatusLine::verbatim(std::move(text))); }
    void setStatus(StatusLine line) { publish(status_, std::move(line), &Exporter::statusChanged); }

    Timestamp now() const { return options_.clock(); }
    std::optional<std::filesystem::path> sizeCachePath() const { return options_.sizeCache; }

    // What the library's access means for the rest (ExporterLaunch.cpp).
    void accessGrantedApplied();
    void libraryStatusGranted(bool changed);
    void libraryRequestGranted();
    void saveSettings();

    // Destination (ExporterDestination.cpp).
    void clearSpaceStatusIfFixed();
    // What follows a new destination, or one whose disk came back: its ledger, the remaining
    // work and the first scan are read for it.
    void destinationFolderApplied(bool chosen);
    void destinationReconnected();
    void destinationRefused(const QString& reason);

    // Library changes (ExporterScan.cpp).

    // Sync (ExporterSync.cpp).
    void beginRunState();
    void startEngineRun(long long generation, const std::filesystem::path& path,
                        ResourcePolicy policy, std::shared_ptr<RunInputs> inputs);
    void flushProgress();
    void updateETA();
    void finishRun(const ExportEvents::Finished& finished);
    void onEngine(std::function<void(ExportEngine&)> work);

    PlatformServices& platform_;
    ExporterOptions options_;

    ResourcePolicy resourcePolicy_ = defaultResourcePolicy;
    bool resetRunning_ = false;
    bool exportRunning_ = false;
    bool libraryObserved_ = false;
    QTimer libraryChangeDebounce_;
    bool isSyncing_ = false;
    bool isPaused_ = false;
    qint64 totalToSync_ = 0;
    qint64 syncedCount_ = 0;
    qint64 failedCount_ = 0;
    qint64 copiedBytes_ = 0;
    qint64 failedBytes_ = 0;
    qint64 totalBytesToSync_ = 0;
    std::string currentRelativePath_;
    std::optional<long long> etaMinutes_;
    std::map<std::string, double> activeDownloads_;
    double accumulatedPause_ = 0;
    std::optional<Timestamp> pauseStartedAt_;
    ActivityController activity_;
    // The status line tells of a run stopped by a full or missing disk; it goes when fixed.
    bool spaceStatusShown_ = false;
    InterruptReason spaceStatusReason_ = InterruptReason::diskFull;
    std::optional<CompletionSummary> completion_;
    StatusLine status_;
    ExportEngine engine_;
    bool runActive_ = false;
    long long runGeneration_ = 0;
    std::optional<Timestamp> syncStartDate_;
    std::optional<RunBuffer> runBuffer_;

    // Background work: one pool for the scans and estimates, one thread for the engine's run,
    // one thread for the control inputs so they reach the engine in the order given.
    QThreadPool backgroundPool_;
    QThreadPool runPool_;
    QThreadPool controlPool_;
    QThreadPool settingsPool_;

    ArchiveCheck archiveCheck_;
    // After the pools, which its work runs on.
    DestinationController destination_;
    LibraryController library_;
    ScanController scan_;
};

} // namespace harbory
