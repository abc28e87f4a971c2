// The engine that copies a photo library into an archive. One instance lives as long as the
// application (or the headless command). A run fetches the library in creation-date order and
// lets three worker threads export the assets not yet on disk, reporting everything through an
// ordered stream of ExportEvent values. Copied assets are made durable and recorded in batches
// (DurableBatch); an asset is reported copied only once it is recorded.
//
// Thread safety: every public function may be called from any thread. All state sits behind one
// mutex, the engine's serialized context; the workers hold it for each non-suspending step and
// release it around downloads, renders, movie checks, a batch's flush and its ledger
// transaction, and waits, so control inputs (pause, stop,
// checkpoint) take effect at the workers' next check. Only one run at a time.
#pragma once

#include "core/SqliteConnection.h"
#include "engine/EngineState.h"
#include "engine/photos/PhotoLibrary.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace harbory {

class ExportEngine {
public:
    static constexpr int workerCount = 3;

    ExportEngine() = default;
    ExportEngine(const ExportEngine&) = delete;
    ExportEngine& operator=(const ExportEngine&) = delete;

    // Sets the inputs of the next run and clears `paused`. Call before run().
    void prepareRun(std::shared_ptr<PhotoLibrary> library, ResourcePolicy policy,
                    AlbumMap albumsByID, IdentifierSet doneOnDiskIDs);
    // Pausing also checkpoints the ledger of a running run.
    void setPaused(bool paused);
    // Stops the run with this generation at its workers' next check; other runs are unaffected.
    void stop(long long generation);
    // A passive checkpoint of the running run's ledger, if any.
    void checkpoint();

    // Performs one run and returns when it is over (after `finished`, or after `failedToStart`
    // when the ledger cannot be opened). `total` and `totalBytes` are the caller's estimate of
    // the work, repeated in `started`. `emit` may be called from any thread; the events of the
    // run reach it in order. Never throws.
    void run(long long generation, const std::filesystem::path& destination, long long total,
             std::int64_t totalBytes, EmitCallback emit);

    // Shortens the retry waits (tests).
    void setRetryBaseDelay(std::chrono::milliseconds delay);
    // The limits of the runs' batches and an observer of their commits (tests).
    void setBatchLimits(DurableBatch::Limits limits);
    void setBatchObserver(BatchObserver observer);
    // The last activity item id handed out.
    long long lastSequence() const;

private:
    void workerLoop(long long generation, const std::filesystem::path& root);
    // The asset under its lasting identifier when it was listed under a provisional one and may
    // already be in the archive (its library reads its files, without the mutex), so that the
    // done check finds it; otherwise the asset itself, whose copy settles its identifier.
    AssetPtr settledIfArchivable(std::unique_lock<std::mutex>& lock, AssetPtr asset);
    // Makes the pending batch durable (without the mutex) and records it, then reports its
    // assets; a failure stops the run and leaves the batch unrecorded.
    void flushBatch(std::unique_lock<std::mutex>& lock, const std::filesystem::path& root);
    // Counts and reports an asset's outcome; false when the worker must stop.
    bool account(AssetOutcome& outcome);
    // Makes the periodic checkpoint account() asked for; through the checkpoint connection with
    // the mutex released when there is one.
    void checkpointIfDue(std::unique_lock<std::mutex>& lock);
    void emitLocked(const ExportEvent& event);

    mutable std::mutex mutex_;
    EngineState state_;                     // guarded by mutex_
    std::shared_ptr<PhotoLibrary> library_; // guarded by mutex_
    // A checkpoint waits for the disk twice (the log, then the ledger), so the run's periodic
    // ones go through a second connection to its ledger, without the mutex, while the other
    // workers go on recording through the first. Set by run() before its workers start and
    // reset after they end; null when it could not be opened.
    std::unique_ptr<SqliteConnection> checkpointer_;
    // A batch's transaction writes a page or more for each of its rows, long enough that
    // workers waiting on the mutex for their next asset's planning would leave a core idle. So
    // durable batches are recorded through a ledger connection of their own, without the
    // mutex; the other workers' look-ups through state_.ledger see a batch once it is
    // committed, and its name claims stand until then. Set by run() like checkpointer_; null
    // when it could not be opened (the batches are then recorded through state_.ledger, with
    // the mutex held). One batch at a time: recorderMutex_ guards its use.
    std::unique_ptr<LedgerStore> recorder_;
    std::mutex recorderMutex_;
    bool checkpointDue_ = false; // guarded by mutex_
};

} // namespace harbory
