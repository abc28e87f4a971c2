/*
 * Keeps the library's statistics, the work left for the current destination and the ledger's
 * summary, and derives the preflight state from all three. scanLibrary reads the done identifiers,
 * a library signature and the cached statistics on the pool, then either reuses the cache or scans
 * in full; both ways end in applyScanResult. Remaining work and ledger figures can also be
 * refreshed on their own, with a cancel flag and a generation number discarding outdated answers.
 * Fields are changed on the main thread, and refreshPreflight has to follow a change to its
 * inputs.
 */
#include "app/ScanController.h"

#include "app/ControllerRules.h"
#include "app/LedgerSummary.h"
#include "app/QmlValues.h"
#include "core/StatsCache.h"
#include "engine/RemainingWork.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrent>

namespace harbory {

namespace fs = std::filesystem;

namespace {

// Gathered in one background job before scanLibrary decides between the cached statistics and a
// full scan.
struct ScanStart {
    IdentifierSet doneIDs;
    LibrarySignature signature;
    std::optional<CachedStats> cached;
};

} // namespace

ScanController::ScanController(QThreadPool& pool, Context context)
    : pool_(pool), context_(std::move(context)) {}

QVariant ScanController::statsValue() const {
    // Invalid until a scan has delivered, so QML sees undefined rather than a map of zeros.
    return stats_ ? QVariant(QmlValues::toMap(*stats_)) : QVariant();
}

QVariantMap ScanController::preflightValue() const {
    return QmlValues::toMap(preflight_);
}

void ScanController::scanLibrary() {
    if (!context_.accessGranted()) {
        emit refusedWithoutAccess();
        return;
    }
    // One scan at a time; under a run it waits for the run's end, whose figures it would
    // otherwise overwrite.
    if (isScanning_) {
        return;
    }
    if (context_.syncing()) {
        // A flag, not a queue: several requests during one run lead to a single scan, started by
        // runPendingFullRescan.
        pendingFullRescan_ = true;
        return;
    }
    publish(isScanning_, true, &ScanController::isScanningChanged);
    // Emptying the statistics makes refreshPreflight answer FirstRun until the new result is in.
    publish(stats_, std::nullopt, &ScanController::statsChanged);
    emit scanStarted();
    publish(scanScanned_, 0, &ScanController::scanScannedChanged);
    publish(scanTotal_, 0, &ScanController::scanTotalChanged);
    publish(scanBytes_, 0, &ScanController::scanBytesChanged);

    const ResourcePolicy policy = context_.policy();
    const std::optional<fs::path> path = context_.destination();
    const std::shared_ptr<PhotoLibrary> library = context_.library();
    if (!library) {
        // Access granted without a readable library: an empty library is all there is.
        QMetaObject::invokeMethod(
            this, [this, path] { applyScanResult({}, path); }, Qt::QueuedConnection);
        return;
    }
    const auto sizeCache = context_.sizeCache;
    // Used on pool threads through a plain pointer, so the cache must stay alive until that work
    // is over.
    StatsCache* statsCache = context_.statsCache;
    auto begin = [this, library, policy, path, sizeCache, statsCache](ScanStart start) {
        // Refers into `start` and is still read after doneIDs is moved out, which leaves this
        // member untouched.
        const auto& cached = start.cached;
        // The signature is computed from the library and the policy together, so both must agree
        // with the saved one before the statistics are reused.
        if (cached && cached->signature == start.signature) {
            // Unchanged library: only the remaining work is counted again, without progress.
            QtConcurrent::run(&pool_, [library, policy, path, doneIDs = std::move(start.doneIDs),
                                       sizeCache] {
                return estimateRemaining(*library, policy, doneIDs, ArchivedSizes(path), sizeCache);
            }).then(this, [this, stats = cached->stats, path](RemainingWork remaining) {
                applyScanResult({stats, remaining.count, remaining.bytes}, path);
            });
            return;
        }
        const Timestamp started = context_.now();
        QtConcurrent::run(&pool_, [this, library, policy, path, doneIDs = std::move(start.doneIDs),
                                   started, sizeCache, statsCache, signature = start.signature] {
            // Called on the pool thread during the scan; the figures are copied into a queued call
            // because the published fields belong to the main thread.
            auto progress = [this](long long scanned, long long total, std::int64_t bytes) {
                QMetaObject::invokeMethod(
                    this,
                    [this, scanned, total, bytes] { applyScanProgress(scanned, total, bytes); },
                    Qt::QueuedConnection);
            };
            ScanResult result = fullScan(*library, policy, doneIDs, ArchivedSizes(path), started,
                                         progress, sizeCache);
            // The signature taken before the scan: a change during the scan shows up as a
            // mismatch next time.
            statsCache->save({signature, result.stats});
            return result;
        }).then(this, [this, path](ScanResult result) { applyScanResult(result, path); });
    };
    // A continuation without a context object runs on the thread that completed the reads, so
    // `begin`, which uses the context and the fields, is posted to the controller's thread.
    QPointer<ScanController> self(this);
    QtConcurrent::run(&pool_, [library, policy, path, statsCache] {
        return ScanStart{loadDoneOnDiskIDs(path), librarySignature(*library, policy),
                         statsCache->load()};
    }).then([self, begin](ScanStart start) {
        // Queued even when the reads were over before this continuation was attached (Qt would
        // then run it inside scanLibrary): a cached answer never lands before the call returns.
        QMetaObject::invokeMethod(
            self.data(), [begin, start = std::move(start)]() mutable { begin(std::move(start)); },
            Qt::QueuedConnection);
    });
}

void ScanController::applyScanProgress(long long scanned, long long total, std::int64_t bytes) {
    // A refused report changes none of the three figures, so those shown belong to the same moment
    // of the scan.
    if (!ControllerRules::acceptsScanProgress(isScanning_, scanScanned_, scanned)) {
        return;
    }
    publish(scanScanned_, scanned, &ScanController::scanScannedChanged);
    publish(scanTotal_, total, &ScanController::scanTotalChanged);
    publish(scanBytes_, bytes, &ScanController::scanBytesChanged);
}

void ScanController::applyScanResult(const ScanResult& result,
                                     const std::optional<fs::path>& scannedPath) {
    // Published before isScanning_ turns false, so a slot reacting to the end of the scan already
    // finds the new statistics.
    publish(stats_, result.stats, &ScanController::statsChanged);
    // Also after a scan answered from the statistics cache: the remaining work was counted from
    // a fresh listing.
    publish(unreadable_,
            context_.library() ? context_.library()->unreadableItems()
                               : std::vector<UnreadableItem>{},
            &ScanController::unreadableChanged);
    // Must be false before the steps below: recomputeRemaining and runPendingFullRescan both do
    // nothing while a scan is marked as going on.
    publish(isScanning_, false, &ScanController::isScanningChanged);
    if (context_.destination()) {
        // Answers later from the pool and refreshes the preflight again, so the one computed below
        // may still use the earlier ledger figures.
        refreshLedgerSummary(*context_.destination());
    }
    // Two empty optionals compare equal, so a scan made without a destination counts if there is
    // still none. If folder A was scanned and B is now chosen, the statistics stay, but A's
    // remaining count is dropped and counted anew for B.
    if (context_.destination() == scannedPath) {
        remainingCount_ = result.remainingCount;
        remainingBytesValue_ = result.remainingBytes;
        refreshPreflight();
    } else {
        // Counted against a destination that is no longer the current one.
        refreshPreflight();
        recomputeRemaining();
    }
    runPendingFullRescan();
    emit remainingWorkApplied();
}

void ScanController::refreshPreflight() {
    // Without statistics the ledger's figures are not consulted at all.
    if (!stats_) {
        publish(preflight_, PreflightVariant::FirstRun{}, &ScanController::preflightChanged);
        return;
    }
    publish(preflight_,
            ControllerRules::preflight({.totalAssets = stats_->totalAssets,
                                        .remaining = remainingCount_,
                                        .remainingBytes = remainingBytesValue_,
                                        .failedInLedger = failedInLedger_,
                                        .completedTotal = completedTotal_,
                                        .lastSynced = lastSyncedAt_}),
            &ScanController::preflightChanged);
}

void ScanController::recomputeRemaining() {
    // A scan brings its own remaining count, and a run keeps changing what is left, so counting
    // during either is refused.
    if (!stats_ || !context_.accessGranted() || isScanning_ || context_.syncing()) {
        return;
    }
    // Tells the previous request to give up. Its job looks at the flag once, after listing the
    // disk; an estimate already under way runs to its end and its answer is dropped on the main
    // thread. Of two quick calls, just the second is applied.
    if (remainingTask_) {
        remainingTask_->store(true);
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    remainingTask_ = cancelled;
    const ResourcePolicy policy = context_.policy();
    const std::optional<fs::path> path = context_.destination();
    const std::shared_ptr<PhotoLibrary> library = context_.library();
    const auto sizeCache = context_.sizeCache;
    QtConcurrent::run(
        &pool_,
        [library, policy, path, cancelled, sizeCache]() -> std::optional<RemainingWork> {
            auto doneIDs = loadDoneOnDiskIDs(path);
            if (cancelled->load()) {
                return std::nullopt;
            }
            if (!library) {
                return RemainingWork{};
            }
            return estimateRemaining(*library, policy, doneIDs, ArchivedSizes(path), sizeCache);
        })
        .then(this, [this, cancelled](std::optional<RemainingWork> remaining) {
            if (!remaining || cancelled->load()) {
                return;
            }
            if (remainingTask_ == cancelled) {
                remainingTask_.reset();
            }
            // Checked again, because a scan or a run may have begun while the count was made.
            if (stats_ && !isScanning_ && !context_.syncing()) {
                remainingCount_ = remaining->count;
                remainingBytesValue_ = remaining->bytes;
                refreshPreflight();
                emit remainingWorkApplied();
            }
        });
}

void ScanController::runPendingFullRescan() {
    if (pendingFullRescan_ && context_.accessGranted() && !isScanning_ && !context_.syncing()) {
        // Cleared before the scan starts; while a condition above fails, the flag stays set for a
        // later call.
        pendingFullRescan_ = false;
        scanLibrary();
    }
}

void ScanController::refreshLedgerSummary(const fs::path& folder) {
    // Numbers this read: if reads 4 and 5 are both under way, 4 no longer matches when it returns
    // and is dropped, whichever finishes first.
    const long long generation = ++ledgerReadGeneration_;
    QtConcurrent::run(&pool_, [folder] {
        return LedgerSummary::read(folder);
    }).then(this, [this, folder, generation](LedgerSummary summary) {
        // A later read, or another destination, wins; a run's own figures arrive with its end.
        if (generation != ledgerReadGeneration_ || context_.destination() != folder) {
            return;
        }
        applyLedgerSummary(summary);
    });
}

void ScanController::applyLedgerSummary(const LedgerSummary& summary) {
    if (!summary.readable) {
        return; // an unreadable ledger leaves the summary as it was
    }
    publish(failedInLedger_, summary.failed, &ScanController::failedInLedgerChanged);
    publish(failedRows_, summary.failedRows, &ScanController::failedRowsChanged);
    doneBytesInLedger_ = summary.doneBytes;
    completedTotal_ = summary.completedTotal;
    lastSyncedAt_ = summary.lastSyncedAt;
    // Comes after the assignments, since the failed count, the completed total and the last sync
    // time all feed the preflight.
    refreshPreflight();
    emit ledgerSummaryApplied();
}

// Takes the figures a run's end carries. The failed rows, the completed total and the last sync
// time are left to applyLedgerSummary, and the preflight is not recomputed here.
void ScanController::applyRunEnd(qint64 failed, std::vector<UnreadableItem> unreadable,
                                 std::int64_t onDiskBytes) {
    publish(failedInLedger_, failed, &ScanController::failedInLedgerChanged);
    publish(unreadable_, std::move(unreadable), &ScanController::unreadableChanged);
    doneBytesInLedger_ = onDiskBytes;
}

void ScanController::applyLedgerRemoved(const fs::path& folder) {
    // Outdates a ledger read still under way, which could otherwise bring back the figures of the
    // removed ledger.
    ++ledgerReadGeneration_;
    publish(failedInLedger_, 0, &ScanController::failedInLedgerChanged);
    publish(failedRows_, std::vector<LedgerRow>(), &ScanController::failedRowsChanged);
    doneBytesInLedger_ = 0;
    completedTotal_.reset();
    lastSyncedAt_.reset();
    // With the ledger gone, everything counts as still to do: 1,200 assets in the statistics give
    // 1,200 remaining. For another folder, or before a scan, the remaining figures stay as they
    // are.
    if (stats_ && context_.destination() == folder) {
        remainingCount_ = stats_->totalAssets;
        remainingBytesValue_ = stats_->totalBytes;
    }
    // Needed even when the remaining work was left alone, because the ledger figures above have
    // changed.
    refreshPreflight();
}

} // namespace harbory
