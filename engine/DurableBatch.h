// Group commit. Files are put under their final names without waiting for the disk; the ledger
// entries that describe them wait here until a whole batch is made durable at once (one syncfs
// of the archive's filesystem instead of a flush per file and per folder), and are then recorded
// in one ledger transaction. So a row never says "done" for data a power cut can still take away.
//
// What an interruption leaves: killed or cut off before the flush or before the transaction, the
// batch's files are in the archive without rows. The next run finds each under its planned name,
// compares it byte for byte with the library's resource and adopts it when identical; a file a
// power cut left short or empty differs, so its name counts as taken and the asset is written
// under its token name instead. Nothing is ever recorded complete by its size alone.
//
// syncfs writes back every dirty page and the metadata of the whole filesystem, directories
// included, so new names are as durable as the data. On disks without a journal (FAT, exFAT,
// ext2) it also writes the allocation tables the renames changed, which per-file fsync calls
// would each have had to do again. FAT and exFAT do not then ask the drive to empty its write
// cache, so an fsync of the archive's root follows, which does on every filesystem.
#pragma once

#include "core/LedgerStore.h"
#include "engine/AssetOutcome.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

// What a test may watch of a batch's commit (and stop the process at).
enum class BatchStage {
    // The batch's files are written and named, nothing is flushed yet.
    written,
    // The files are durable; the ledger transaction comes next.
    durable,
};
using BatchObserver = std::function<void(BatchStage)>;

// Finished work waiting for its batch: what the ledger records once the files are durable, and
// the outcome the run reports after that.
struct PendingWork {
    std::string assetId;
    LedgerEntry entry;
    AssetOutcome outcome;
    std::int64_t bytes = 0;
};

class DurableBatch {
public:
    using Clock = std::chrono::steady_clock;

    // A batch is due when any limit is reached. Larger batches flush less often; the age keeps
    // the progress the user sees (and what a power cut can cost) within a fraction of a second.
    struct Limits {
        // A ledger transaction rewrites every index page its rows touch, and rows with random
        // keys touch nearly one page each in a small batch: a larger batch shares more of them.
        // Much larger ones hold the engine's mutex so long in their transaction that the other
        // workers wait (4096 was slower than 1024 at 100 000 photos).
        std::size_t entries = 1024;
        std::int64_t bytes = std::int64_t{256} << 20;
        std::chrono::milliseconds age{300};
    };

    DurableBatch() = default;
    explicit DurableBatch(Limits limits) : limits_(limits) {}

    void add(PendingWork work, Clock::time_point now);
    bool empty() const { return pending_.empty(); }
    bool due(Clock::time_point now) const;
    // Everything pending, oldest first; the batch is empty afterwards.
    std::vector<PendingWork> take();

private:
    Limits limits_;
    std::vector<PendingWork> pending_;
    std::int64_t bytes_ = 0;
    Clock::time_point started_;
};

// The stop a ledger that cannot take a write causes; a full disk is said as such, since freeing
// space is then all it takes to go on.
AssetOutcomes::Aborted ledgerStop(const std::exception& error);

// Makes everything written to the filesystem of `archiveFd` (the archive's root folder, `root`)
// durable. None when it is; otherwise why the run must stop: some file's data may be lost, and
// which one cannot be told, so nothing of the batch may be recorded. Never throws.
//
// syncfs reports the write-back errors of the filesystem since `archiveFd` was opened or last
// synced, so it must be opened before the first file of the run is written and kept open.
std::optional<AssetOutcomes::Aborted> makeDurable(int archiveFd, const std::filesystem::path& root);

// The flushes of one run's archive. syncfs reports a write-back error only once per open folder:
// after one flush has said it, the next answers success although the pages lost may be those of
// its own batch (files written before the failure, recorded with a later batch). So once a flush
// failed, every later flush of the run fails the same way; and flushes run one at a time, so
// that one answering success never overtakes the one that saw the error. Safe on any thread.
class ArchiveFlush {
public:
    // `archiveFd` as for makeDurable; it must stay open while this is used.
    ArchiveFlush(int archiveFd, std::filesystem::path root)
        : fd_(archiveFd), root_(std::move(root)) {}

    // As makeDurable, and failing ever after once it failed.
    std::optional<AssetOutcomes::Aborted> makeDurable();

private:
    std::mutex mutex_;
    const int fd_;
    const std::filesystem::path root_;
    std::optional<AssetOutcomes::Aborted> failure_;
};

// Records the entries of `work` in one ledger transaction. None when recorded; otherwise why the
// run must stop, and nothing was recorded. Call only once the work's files are durable. Never
// throws.
std::optional<AssetOutcomes::Aborted> recordBatch(LedgerStore& ledger,
                                                  const std::vector<PendingWork>& work);

} // namespace harbory
