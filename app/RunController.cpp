/*
 * Carries one sync from the start request to the end of its event stream. A request is checked
 * against the owner's context, its inputs are computed on the shared pool, the engine is prepared
 * on the control thread, and the run then blocks a thread of its own. Engine events return to
 * handleEvent on the main thread, which gathers counters in runBuffer_ and publishes them in
 * batches through flushProgress. Pause, stop and checkpoint requests go through onEngine with
 * copies of the fields they need.
 */
#include "app/RunController.h"

#include "app/ActivityController.h"
#include "app/ControllerRules.h"
#include "app/QmlValues.h"
#include "engine/AlbumMap.h"
#include "engine/RemainingWork.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrent>

namespace harbory {

namespace fs = std::filesystem;

// The background half of a run's start: what is on disk, what is left, and the albums.
struct RunInputs {
    // Loaded first, because the remaining work and the albums are both computed from these
    // identifiers.
    IdentifierSet doneIDs;
    RemainingWork remaining;
    AlbumMap albums;
};

namespace {

// Joins several lambdas into one callable, so std::visit picks the one whose parameter matches the
// event. An event type without a lambda does not compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Works out the base types from the lambdas given, whose types have no name to write.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

RunController::RunController(QThreadPool& pool, ActivityController& activity, Context context,
                             std::optional<std::chrono::milliseconds> retryBaseDelay)
    : pool_(pool), activity_(activity), context_(std::move(context)) {
    if (retryBaseDelay) {
        engine_.setRetryBaseDelay(*retryBaseDelay);
    }
    // One thread makes a pool a queue: with two, a pause and the resume after it could reach the
    // engine swapped.
    runPool_.setMaxThreadCount(1);
    controlPool_.setMaxThreadCount(1);
}

RunController::~RunController() {
    shutdown();
}

// Blocks the calling thread without a time limit. The stop goes straight to the engine instead of
// through onEngine, so it does not wait behind queued control work. The destructor calls this
// again after an explicit shutdown; with both pools idle the waits return at once.
void RunController::shutdown() {
    // A run prepared on the control thread is handed to the run thread from there, so the control
    // thread is drained first; the stop makes any run of this generation end at once.
    engine_.stop(runGeneration_);
    controlPool_.waitForDone();
    runPool_.waitForDone();
}

// Returns at once; the work runs later on the control thread, so it must not read main-thread
// fields and its callers capture copies. The plain `this` stays valid because shutdown drains the
// pool before the members go.
void RunController::onEngine(std::function<void(ExportEngine&)> work) {
    controlPool_.start([this, work = std::move(work)] { work(engine_); });
}

void RunController::startSync() {
    // The button's state is a convenience; the rules are checked here, when the request arrives.
    const std::shared_ptr<PhotoLibrary> library = context_.library();
    const auto destination = context_.destination();
    // Tests runActive_, not isSyncing_: after the Finished event isSyncing_ is already false while
    // the old stream is still closing, and that closing would reset the buffer and runActive_ of a
    // run begun in between.
    if (runActive_ || !library || !destination || !context_.mayStart()) {
        return;
    }
    emit runStarted();
    beginRunState();
    const ResourcePolicy policy = context_.policy();
    const fs::path path = *destination;
    // Raised before the inputs are computed, so a stop pressed during that preparation already
    // names the coming run.
    runGeneration_ += 1;
    const long long generation = runGeneration_;
    runActive_ = true;
    QtConcurrent::run(&pool_, [library, policy, path, sizeCache = context_.sizeCache] {
        auto inputs = std::make_shared<RunInputs>();
        inputs->doneIDs = loadDoneOnDiskIDs(path);
        inputs->remaining =
            estimateRemaining(*library, policy, inputs->doneIDs, ArchivedSizes(path), sizeCache);
        inputs->albums = buildAlbumMap(*library, inputs->doneIDs);
        return inputs;
    }).then(this, [this, generation, path, policy](std::shared_ptr<RunInputs> inputs) {
        startEngineRun(generation, path, policy, std::move(inputs));
    });
}

void RunController::beginRunState() {
    publish(isSyncing_, true, &RunController::isSyncingChanged);
    publish(isPaused_, false, &RunController::isPausedChanged);
    publishProgress(syncedCount_, 0, &RunController::syncedCountChanged);
    publishProgress(failedCount_, 0, &RunController::failedCountChanged);
    publishProgress(copiedBytes_, 0, &RunController::copiedBytesChanged);
    publishProgress(failedBytes_, 0, &RunController::failedBytesChanged);
    publishProgress(totalToSync_, 0, &RunController::totalToSyncChanged);
    publishProgress(totalBytesToSync_, 0, &RunController::totalBytesToSyncChanged);
    publishProgress(currentRelativePath_, std::string(),
                    &RunController::currentRelativePathChanged);
    publishProgress(activeDownloads_, std::map<std::string, double>(),
                    &RunController::activeDownloadsChanged);
    publishProgress(etaMinutes_, std::nullopt, &RunController::etaTextChanged);
    emit statusSaid(StatusLine{});
    activity_.startRun();
    publish(completion_, std::nullopt, &RunController::completionChanged);
    accumulatedPause_ = 0;
    pauseStartedAt_.reset();
    // The clock starts before the inputs are worked out, so the span given to the estimate
    // includes that preparation.
    syncStartDate_ = now();
}

void RunController::startEngineRun(long long generation, const fs::path& path,
                                   ResourcePolicy policy, std::shared_ptr<RunInputs> inputs) {
    runBuffer_ = RunBuffer{};
    // Asked for again, since the library may have gone while the inputs were computed.
    std::shared_ptr<PhotoLibrary> library = context_.library();
    if (!library) {
        handleEvent(ExportEvents::FailedToStart{"the photo library could not be opened"});
        // The chain below, which normally closes a run, is not built on this path, so its closing
        // steps are done here. Leaving out runEnded would keep stopThenQuit waiting.
        runActive_ = false;
        runBuffer_.reset();
        emit runEnded();
        return;
    }
    // Preparing on the control thread keeps it in order with pause and stop: a pause pressed
    // while the run's inputs were computed is applied right after.
    const bool paused = isPaused_;
    QtConcurrent::run(&controlPool_,
                      [this, library, policy, inputs, paused] {
                          // Moves the albums and identifiers out of the shared inputs. The
                          // remaining work is a separate member, copied when the next step is
                          // attached, so it does not matter which happens first.
                          engine_.prepareRun(library, policy, std::move(inputs->albums),
                                             std::move(inputs->doneIDs));
                          if (paused) {
                              engine_.setPaused(true);
                          }
                      })
        .then(&runPool_,
              [this, generation, path, remaining = inputs->remaining] {
                  // Each event hops to the main thread as its own queued call; Qt delivers posted
                  // calls in the order they were posted, so none is lost or reordered.
                  engine_.run(generation, path, remaining.count, remaining.bytes,
                              [this](const ExportEvent& event) {
                                  // The event is captured by value, because the engine's reference
                                  // need not outlast this callback.
                                  QMetaObject::invokeMethod(
                                      this, [this, event] { handleEvent(event); },
                                      Qt::QueuedConnection);
                              });
              })
        .then(this, [this] {
            // Cleared before runEnded is emitted, so a slot on that signal can already start the
            // next run.
            runActive_ = false;
            runBuffer_.reset();
            emit runEnded();
        });
}

void RunController::handleEvent(const ExportEvent& event) {
    if (!runBuffer_) {
        runBuffer_ = RunBuffer{};
    }
    std::visit(Overloaded{
                   [this](const ExportEvents::FailedToStart& failed) {
                       // No runFinished follows a failed start; the owner learns that the stream
                       // is over from runEnded.
                       publish(isSyncing_, false, &RunController::isSyncingChanged);
                       publish(isPaused_, false, &RunController::isPausedChanged);
                       publish(completion_, std::nullopt, &RunController::completionChanged);
                       emit statusSaid(StatusLines::failedToStart(failed));
                   },
                   [this](const ExportEvents::Started& started) {
                       publishProgress(totalToSync_, started.total,
                                       &RunController::totalToSyncChanged);
                       publishProgress(totalBytesToSync_, started.totalBytes,
                                       &RunController::totalBytesToSyncChanged);
                   },
                   [this](const ExportEvents::Advanced& advanced) {
                       runBuffer_->take(advanced);
                       // The log count rises at once, while the item itself waits in the buffer
                       // for the next flush.
                       if (advanced.item) {
                           activity_.countLogged();
                       }
                       // With flushes 0.15 s apart, events at 0, 0.05, 0.10 and 0.16 s publish at
                       // 0 and 0.16. No timer stands behind this: figures held back wait for the
                       // next due event or for Finished.
                       if (runBuffer_->isDue(now())) {
                           flushProgress();
                       }
                   },
                   [this](const ExportEvents::AssetProgress& progress) {
                       auto downloads = activeDownloads_;
                       // A finished download leaves the map; erasing a name that was not in it
                       // does nothing. Unlike the counters, these fractions are published with
                       // every event.
                       if (progress.fraction >= 1.0) {
                           downloads.erase(progress.filename);
                       } else {
                           downloads[progress.filename] = progress.fraction;
                       }
                       publishProgress(activeDownloads_, std::move(downloads),
                                       &RunController::activeDownloadsChanged);
                   },
                   [this](const ExportEvents::Finished& finished) {
                       // Flushes whether due or not, since finishRun would otherwise announce the
                       // end with the last held counters and items missing.
                       flushProgress();
                       finishRun(finished);
                   },
               },
               event);
}

void RunController::flushProgress() {
    RunBuffer& buffer = *runBuffer_;
    // Synced and copied are running totals and replace the published value, while the two failure
    // figures below are increments. With 2 failures shown and 3 pending, 5 is published and the
    // pending count returns to 0, so the next flush does not add them twice.
    publishProgress(syncedCount_, buffer.pendingSynced, &RunController::syncedCountChanged);
    publishProgress(copiedBytes_, buffer.pendingCopied, &RunController::copiedBytesChanged);
    publishProgress(failedCount_, failedCount_ + buffer.pendingFailed,
                    &RunController::failedCountChanged);
    publishProgress(failedBytes_, failedBytes_ + buffer.pendingFailedBytes,
                    &RunController::failedBytesChanged);
    buffer.pendingFailed = 0;
    buffer.pendingFailedBytes = 0;
    // Keeps progress from passing its total: 103 synced of an announced 100 raises the total to
    // 103. The byte total follows the same rule, with failed bytes counted as dealt with.
    if (totalToSync_ < syncedCount_) {
        publishProgress(totalToSync_, syncedCount_, &RunController::totalToSyncChanged);
    }
    if (totalBytesToSync_ < copiedBytes_ + failedBytes_) {
        publishProgress(totalBytesToSync_, copiedBytes_ + failedBytes_,
                        &RunController::totalBytesToSyncChanged);
    }
    if (!buffer.pendingItems.empty()) {
        activity_.publish(buffer.pendingItems);
        // Items are newest first, so the front one names the latest file; it must be read before
        // the list is cleared.
        publishProgress(currentRelativePath_, buffer.pendingItems.front().relativePath,
                        &RunController::currentRelativePathChanged);
        buffer.pendingItems.clear();
    }
    updateETA();
    buffer.lastFlush = now();
}

void RunController::updateETA() {
    // Progress can still arrive after a pause, as the engine sees it a moment later; it must not
    // bring back the estimate togglePause cleared.
    if (isPaused_) {
        return;
    }
    const auto minutes = ControllerRules::etaMinutes({.syncStartDate = syncStartDate_,
                                                      .now = now(),
                                                      .accumulatedPause = accumulatedPause_,
                                                      .copiedBytes = copiedBytes_,
                                                      .failedBytes = failedBytes_,
                                                      .totalBytesToSync = totalBytesToSync_});
    // When no estimate can be made, the previous one stays on screen.
    if (minutes) {
        publishProgress(etaMinutes_, *minutes, &RunController::etaTextChanged);
    }
}

void RunController::finishRun(const ExportEvents::Finished& finished) {
    publish(isSyncing_, false, &RunController::isSyncingChanged);
    publish(isPaused_, false, &RunController::isPausedChanged);
    publishProgress(etaMinutes_, std::nullopt, &RunController::etaTextChanged);
    publishProgress(activeDownloads_, std::map<std::string, double>(),
                    &RunController::activeDownloadsChanged);
    // The other parts read what the run left in the ledger before its end is told.
    emit runFinished(finished);
    // A run ends with either a message or a completion summary: a message clears the summary, and
    // a summary goes out with an empty status line.
    if (auto message = StatusLines::runEnded(finished, context_.destinationName())) {
        publish(completion_, std::nullopt, &RunController::completionChanged);
        emit statusSaid(*message);
        return;
    }
    publish(completion_,
            CompletionSummary{finished.downloaded, finished.onDiskBytes, finished.failed,
                              context_.destinationName(), finished.damaged,
                              finished.datedByFileTime, finished.unreadable},
            &RunController::completionChanged);
    emit statusSaid(StatusLine{});
}

void RunController::clearCompletion() {
    publish(completion_, std::nullopt, &RunController::completionChanged);
}

void RunController::togglePause() {
    if (!isSyncing_) {
        return;
    }
    publish(isPaused_, !isPaused_, &RunController::isPausedChanged);
    if (isPaused_) {
        // No estimate while nothing moves; the next progress after resuming makes a new one.
        publishProgress(etaMinutes_, std::nullopt, &RunController::etaTextChanged);
        pauseStartedAt_ = now();
    } else if (pauseStartedAt_) {
        // A pause begun at 10 on the clock and ended at 25 adds 15, which updateETA passes on with
        // the start time.
        accumulatedPause_ += (now() - *pauseStartedAt_).count();
        pauseStartedAt_.reset();
    }
    // The engine checkpoints its ledger itself when it is paused.
    onEngine([paused = isPaused_](ExportEngine& engine) { engine.setPaused(paused); });
}

void RunController::stopSync() {
    if (!runActive_ && !isSyncing_) {
        return;
    }
    onEngine([generation = runGeneration_](ExportEngine& engine) { engine.stop(generation); });
}

void RunController::stopThenQuit() {
    if (!runActive_) {
        QCoreApplication::quit();
        return;
    }
    // Connected before the stop is requested, so the end cannot be missed. It waits for runEnded,
    // because isSyncing_ turns false before the stream is closed.
    connect(this, &RunController::runEnded, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::SingleShotConnection);
    stopSync();
}

void RunController::checkpointLedger() {
    onEngine([](ExportEngine& engine) { engine.checkpoint(); });
}

void RunController::checkpointBeforeExit() {
    // Shared with the queued job, which may still release it after the wait below has given up.
    // Control work queued earlier runs first and uses up part of the 2 seconds.
    auto done = std::make_shared<QSemaphore>(0);
    onEngine([done](ExportEngine& engine) {
        engine.checkpoint();
        done->release();
    });
    done->tryAcquire(1, 2000);
}

QString RunController::currentRelativePathText() const {
    return QString::fromStdString(currentRelativePath_);
}

QVariantMap RunController::activeDownloadsValue() const {
    QVariantMap map;
    for (const auto& [name, fraction] : activeDownloads_) {
        map.insert(QString::fromStdString(name), fraction);
    }
    return map;
}

QVariant RunController::completionValue() const {
    // An invalid QVariant reaches QML as undefined, which is how a screen tells that there is no
    // summary.
    return completion_ ? QVariant(QmlValues::toMap(*completion_)) : QVariant();
}

} // namespace harbory
