#include "engine/ExportEngine.h"

#include "core/ArchiveLock.h"
#include "core/PlatformError.h"
#include "core/SQLiteLedgerStore.h"
#include "engine/AssetExport.h"
#include "engine/ReleasedLock.h"
#include "engine/ResourceSelection.h"
#include "engine/SidecarExport.h"
#include "engine/photos/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace harbory {
namespace {

// Also the longest a paused worker sleeps before it looks again for a resume or a stop.
constexpr std::chrono::milliseconds pausePollInterval{200};
constexpr long long checkpointEvery = 100;

} // namespace

void ExportEngine::prepareRun(std::shared_ptr<PhotoLibrary> library, ResourcePolicy policy,
                              AlbumMap albumsByID, IdentifierSet doneOnDiskIDs) {
    std::lock_guard lock(mutex_);
    library_ = std::move(library);
    state_.paused = false;
    state_.policy = policy;
    state_.albumsByID = std::move(albumsByID);
    state_.doneOnDiskIDs = std::move(doneOnDiskIDs);
}

void ExportEngine::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    state_.paused = paused;
    if (paused && state_.ledger) {
        state_.ledger->checkpoint();
    }
}

// Only records the number; workers see it at their next turn. The field starts at 0, so a run
// numbered 0 would count as cancelled from the outset.
void ExportEngine::stop(long long generation) {
    std::lock_guard lock(mutex_);
    state_.cancelledGeneration = generation;
}

void ExportEngine::checkpoint() {
    std::lock_guard lock(mutex_);
    if (state_.ledger) {
        state_.ledger->checkpoint();
    }
}

void ExportEngine::setRetryBaseDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    state_.retryBaseDelay = delay;
}

void ExportEngine::setBatchLimits(DurableBatch::Limits limits) {
    std::lock_guard lock(mutex_);
    state_.batchLimits = limits;
}

void ExportEngine::setBatchObserver(BatchObserver observer) {
    std::lock_guard lock(mutex_);
    state_.batchObserver = std::move(observer);
}

long long ExportEngine::lastSequence() const {
    std::lock_guard lock(mutex_);
    return state_.seq;
}

// The caller must hold the mutex. It is not recursive, so a callback that calls setPaused, stop or
// lastSequence on the same thread would deadlock.
void ExportEngine::emitLocked(const ExportEvent& event) {
    // Emitting while holding the mutex keeps the run's own events in program order.
    if (state_.emitEvent) {
        state_.emitEvent(event);
    }
}

void ExportEngine::run(long long generation, const std::filesystem::path& destination,
                       long long total, std::int64_t totalBytes, EmitCallback emit) {
    std::unique_lock lock(mutex_);
    state_.emitEvent = std::move(emit);

    // Held until this function returns: one writer per archive, before anything is touched.
    std::optional<ArchiveLock> writer;
    try {
        writer.emplace(ArchiveLock::acquire(destination, program_invocation_short_name));
        state_.ledger = SQLiteLedgerStore::openIn(destination, false);
    } catch (const ArchiveBusyError& busy) {
        emitLocked(ExportEvents::FailedToStart{busy.what(), true});
        state_.emitEvent = nullptr;
        return;
    } catch (const std::exception& error) {
        emitLocked(ExportEvents::FailedToStart{error.what()});
        state_.emitEvent = nullptr;
        return;
    }

    // Opened before anything is written: its flushes report every write-back error of the run.
    UniqueFd archive(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!archive.valid()) {
        const PlatformError error =
            PlatformError::posix(errno, "Couldn't open " + destination.string());
        state_.ledger->close();
        state_.ledger.reset();
        emitLocked(ExportEvents::FailedToStart{error.what()});
        state_.emitEvent = nullptr;
        return;
    }
    ArchiveFlush flush(archive.get(), destination);
    state_.archiveFlush = &flush;
    state_.batch = DurableBatch(state_.batchLimits);
    checkpointDue_ = false;
    try {
        checkpointer_ = std::make_unique<SqliteConnection>(
            destination / SQLiteLedgerStore::fileName, SqliteConnection::Mode::readWrite);
        checkpointer_->setBusyTimeout(5000);
        // A connection finds the ledger's log only when it first reads the file; until then
        // its checkpoints do nothing and the log grows for the whole run.
        checkpointer_->userVersion();
    } catch (const std::exception&) {
        // The checkpoints go through the run's own connection instead.
        checkpointer_.reset();
    }
    try {
        recorder_ = SQLiteLedgerStore::openIn(destination, false);
    } catch (const std::exception&) {
        // The batches are recorded through the run's own connection instead.
        recorder_.reset();
    }

    // The ledger opened, so the destination is there: remember which filesystem holds it.
    state_.destinationDevice.reset();
    if (struct stat info{}; ::stat(destination.c_str(), &info) == 0) {
        state_.destinationDevice = static_cast<std::uint64_t>(info.st_dev);
    }

    AssetFetchResult assets;
    // What the listing this run works from could not read: the run's end names it.
    std::vector<UnreadableItem> unreadable;
    if (library_) {
        assets = library_->fetchAssets(AssetSortOrder::creationDateAscending);
        unreadable = library_->unreadableItems();
    }
    const auto libraryCount = static_cast<long long>(assets.count());
    emitLocked(ExportEvents::Started{total, totalBytes});

    state_.currentAssets = assets;
    state_.runLibraryTotal = libraryCount;
    state_.runProcessed = 0;
    state_.runNextIndex = 0;
    state_.runDownloaded = 0;
    state_.runCopied = 0;
    state_.runInterruption.reset();
    state_.runInterruptionDetail.clear();
    state_.runSidecarFailures = 0;
    state_.inFlightPaths.clear();
    state_.inFlightFoldedPaths.clear();
    state_.claimsByAsset.clear();
    state_.lastDateFolder.reset();
    state_.lastDateFolderPath.reset();
    // Only assets already in the archive have their sidecars refreshed.
    state_.recordedSidecars =
        state_.doneOnDiskIDs.empty() ? RecordedSidecars() : RecordedSidecars::of(*state_.ledger);
    state_.archivedSizes = ArchivedSizes(*state_.ledger);
    state_.twinsPossible = library_ && library_->identifiesAssetsByContents();
    state_.settledInRun.clear();

    lock.unlock();
    {
        std::vector<std::jthread> workers;
        for (int i = 0; i < workerCount; ++i) {
            workers.emplace_back(
                [this, generation, &destination] { workerLoop(generation, destination); });
        }
    }
    lock.lock();
    // What the workers finished since the last batch: stopped, cancelled or complete, a copied
    // asset is recorded.
    flushBatch(lock, destination);
    state_.archiveFlush = nullptr;
    state_.lastDateFolder.reset();
    state_.lastDateFolderPath.reset();
    checkpointer_.reset();
    if (recorder_) {
        recorder_->close();
        recorder_.reset();
    }

    state_.currentAssets.reset();
    state_.recordedSidecars = RecordedSidecars();
    state_.archivedSizes = ArchivedSizes();
    state_.settledInRun.clear();
    const bool cancelled = state_.cancelledGeneration == generation;
    LedgerStore& ledger = *state_.ledger;
    if (!cancelled && !state_.runInterruption) {
        ledger.setMeta("completed_total", libraryCount);
        const auto now = std::chrono::system_clock::now();
        ledger.setMeta(
            "last_synced_at",
            std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    }
    const LedgerCounts counts = ledger.counts();
    const std::int64_t onDisk = ledger.doneBytes();
    emitLocked(ExportEvents::Finished{cancelled, state_.runInterruption, state_.runDownloaded,
                                      counts.failed, onDisk, state_.runInterruptionDetail,
                                      counts.datedByFileTime, counts.damaged, std::move(unreadable),
                                      state_.runSidecarFailures});
    ledger.checkpoint();
    ledger.close();
    state_.ledger.reset();
    state_.emitEvent = nullptr;
}

void ExportEngine::workerLoop(long long generation, const std::filesystem::path& root) {
    std::unique_lock lock(mutex_);
    for (;;) {
        checkpointIfDue(lock);
        if (state_.cancelledGeneration == generation || state_.runInterruption) {
            return;
        }
        if (state_.batch.due(DurableBatch::Clock::now())) {
            flushBatch(lock, root);
            continue;
        }
        if (state_.paused) {
            // A paused run shows (and keeps) everything copied so far.
            if (!state_.batch.empty()) {
                flushBatch(lock, root);
                continue;
            }
            lock.unlock();
            std::this_thread::sleep_for(pausePollInterval);
            lock.lock();
            continue;
        }
        if (state_.runNextIndex >= state_.runLibraryTotal) {
            // Nothing left to start: what is finished need not wait for the slowest worker.
            if (!state_.batch.empty()) {
                flushBatch(lock, root);
                continue;
            }
            return;
        }
        const auto index = static_cast<std::size_t>(state_.runNextIndex++);

        // Holding the asset and its resources only for this turn keeps memory flat however
        // large the library is.
        AssetOutcome outcome = AssetOutcomes::Skipped{};
        AssetPtr asset = state_.currentAssets ? state_.currentAssets->at(index) : nullptr;
        // As the run's listing gave it (the album map knows it by its identifier), whatever the
        // ledger will know it by.
        const AssetPtr listed = asset;
        if (asset && asset->provisionalIdentifier && library_) {
            asset = settledIfArchivable(lock, asset);
        }
        if (asset && state_.doneOnDiskIDs.contains(asset->localIdentifier) && state_.ledger &&
            library_) {
            // In the archive already; its sidecars are not part of it and may have changed.
            std::shared_ptr<PhotoLibrary> library = library_;
            outcome = refreshSidecars(state_, lock, *library, *asset, root, *state_.ledger);
        } else if (asset && state_.ledger && library_) {
            const ResourceList resources = library_->resources(*asset);
            const std::int64_t expected = expectedBytes(*asset, resources, state_.policy);
            // The library and ledger outlive the run's workers; hold our own reference to the
            // library in case the controller prepares another one meanwhile.
            std::shared_ptr<PhotoLibrary> library = library_;
            outcome = exportAsset(state_, lock, *library, generation, *listed, *asset, resources,
                                  expected, root, *state_.ledger);
        }

        std::optional<LedgerEntry>* toRecord = nullptr;
        std::int64_t bytes = 0;
        if (auto* processed = std::get_if<AssetOutcomes::Processed>(&outcome)) {
            toRecord = &processed->toRecord;
            bytes = processed->item.bytes;
        } else if (auto* sidecars = std::get_if<AssetOutcomes::SidecarsOnly>(&outcome)) {
            toRecord = &sidecars->toRecord;
            bytes = sidecars->item.bytes;
        }
        if (toRecord && *toRecord) {
            PendingWork work{asset->localIdentifier, std::move(**toRecord), {}, bytes};
            toRecord->reset();
            work.outcome = std::move(outcome);
            state_.batch.add(std::move(work), DurableBatch::Clock::now());
            continue;
        }
        if (!account(outcome)) {
            return;
        }
    }
}

AssetPtr ExportEngine::settledIfArchivable(std::unique_lock<std::mutex>& lock, AssetPtr asset) {
    std::shared_ptr<PhotoLibrary> library = library_;
    const ResourceList resources = library->resources(*asset);
    // The sizes come from the run's ledger, which only the mutex's holder asks.
    const bool mayBeArchived = state_.archivedSizes.mayHoldAnyOf(resources);
    std::string settled;
    try {
        ReleasedLock released(lock);
        if (!mayBeArchived) {
            // New for certain: its copy reads its files once and settles its identifier then.
            return asset;
        }
        settled = library->settledIdentifier(*asset);
    } catch (const std::exception&) {
        // Unreadable now: copying it reads the same files, and records why if they stay so.
        return asset;
    }
    return std::make_shared<const PhotoAsset>(asset->settledAs(std::move(settled)));
}

void ExportEngine::flushBatch(std::unique_lock<std::mutex>& lock,
                              const std::filesystem::path& root) {
    std::vector<PendingWork> work = state_.batch.take();
    if (work.empty() || !state_.ledger) {
        return;
    }
    std::optional<AssetOutcomes::Aborted> stop;
    bool recorded = false;
    {
        // The other workers go on copying meanwhile; their files join the next batch.
        const BatchObserver observe = state_.batchObserver;
        ArchiveFlush* const flush = state_.archiveFlush;
        lock.unlock();
        if (observe) {
            observe(BatchStage::written);
        }
        // Set for the whole run; without it nothing can be called durable.
        stop = flush ? flush->makeDurable() : makeDurable(-1, root);
        if (!stop && observe) {
            observe(BatchStage::durable);
        }
        if (!stop && recorder_) {
            std::lock_guard recording(recorderMutex_);
            stop = recordBatch(*recorder_, work);
            recorded = true;
        }
        lock.lock();
    }
    if (!stop && !recorded) {
        stop = recordBatch(*state_.ledger, work);
    }
    for (const PendingWork& item : work) {
        releaseClaims(state_, item.assetId);
    }
    if (stop) {
        AssetOutcome aborted = std::move(*stop);
        account(aborted);
        return;
    }
    for (PendingWork& item : work) {
        account(item.outcome);
    }
}

void ExportEngine::checkpointIfDue(std::unique_lock<std::mutex>& lock) {
    if (!std::exchange(checkpointDue_, false)) {
        return;
    }
    if (!checkpointer_) {
        if (state_.ledger) {
            state_.ledger->checkpoint();
        }
        return;
    }
    ReleasedLock released(lock);
    checkpointer_->checkpoint();
}

bool ExportEngine::account(AssetOutcome& outcome) {
    if (auto* sidecars = std::get_if<AssetOutcomes::SidecarsOnly>(&outcome)) {
        state_.runSidecarFailures += sidecars->failures;
        emitLocked(ExportEvents::Advanced{state_.runProcessed, state_.runCopied,
                                          std::move(sidecars->item)});
    } else if (auto* processed = std::get_if<AssetOutcomes::Processed>(&outcome)) {
        state_.runProcessed += 1;
        state_.runSidecarFailures += processed->sidecarFailures;
        if (!processed->item.failed) {
            state_.runCopied += processed->size;
            state_.runDownloaded += 1;
        }
        emitLocked(ExportEvents::Advanced{state_.runProcessed, state_.runCopied,
                                          std::move(processed->item)});
        if (state_.runProcessed % checkpointEvery == 0 && state_.ledger) {
            checkpointDue_ = true;
        }
    } else if (auto* aborted = std::get_if<AssetOutcomes::Aborted>(&outcome)) {
        if (!state_.runInterruption) {
            // The first reason wins: a worker stopping after it is a consequence.
            state_.runInterruption = aborted->reason;
            state_.runInterruptionDetail = aborted->detail;
        }
        return false;
    } else if (std::holds_alternative<AssetOutcomes::Cancelled>(outcome)) {
        return false;
    }
    return true;
}

} // namespace harbory
