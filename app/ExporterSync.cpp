// A sync run from the controller's side: starting it, turning the engine's events into
// published progress, pause, stop, checkpoints, reset and the end of a run; and the report.
#include "app/ControllerRules.h"
#include "app/Exporter.h"
#include "core/ArchiveLock.h"
#include "core/Ledger.h"
#include "core/SQLiteLedgerStore.h"
#include "engine/AlbumMap.h"
#include "engine/RemainingWork.h"

#include <QSemaphore>
#include <QtConcurrent/QtConcurrent>

namespace harbory {

namespace fs = std::filesystem;

// The background half of a run's start: what is on disk, what is left, and the albums.
struct RunInputs {
    // The ids loadDoneOnDiskIDs reads for the destination. estimateRemaining uses them first, then
    // they are moved into the engine, so this struct no longer holds them once the run is
    // prepared.
    std::unordered_set<std::string> doneIDs;
    // Count and bytes still to copy, handed to engine_.run as the run's expected totals. It keeps
    // its default value when there is no library to estimate from.
    RemainingWork remaining;
    AlbumMap albums;
};

// Joins several lambdas into one callable by inheriting each one's operator(), so std::visit picks
// the handler by the event's type. The deduction guide below lets handleEvent list the lambdas
// without naming their types. An event type that no handler accepts fails to compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Starts a run in three stages: the published state is reset here, the inputs are computed on the
// background pool, and startEngineRun goes on with them on the main thread. runActive_ is tested
// besides canSync() because it stays true after isSyncing_ has gone false, until the engine's run
// call has returned.
void Exporter::startSync() {
    // The button's state is a convenience; the rules are checked here, when the request arrives.
    if (!canSync() || runActive_ || !library_.photoLibrary()) {
        return;
    }
    spaceStatusShown_ = false;
    beginRunState();
    const ResourcePolicy policy = resourcePolicy_;
    const fs::path path = *destination_.folder();
    // Each run gets its own number. It goes to engine_.run and to engine_.stop, so a stop names
    // the run it was meant for.
    runGeneration_ += 1;
    const long long generation = runGeneration_;
    runActive_ = true;
    const std::shared_ptr<PhotoLibrary> library = library_.photoLibrary();
    const auto sizeCache = sizeCachePath();
    // The work gets copies of the policy, the path and the cache path, and a shared pointer to the
    // library. It does not capture the controller, so no main-thread field is read from the pool.
    QtConcurrent::run(&backgroundPool_, [library, policy, path, sizeCache] {
        auto inputs = std::make_shared<RunInputs>();
        inputs->doneIDs = loadDoneOnDiskIDs(path);
        if (library) {
            inputs->remaining = estimateRemaining(*library, policy, inputs->doneIDs, sizeCache);
            inputs->albums = buildAlbumMap(*library);
        }
        return inputs;
    }).then(this, [this, generation, path, policy](std::shared_ptr<RunInputs> inputs) {
        startEngineRun(generation, path, policy, std::move(inputs));
    });
}

// Puts the published run state back to its start. The signals go out one by one, so a slot called
// directly on isSyncingChanged still reads the previous run's counts. A new progress field belongs
// here too, or it carries its last value into the next run.
void Exporter::beginRunState() {
    publish(isSyncing_, true, &Exporter::isSyncingChanged);
    publish(isPaused_, false, &Exporter::isPausedChanged);
    publish(syncedCount_, 0, &Exporter::syncedCountChanged);
    publish(failedCount_, 0, &Exporter::failedCountChanged);
    publish(copiedBytes_, 0, &Exporter::copiedBytesChanged);
    publish(failedBytes_, 0, &Exporter::failedBytesChanged);
    publish(totalToSync_, 0, &Exporter::totalToSyncChanged);
    publish(totalBytesToSync_, 0, &Exporter::totalBytesToSyncChanged);
    publish(currentRelativePath_, std::string(), &Exporter::currentRelativePathChanged);
    publish(activeDownloads_, std::map<std::string, double>(), &Exporter::activeDownloadsChanged);
    publish(etaMinutes_, std::nullopt, &Exporter::etaTextChanged);
    setStatus(StatusLine{});
    activity_.startRun();
    publish(completion_, std::nullopt, &Exporter::completionChanged);
    accumulatedPause_ = 0;
    pauseStartedAt_.reset();
    // The run's clock starts before its inputs are computed, so that preparation counts as elapsed
    // time in what updateETA passes on.
    syncStartDate_ = now();
}

// Hands the computed inputs to the engine: prepareRun on the control pool, then the run itself on
// the run pool, then the cleanup on the main thread. The library is fetched again here, as it may
// have gone while the inputs were computed.
void Exporter::startEngineRun(long long generation, const fs::path& path, ResourcePolicy policy,
                              std::shared_ptr<RunInputs> inputs) {
    runBuffer_ = RunBuffer{};
    std::shared_ptr<PhotoLibrary> library = library_.photoLibrary();
    if (!library) {
        // The failure takes the same path as one the engine reports, so isSyncing_ falls and the
        // status line says why. The lines after it repeat the normal cleanup, including runEnded,
        // which stopThenQuit may be waiting for.
        handleEvent(ExportEvents::FailedToStart{"the photo library could not be opened"});
        runActive_ = false;
        runBuffer_.reset();
        emit runEnded();
        return;
    }
    // Preparing on the control thread keeps it in order with pause and stop: a pause pressed
    // while the run's inputs were computed is applied right after.
    const bool paused = isPaused_;
    // Preparation finishes before the run begins, since the second step is a continuation of the
    // first. The first step moves the albums and the ids out of the shared inputs and leaves
    // `remaining` alone, so the second can take its own copy of it.
    QtConcurrent::run(&controlPool_,
                      [this, library, policy, inputs, paused] {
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
                                  QMetaObject::invokeMethod(
                                      this, [this, event] { handleEvent(event); },
                                      Qt::QueuedConnection);
                              });
              })
        .then(this, [this] {
            // Reached once engine_.run has returned, which is later than the Finished event's
            // emission. Until then startSync, resetProgress and checkArchive refuse to begin.
            runActive_ = false;
            runBuffer_.reset();
            emit runEnded();
        });
}

// Turns one engine event into published state, on the main thread. The buffer is created when
// absent because the Advanced and Finished handlers dereference it, and startEngineRun's early
// failure also comes through here.
void Exporter::handleEvent(const ExportEvent& event) {
    if (!runBuffer_) {
        runBuffer_ = RunBuffer{};
    }
    std::visit(Overloaded{
                   [this](const ExportEvents::FailedToStart& failed) {
                       publish(isSyncing_, false, &Exporter::isSyncingChanged);
                       publish(isPaused_, false, &Exporter::isPausedChanged);
                       publish(completion_, std::nullopt, &Exporter::completionChanged);
                       setStatus(StatusLines::failedToStart(failed));
                   },
                   [this](const ExportEvents::Started& started) {
                       publish(totalToSync_, started.total, &Exporter::totalToSyncChanged);
                       publish(totalBytesToSync_, started.totalBytes,
                               &Exporter::totalBytesToSyncChanged);
                   },
                   [this](const ExportEvents::Advanced& advanced) {
                       // Progress is gathered in the buffer and published when a flush is due,
                       // which spares the window a signal for every item. The activity's logged
                       // count is the exception: it goes up at once, ahead of the items
                       // themselves.
                       runBuffer_->take(advanced);
                       if (advanced.item) {
                           activity_.countLogged();
                       }
                       if (runBuffer_->isDue(now())) {
                           flushProgress();
                       }
                   },
                   [this](const ExportEvents::AssetProgress& progress) {
                       // The map is changed in a copy and published whole, so observers get one
                       // signal per event. A fraction of 0.4 adds or updates the file's entry, and
                       // 1.0 removes it.
                       auto downloads = activeDownloads_;
                       if (progress.fraction >= 1.0) {
                           downloads.erase(progress.filename);
                       } else {
                           downloads[progress.filename] = progress.fraction;
                       }
                       publishProgress(activeDownloads_, std::move(downloads),
                                       &Exporter::activeDownloadsChanged);
                   },
                   [this](const ExportEvents::Finished& finished) {
                       // What was gathered since the last flush may not have been due yet. Without
                       // this flush the final counts and the last items would be missing when the
                       // run ends.
                       flushProgress();
                       finishRun(finished);
                   },
               },
               event);
}

// Publishes what the buffer holds; runBuffer_ must be set. Synced and copied figures are running
// totals and replace the fields, while failures are increments and are added. With failedCount_ at
// 3 and 2 pending, 5 is published and the pending figure returns to zero, so the next flush does
// not count them again.
void Exporter::flushProgress() {
    RunBuffer& buffer = *runBuffer_;
    publishProgress(syncedCount_, buffer.pendingSynced, &Exporter::syncedCountChanged);
    publishProgress(copiedBytes_, buffer.pendingCopied, &Exporter::copiedBytesChanged);
    publishProgress(failedCount_, failedCount_ + buffer.pendingFailed,
                    &Exporter::failedCountChanged);
    publishProgress(failedBytes_, failedBytes_ + buffer.pendingFailedBytes,
                    &Exporter::failedBytesChanged);
    buffer.pendingFailed = 0;
    buffer.pendingFailedBytes = 0;
    // The totals come from an estimate, so they are raised when the run passes them: a total of 10
    // with 12 synced becomes 12. For bytes the failed ones count too: 90 copied and 20 failed
    // against 100 give 110.
    if (totalToSync_ < syncedCount_) {
        publishProgress(totalToSync_, syncedCount_, &Exporter::totalToSyncChanged);
    }
    if (totalBytesToSync_ < copiedBytes_ + failedBytes_) {
        publishProgress(totalBytesToSync_, copiedBytes_ + failedBytes_,
                        &Exporter::totalBytesToSyncChanged);
    }
    if (!buffer.pendingItems.empty()) {
        activity_.publish(buffer.pendingItems);
        // Must come before the clear below, as it reads the first pending item.
        publishProgress(currentRelativePath_, buffer.pendingItems.front().relativePath,
                        &Exporter::currentRelativePathChanged);
        buffer.pendingItems.clear();
    }
    // Comes after the totals were raised, because the estimate is computed from the published
    // bytes.
    updateETA();
    buffer.lastFlush = now();
}

// Does nothing while paused, so progress that still arrives after a pause does not bring back the
// estimate togglePause removed. When the rules give no figure, the previous estimate stays.
void Exporter::updateETA() {
    if (isPaused_) {
        return;
    }
    const auto minutes = ControllerRules::etaMinutes({.syncStartDate = syncStartDate_,
                                                      .now = now(),
                                                      .accumulatedPause = accumulatedPause_,
                                                      .copiedBytes = copiedBytes_,
                                                      .failedBytes = failedBytes_,
                                                      .totalBytesToSync = totalBytesToSync_});
    if (minutes) {
        publishProgress(etaMinutes_, *minutes, &Exporter::etaTextChanged);
    }
}

// Ends the run for the screens and passes its results to the scan and the destination. The outcome
// is either a message on the status line or a completion summary, and publishing one clears the
// other.
void Exporter::finishRun(const ExportEvents::Finished& finished) {
    publish(isSyncing_, false, &Exporter::isSyncingChanged);
    publish(isPaused_, false, &Exporter::isPausedChanged);
    publish(etaMinutes_, std::nullopt, &Exporter::etaTextChanged);
    publish(activeDownloads_, std::map<std::string, double>(), &Exporter::activeDownloadsChanged);
    scan_.applyRunEnd(finished.failed, finished.unreadable, finished.onDiskBytes);
    if (destination_.folder()) {
        // The failed rows and the last run's facts, read after the engine wrote them.
        scan_.refreshLedgerSummary(*destination_.folder());
    }
    scan_.recomputeRemaining();
    scan_.runPendingFullRescan();
    if (finished.interruption) {
        destination_.refreshFreeBytes();
    }
    if (auto message = StatusLines::runEnded(finished, destination_.destinationName())) {
        publish(completion_, std::nullopt, &Exporter::completionChanged);
        setStatus(std::move(*message));
        // Lets clearSpaceStatusIfFixed remove this message later: for diskFull once the space
        // verdict fits, for another reason once the free bytes can be read. With no interruption
        // the flag is false and the message is left alone.
        spaceStatusShown_ = finished.interruption.has_value();
        if (finished.interruption) {
            spaceStatusReason_ = *finished.interruption;
        }
        return;
    }
    publish(completion_,
            CompletionSummary{finished.downloaded, finished.onDiskBytes, finished.failed,
                              destination_.destinationName(), finished.damaged,
                              finished.datedByFileTime, finished.unreadable},
            &Exporter::completionChanged);
    setStatus(StatusLine{});
}

// Flips the pause, keeps the time spent paused and passes the new state to the engine. Pauses add
// up: one of 30 seconds and one of 45 leave 75 seconds in accumulatedPause_. A pause still going
// on is not in that sum, which does no harm because updateETA skips its work until the run
// resumes.
void Exporter::togglePause() {
    if (!isSyncing_) {
        return;
    }
    publish(isPaused_, !isPaused_, &Exporter::isPausedChanged);
    if (isPaused_) {
        // No estimate while nothing moves; the next progress after resuming makes a new one.
        publish(etaMinutes_, std::nullopt, &Exporter::etaTextChanged);
        pauseStartedAt_ = now();
    } else if (pauseStartedAt_) {
        accumulatedPause_ += (now() - *pauseStartedAt_).count();
        pauseStartedAt_.reset();
    }
    // The engine checkpoints its ledger itself when it is paused.
    onEngine([paused = isPaused_](ExportEngine& engine) { engine.setPaused(paused); });
}

// Asks for the stop and leaves the published state as it is; isSyncing_ falls when the run's
// closing event arrives. Either flag is enough, so a request is also passed on while the inputs
// are being computed. The generation is copied now, so the request keeps the number of the run it
// was made for.
void Exporter::stopSync() {
    if (!runActive_ && !isSyncing_) {
        return;
    }
    onEngine([generation = runGeneration_](ExportEngine& engine) { engine.stop(generation); });
}

// Quits at once when no run is active, otherwise after runEnded, when the engine's run call has
// returned. The connection is made before the stop is requested, so the signal cannot be missed.
void Exporter::stopThenQuit() {
    if (!runActive_) {
        QCoreApplication::quit();
        return;
    }
    connect(this, &Exporter::runEnded, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::SingleShotConnection);
    stopSync();
}

// Does not wait for the checkpoint to be done, unlike checkpointBeforeExit.
void Exporter::checkpointLedger() {
    onEngine([](ExportEngine& engine) { engine.checkpoint(); });
}

// Blocks the caller until the checkpoint is done, but for at most 2000 milliseconds, so a busy
// engine cannot hold up the exit for longer. The semaphore is shared because the engine's task may
// still release it after this wait has timed out and returned.
void Exporter::checkpointBeforeExit() {
    auto done = std::make_shared<QSemaphore>(0);
    onEngine([done](ExportEngine& engine) {
        engine.checkpoint();
        done->release();
    });
    done->tryAcquire(1, 2000);
}

// Removes the ledger's files on the background pool and applies the result on the main thread.
// resetRunning_ is raised before the work starts, which keeps a second reset and an archive check
// out until it is over.
void Exporter::resetProgress() {
    if (!destination_.folder() || isSyncing_ || runActive_ || resetRunning_ ||
        archiveCheck_.isRunning()) {
        return;
    }
    const fs::path folder = *destination_.folder();
    resetRunning_ = true;
    // Any read of the old ledger still on its way must not bring its rows back.
    scan_.dropLedgerReads();
    // The application's own connection is closed first, so it does not keep using files that are
    // about to be removed.
    Ledger::shared().close();
    QtConcurrent::run(&backgroundPool_, [folder]() -> std::optional<std::string> {
        try {
            // Held while the ledger goes, so no other writer sees it half removed.
            const ArchiveLock writer =
                ArchiveLock::acquire(folder, "Harbory",
                                     std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
            // SQLite can keep a write-ahead log and a shared-memory file beside the database. They
            // go with it, so the next ledger does not start next to the old one's log.
            for (const char* suffix : {"", "-wal", "-shm"}) {
                std::error_code ignored;
                fs::remove(folder / (std::string(SQLiteLedgerStore::fileName) + suffix), ignored);
            }
        } catch (const std::exception& refusal) {
            return std::string(refusal.what());
        }
        return std::nullopt;
    }).then(this, [this, folder](std::optional<std::string> refusal) {
        resetRunning_ = false;
        // resetRunning_ is a plain field with no signal of its own, so its change is announced by
        // hand, for a refusal as well as for a success.
        emit derivedValuesChanged();
        // A refusal ends here: its reason becomes the status, while the completion and the ledger
        // summary stay as they were.
        if (refusal) {
            setStatus(std::move(*refusal));
            return;
        }
        spaceStatusShown_ = false;
        publish(completion_, std::nullopt, &Exporter::completionChanged);
        scan_.applyLedgerRemoved(folder);
        setStatus(StatusLine{
            QT_TRANSLATE_NOOP("Harbory", "Progress reset — next sync starts from scratch.")});
        emit resetApplied();
    });
}

// The first check returns without changing anything, so a completion on show stays there. Past it,
// startSync clears the completion through beginRunState, or the last line does when syncing is not
// possible.
void Exporter::syncAgain() {
    if (!library_.accessGranted() || scan_.isScanning() || isSyncing_ || !destination_.folder()) {
        return;
    }
    if (canSync()) {
        startSync();
        return;
    }
    // Back to the main screen, which tells what stands in the way (space, a missing disk).
    publish(completion_, std::nullopt, &Exporter::completionChanged);
}

void Exporter::checkArchive() {
    if (!destination_.folder() || isSyncing_ || runActive_ || resetRunning_ ||
        archiveCheck_.isRunning()) {
        return;
    }
    archiveCheck_.start(*destination_.folder());
}

void Exporter::cancelArchiveCheck() {
    archiveCheck_.cancel();
}

void Exporter::dismissArchiveCheck() {
    archiveCheck_.dismiss();
}

// Runs in steps: look for the ledger, ask where to save, write the file. exportRunning_ stays true
// across all of them, so a second request is ignored until reportLedgerChecked or one of its
// callbacks lowers it. A sync in progress does not prevent a report.
void Exporter::exportReport() {
    if (!destination_.folder() || exportRunning_) {
        return;
    }
    const fs::path folder = *destination_.folder();
    exportRunning_ = true;
    QPointer<Exporter> asker(this);
    QtConcurrent::run(&backgroundPool_, [folder] {
        // With an error code the check does not throw; a folder that cannot be read counts as
        // having no ledger.
        std::error_code error;
        return fs::exists(folder / SQLiteLedgerStore::fileName, error);
    }).then([asker, folder](bool hasLedger) {
        // Queued even when the check was over before this continuation was attached (it would
        // then run inside this call): the chooser never opens before exportReport returns.
        QMetaObject::invokeMethod(
            asker.data(),
            [asker, folder, hasLedger] {
                if (asker) {
                    asker->reportLedgerChecked(folder, hasLedger);
                }
            },
            Qt::QueuedConnection);
    });
}

// Lowers exportRunning_ on each way out while the controller exists: no ledger, a cancelled
// chooser, and a written or failed report. A new exit must do the same, or later reports are
// ignored.
void Exporter::reportLedgerChecked(const fs::path& folder, bool hasLedger) {
    {
        if (!hasLedger) {
            exportRunning_ = false;
            setStatus(StatusLine{
                QT_TRANSLATE_NOOP("Harbory", "Nothing to report yet — run a sync first.")});
            return;
        }
        QPointer<Exporter> self(this);
        platform_.chooseSaveLocation(
            {"Harbory-report.csv", "text/csv"}, [self, folder](std::optional<fs::path> chosen) {
                // The chooser can answer after the controller is gone, so the guarded pointer is
                // tested before use.
                if (!self) {
                    return;
                }
                if (!chosen) {
                    self->exportRunning_ = false;
                    return;
                }
                // A connection of its own on a background thread: a large ledger, or one the
                // engine holds busy, never stalls the window.
                QtConcurrent::run(&self->backgroundPool_, [folder, to = *chosen]() -> StatusLine {
                    try {
                        auto store = SQLiteLedgerStore::openIn(folder, true);
                        store->exportCSV(to);
                        store->close();
                    } catch (const std::exception& failure) {
                        // A failure is returned as a status line instead of being thrown, so the
                        // continuation below handles both outcomes and lowers the flag in either
                        // case.
                        return StatusLine{
                            QT_TRANSLATE_NOOP("Harbory", "Could not export report: %1"),
                            {std::string(failure.what())}};
                    }
                    // The message carries the file name without its folder: a report saved as
                    // reports/May.csv is announced as May.csv.
                    return StatusLine{QT_TRANSLATE_NOOP("Harbory", "Report saved to %1."),
                                      {to.filename().string()}};
                }).then(self.data(), [self](const StatusLine& message) {
                    if (self) {
                        self->exportRunning_ = false;
                        self->setStatus(message);
                    }
                });
            });
    }
}

} // namespace harbory
