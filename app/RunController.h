// The sync run, the part of the controller the sync screen and the completion read: starting a
// run (what is on disk, what is left and the albums, worked out off the main thread, then the
// engine's run), the engine's events turned into published progress (counts, bytes, the file
// being written, the downloads, the estimate, the activity), pause, stop, the ledger's
// checkpoints, and how the run ended (the completion summary, or the status line it says). The
// application controller owns one, answers its questions (may a run start, which library and
// destination) and coordinates what a run's end changes for the other parts; QML reads it as the
// controller's `run` and calls its actions.
//
// Main thread only: every field is read and written there and every operation must be called
// there. The engine's run blocks a thread of its own; pause, stop and checkpoints reach the engine
// through one control thread, in the order given; the engine's events come back to the main
// thread as queued calls, in order, none dropped. Every assignment emits its change signal (also
// with an equal value), then changed() for whether a run goes on, its pause and its completion,
// or progressChanged() for the progress figures, which change many times a second and which
// nothing but the sync screen shows.
#pragma once

#include "app/CompletionSummary.h"
#include "app/RunBuffer.h"
#include "app/StatusLine.h"
#include "core/ETA.h"
#include "core/ResourcePolicy.h"
#include "core/Timestamp.h"
#include "engine/ExportEngine.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <QVariantMap>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace harbory {

class ActivityController;
class PhotoLibrary;
struct RunInputs;

class RunController : public QObject {
    Q_OBJECT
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
    Q_PROPERTY(QVariant completion READ completionValue NOTIFY completionChanged)

public:
    // What the owner answers when asked; each function is called on the main thread.
    struct Context {
        // Every part agrees that a run may start now (library, destination, scan, space, no
        // reset or archive check under way).
        std::function<bool()> mayStart;
        std::function<std::shared_ptr<PhotoLibrary>()> library;
        std::function<std::optional<std::filesystem::path>()> destination;
        // The destination's name as the run's end speaks of it.
        std::function<std::string()> destinationName;
        std::function<ResourcePolicy()> policy;
        std::function<Timestamp()> now;
        // The size cache's file, none for no cache.
        std::optional<std::filesystem::path> sizeCache;
    };

    // `pool` computes a run's inputs and must outlive the controller's work (its owner waits for
    // it); `activity` receives the run's items. `retryBaseDelay` shortens the engine's retry
    // waits (tests); none keeps the engine's own.
    RunController(QThreadPool& pool, ActivityController& activity, Context context,
                  std::optional<std::chrono::milliseconds> retryBaseDelay = std::nullopt);
    // Stops a run in progress and waits for it (shutdown()).
    ~RunController() override;
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Begins a run; refused (nothing changes) unless the owner's mayStart holds and no run's
    // event stream is still open.
    Q_INVOKABLE void startSync();
    // Pauses or resumes; refused while no run goes on. The engine sees it a moment later.
    Q_INVOKABLE void togglePause();
    // Asks the engine to stop the current run; refused while no run goes on.
    Q_INVOKABLE void stopSync();
    // Stops the run, then quits the application once its files in progress are finished and its
    // ledger is saved; quits at once when no run is going.
    Q_INVOKABLE void stopThenQuit();
    Q_INVOKABLE void checkpointLedger();
    // Blocks the main thread until the engine checkpointed its ledger, at most 2 seconds.
    void checkpointBeforeExit();
    // One event of the current run's stream, in order; the run pipeline calls it. Outside a run
    // (tests) the first event starts a fresh buffer.
    void handleEvent(const ExportEvent& event);
    // What the last run completed no longer stands (a scan started, the ledger was removed, the
    // work no longer fits).
    void clearCompletion();
    // Stops any run at once and waits for the engine's threads; nothing of the run outlives it.
    void shutdown();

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
    // The whole minutes the sync still needs; none while no estimate is shown (also while
    // paused). etaText is the English line the command line also prints; the window writes the
    // minutes itself.
    const std::optional<long long>& etaMinutes() const { return etaMinutes_; }
    std::string etaText() const {
        return etaMinutes_ ? ETA::formatMinutes(*etaMinutes_) : std::string();
    }
    QString etaTextValue() const { return QString::fromStdString(etaText()); }
    const std::map<std::string, double>& activeDownloads() const { return activeDownloads_; }
    QVariantMap activeDownloadsValue() const;
    const std::optional<CompletionSummary>& completion() const { return completion_; }
    QVariant completionValue() const;

    // Plain fields, readable for the screens' helpers and tests.
    double accumulatedPause() const { return accumulatedPause_; }
    long long runGeneration() const { return runGeneration_; }
    // From startSync until the run's event stream ended (a little after isSyncing turns false).
    bool isRunActive() const { return runActive_; }

signals:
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
    void completionChanged();
    // After isSyncingChanged, isPausedChanged or completionChanged.
    void changed();
    // After any other change signal.
    void progressChanged();
    // A run was accepted; its state is reset next.
    void runStarted();
    // The run's last event arrived: its figures are final, isSyncing is false, and the completion
    // and the status line follow once the owner updated the other parts.
    void runFinished(const ExportEvents::Finished& finished);
    // The run has something to say on the status line (empty: nothing).
    void statusSaid(const StatusLine& line);
    // The run's event stream ended.
    void runEnded();

private:
    using Signal = void (RunController::*)();
    template <typename T, typename V> void publish(T& field, V&& value, Signal signal) {
        field = std::forward<V>(value);
        emit(this->*signal)();
        emit changed();
    }
    template <typename T, typename V> void publishProgress(T& field, V&& value, Signal signal) {
        field = std::forward<V>(value);
        emit(this->*signal)();
        emit progressChanged();
    }
    Timestamp now() const { return context_.now(); }

    void beginRunState();
    void startEngineRun(long long generation, const std::filesystem::path& path,
                        ResourcePolicy policy, std::shared_ptr<RunInputs> inputs);
    void flushProgress();
    void updateETA();
    void finishRun(const ExportEvents::Finished& finished);
    void onEngine(std::function<void(ExportEngine&)> work);

    QThreadPool& pool_;
    ActivityController& activity_;
    Context context_;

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
    std::optional<CompletionSummary> completion_;
    ExportEngine engine_;
    bool runActive_ = false;
    long long runGeneration_ = 0;
    std::optional<Timestamp> syncStartDate_;
    std::optional<RunBuffer> runBuffer_;

    // The run blocks its thread for its whole length; the control inputs have one thread of
    // their own so they keep their order and are never queued behind a scan. After the engine,
    // so their work is over before it goes.
    QThreadPool runPool_;
    QThreadPool controlPool_;
};

} // namespace harbory
