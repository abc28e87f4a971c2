#include "engine/DurableBatch.h"

#include "core/DiskSpace.h"
#include "core/LedgerError.h"
#include "core/PlatformError.h"
#include "core/SQLiteError.h"
#include "core/SaturatingSum.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace harbory {

namespace {

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Why a failed flush stops the run. The data of some file of the batch may be lost, and which
// one cannot be told, so nothing of the batch is recorded; the next run compares those files
// with the library again.
AssetOutcomes::Aborted flushStop(const std::filesystem::path& root, int code) {
    const PlatformError error =
        PlatformError::posix(code, "Couldn't write the copies to " + root.string());
    const bool reachable = DiskSpace::freeBytes(root).has_value();
    // A reachable disk that fails to write back is one that is failing or being pulled out.
    const InterruptReason reason = RunInterruption::evaluate(error, reachable)
                                       .value_or(InterruptReason::destinationUnavailable);
    return AssetOutcomes::Aborted{reason, error.what()};
}

} // namespace

void DurableBatch::add(PendingWork work, Clock::time_point now) {
    if (pending_.empty()) {
        started_ = now;
    }
    bytes_ = saturatingSum(bytes_, work.bytes);
    pending_.push_back(std::move(work));
}

bool DurableBatch::due(Clock::time_point now) const {
    return !pending_.empty() && (pending_.size() >= limits_.entries || bytes_ >= limits_.bytes ||
                                 now - started_ >= limits_.age);
}

std::vector<PendingWork> DurableBatch::take() {
    std::vector<PendingWork> taken;
    taken.swap(pending_);
    bytes_ = 0;
    return taken;
}

AssetOutcomes::Aborted ledgerStop(const std::exception& error) {
    const auto* sqlite = dynamic_cast<const SQLiteError*>(&error);
    const auto* ledger = dynamic_cast<const LedgerError*>(&error);
    const bool diskFull =
        (sqlite && sqlite->diskFull()) || (ledger && ledger->kind() == LedgerError::Kind::diskFull);
    const InterruptReason reason =
        diskFull ? InterruptReason::diskFull : InterruptReason::ledgerWriteFailed;
    return AssetOutcomes::Aborted{reason, error.what()};
}

std::optional<AssetOutcomes::Aborted> makeDurable(int archiveFd,
                                                  const std::filesystem::path& root) {
    if (::syncfs(archiveFd) != 0) {
        return flushStop(root, errno);
    }
    // syncfs hands the data to the disk, but only a filesystem with its own sync operation
    // (ext4, XFS, Btrfs) then asks the drive to empty its write cache; FAT and exFAT have none,
    // so a USB disk could still hold the batch in its cache at a power cut. An fsync of the
    // archive's root folder asks every filesystem for that cache flush, FAT's and exFAT's
    // included; by now it has nothing else left to write. A filesystem that cannot sync a
    // folder at all says EINVAL or ENOTSUP: its syncfs above is all it offers.
    if (::fsync(archiveFd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        return flushStop(root, errno);
    }
    return std::nullopt;
}

std::optional<AssetOutcomes::Aborted> ArchiveFlush::makeDurable() {
    std::lock_guard lock(mutex_);
    if (!failure_) {
        failure_ = harbory::makeDurable(fd_, root_);
    }
    return failure_;
}

std::optional<AssetOutcomes::Aborted> recordBatch(LedgerStore& ledger,
                                                  const std::vector<PendingWork>& work) {
    if (work.empty()) {
        return std::nullopt;
    }
    std::vector<LedgerEntry> entries;
    entries.reserve(work.size());
    for (const PendingWork& item : work) {
        entries.push_back(item.entry);
    }
    try {
        ledger.recordAll(entries, secondsNow());
    } catch (const std::exception& error) {
        // The files stay: identical bytes are adopted by the next run.
        return ledgerStop(error);
    }
    return std::nullopt;
}

} // namespace harbory
