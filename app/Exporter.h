// The application controller: the root object behind every screen. It runs the launch check
// across its parts, resets the archive's progress, runs the archive check, exports the report and
// follows library changes. Its parts with their own properties and actions are sub-controllers it
// owns and exposes as constant properties: `library` (LibraryController: access and the library's
// problem), `destination` (DestinationController), `scan` (ScanController: the scan, the ledger's
// summary and the preflight), `run` (RunController: the sync run, its progress and its end) and
// `activity` (ActivityController); it coordinates what one part's change means for the others,
// and each part's changed() is followed by derivedValuesChanged here. What is its own combines
// the parts: the status line any of them speaks on, the resource policy, and the values computed
// from several parts (onboardingStep, canSync, spaceVerdict, neededBytes).
//
// The controller lives on the Qt main thread: every field is read and written there and every
// operation must be called there. Long work runs on the controller's own thread pools and its
// results come back to the main thread through QFuture::then(this, …) or queued invocations.
// Every observable field emits its change signal each time it is assigned (also with an equal
// value), followed by derivedValuesChanged for the computed values; the run's and the activity's
// progress figures are not followed by it, as nothing computed here depends on them and they
// change many times a second.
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
#include "app/RunController.h"
#include "app/ScanController.h"
#include "app/StatusLine.h"
#include "core/AuthState.h"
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
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString onboardingStep READ onboardingStepName NOTIFY derivedValuesChanged)
    Q_PROPERTY(bool canSync READ canSync NOTIFY derivedValuesChanged)
    Q_PROPERTY(QVariant spaceVerdict READ spaceVerdictValue NOTIFY derivedValuesChanged)
    Q_PROPERTY(qint64 neededBytes READ neededBytes NOTIFY derivedValuesChanged)
    Q_PROPERTY(QObject* archiveCheck READ archiveCheckObject CONSTANT)
    // The run's activity log, with the detailed log's view settings.
    Q_PROPERTY(QObject* activity READ activityObject CONSTANT)
    // The destination folder, its disk and its confirmation, with their actions.
    Q_PROPERTY(QObject* destination READ destinationObject CONSTANT)
    // The photo library and the access to it, with their actions.
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
    // The library's scan, the ledger's summary and the preflight.
    Q_PROPERTY(QObject* scan READ scanObject CONSTANT)
    // The sync run: its progress, its end, and pause, stop and the checkpoints.
    Q_PROPERTY(QObject* run READ runObject CONSTANT)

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

    // Sync: the run's own actions are the run part's. Another run after a completed one when
    // nothing stands in the way; otherwise back to the main screen, which says what does.
    Q_INVOKABLE void syncAgain();
    // Removes the destination's ledger so the next sync starts from scratch; refused while a run,
    // a reset or an archive check goes on.
    Q_INVOKABLE void resetProgress();
    // Blocks until the settings given so far are written (tests, and the end of the process).
    void waitForSavedSettings();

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
    const RunController& run() const { return run_; }
    RunController& run() { return run_; }
    QObject* runObject() { return &run_; }

    // Library changes.
    void registerLibraryObserver();
    void libraryDidChange();

    // Observable values.
    ResourcePolicy resourcePolicy() const { return resourcePolicy_; }
    QString resourcePolicyName() const;
    void setResourcePolicyName(const QString& name);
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
    bool isResetting() const { return resetRunning_; }

signals:
    void resourcePolicyChanged();
    void statusChanged();
    void derivedValuesChanged();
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

    // What a run's end changed for the other parts (ExporterArchive.cpp).
    void runFinished(const ExportEvents::Finished& finished);

    PlatformServices& platform_;
    ExporterOptions options_;

    ResourcePolicy resourcePolicy_ = defaultResourcePolicy;
    bool resetRunning_ = false;
    bool exportRunning_ = false;
    bool libraryObserved_ = false;
    QTimer libraryChangeDebounce_;
    ActivityController activity_;
    // The status line tells of a run stopped by a full or missing disk; it goes when fixed.
    bool spaceStatusShown_ = false;
    InterruptReason spaceStatusReason_ = InterruptReason::diskFull;
    StatusLine status_;

    // Background work: one pool for the scans and estimates, one thread for the settings so they
    // are written in the order given (the run has its engine's threads).
    QThreadPool backgroundPool_;
    QThreadPool settingsPool_;

    ArchiveCheck archiveCheck_;
    // After the pools, which its work runs on.
    DestinationController destination_;
    LibraryController library_;
    ScanController scan_;
    RunController run_;
};

} // namespace harbory
