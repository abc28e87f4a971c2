// The library scan behind the preflight, the remaining-work recomputation and the preflight
// itself.
#include "app/ControllerRules.h"
#include "app/Exporter.h"
#include "core/StatsCache.h"
#include "engine/RemainingWork.h"

#include <QtConcurrent/QtConcurrent>

namespace harbory {

namespace fs = std::filesystem;

namespace {

struct ScanStart {
    std::unordered_set<std::string> doneIDs;
    LibrarySignature signature;
    std::optional<CachedStats> cached;
};

} // namespace

void Exporter::scanLibrary() {
    if (!library_.accessGranted()) {
        setStatus(StatusLine{QT_TRANSLATE_NOOP("Harbory", "Choose your photo folder first.")});
        return;
    }
    // One scan at a time; under a run it waits for the run's end, whose figures it would
    // otherwise overwrite.
    if (isScanning_) {
        return;
    }
    if (isSyncing_) {
        pendingFullRescan_ = true;
        return;
    }
    publish(isScanning_, true, &Exporter::isScanningChanged);
    publish(stats_, std::nullopt, &Exporter::statsChanged);
    publish(completion_, std::nullopt, &Exporter::completionChanged);
    publish(scanScanned_, 0, &Exporter::scanScannedChanged);
    publish(scanTotal_, 0, &Exporter::scanTotalChanged);
    publish(scanBytes_, 0, &Exporter::scanBytesChanged);

    const ResourcePolicy policy = resourcePolicy_;
    const std::optional<fs::path> path = destination_.folder();
    const std::shared_ptr<PhotoLibrary> library = library_.photoLibrary();
    if (!library) {
        // Access granted without a readable library: an empty library is all there is.
        QMetaObject::invokeMethod(
            this, [this, path] { applyScanResult({}, path); }, Qt::QueuedConnection);
        return;
    }
    const auto sizeCache = sizeCachePath();
    StatsCache* statsCache = options_.statsCache;
    auto begin = [this, library, policy, path, sizeCache, statsCache](ScanStart start) {
        const auto& cached = start.cached;
        if (cached && cached->signature == start.signature) {
            // Unchanged library: only the remaining work is counted again, without progress.
            QtConcurrent::run(&backgroundPool_, [library, policy,
                                                 doneIDs = std::move(start.doneIDs), sizeCache] {
                return estimateRemaining(*library, policy, doneIDs, sizeCache);
            }).then(this, [this, stats = cached->stats, path](RemainingWork remaining) {
                applyScanResult({stats, remaining.count, remaining.bytes}, path);
            });
            return;
        }
        const Timestamp started = now();
        QtConcurrent::run(&backgroundPool_, [this, library, policy,
                                             doneIDs = std::move(start.doneIDs), started, sizeCache,
                                             statsCache, signature = start.signature] {
            auto progress = [this](long long scanned, long long total, std::int64_t bytes) {
                QMetaObject::invokeMethod(
                    this,
                    [this, scanned, total, bytes] { applyScanProgress(scanned, total, bytes); },
                    Qt::QueuedConnection);
            };
            ScanResult result = fullScan(*library, policy, doneIDs, started, progress, sizeCache);
            // The signature taken before the scan: a change during the scan shows up as a
            // mismatch next time.
            statsCache->save({signature, result.stats});
            return result;
        }).then(this, [this, path](ScanResult result) { applyScanResult(result, path); });
    };
    QPointer<Exporter> self(this);
    QtConcurrent::run(&backgroundPool_, [library, policy, path, statsCache] {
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

void Exporter::applyScanProgress(long long scanned, long long total, std::int64_t bytes) {
    if (!ControllerRules::acceptsScanProgress(isScanning_, scanScanned_, scanned)) {
        return;
    }
    publish(scanScanned_, scanned, &Exporter::scanScannedChanged);
    publish(scanTotal_, total, &Exporter::scanTotalChanged);
    publish(scanBytes_, bytes, &Exporter::scanBytesChanged);
}

void Exporter::applyScanResult(const ScanResult& result,
                               const std::optional<fs::path>& scannedPath) {
    publish(stats_, result.stats, &Exporter::statsChanged);
    // Also after a scan answered from the statistics cache: the remaining work was counted from
    // a fresh listing.
    publish(unreadable_,
            library_.photoLibrary() ? library_.photoLibrary()->unreadableItems()
                                    : std::vector<UnreadableItem>{},
            &Exporter::unreadableChanged);
    publish(isScanning_, false, &Exporter::isScanningChanged);
    if (destination_.folder()) {
        refreshLedgerSummary(*destination_.folder());
    }
    if (destination_.folder() == scannedPath) {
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

void Exporter::refreshPreflight() {
    if (!stats_) {
        publish(preflight_, PreflightVariant::FirstRun{}, &Exporter::preflightChanged);
        return;
    }
    publish(preflight_,
            ControllerRules::preflight({.totalAssets = stats_->totalAssets,
                                        .remaining = remainingCount_,
                                        .remainingBytes = remainingBytesValue_,
                                        .failedInLedger = failedInLedger_,
                                        .completedTotal = completedTotal_,
                                        .lastSynced = lastSyncedAt_}),
            &Exporter::preflightChanged);
}

void Exporter::recomputeRemaining() {
    if (!stats_ || !library_.accessGranted() || isScanning_ || isSyncing_) {
        return;
    }
    if (remainingTask_) {
        remainingTask_->store(true);
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    remainingTask_ = cancelled;
    const ResourcePolicy policy = resourcePolicy_;
    const std::optional<fs::path> path = destination_.folder();
    const std::shared_ptr<PhotoLibrary> library = library_.photoLibrary();
    const auto sizeCache = sizeCachePath();
    QtConcurrent::run(
        &backgroundPool_,
        [library, policy, path, cancelled, sizeCache]() -> std::optional<RemainingWork> {
            auto doneIDs = loadDoneOnDiskIDs(path);
            if (cancelled->load()) {
                return std::nullopt;
            }
            if (!library) {
                return RemainingWork{};
            }
            return estimateRemaining(*library, policy, doneIDs, sizeCache);
        })
        .then(this, [this, cancelled](std::optional<RemainingWork> remaining) {
            if (!remaining || cancelled->load()) {
                return;
            }
            if (remainingTask_ == cancelled) {
                remainingTask_.reset();
            }
            if (stats_ && !isScanning_ && !isSyncing_) {
                remainingCount_ = remaining->count;
                remainingBytesValue_ = remaining->bytes;
                refreshPreflight();
                emit remainingWorkApplied();
            }
        });
}

void Exporter::runPendingFullRescan() {
    if (pendingFullRescan_ && library_.accessGranted() && !isScanning_ && !isSyncing_) {
        pendingFullRescan_ = false;
        scanLibrary();
    }
}

void Exporter::registerLibraryObserver() {
    if (libraryObserved_ || !library_.photoLibrary()) {
        return;
    }
    libraryObserved_ = true;
    // The library calls from a thread of its own; the decision happens on the main thread, and
    // only while the controller exists.
    library_.photoLibrary()->registerChangeObserver([self = QPointer<Exporter>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) {
                    self->libraryDidChange();
                }
            },
            Qt::QueuedConnection);
    });
}

void Exporter::libraryDidChange() {
    if (!library_.accessGranted()) {
        return;
    }
    // Restarting the wait folds a burst of changes into one scan after the last.
    libraryChangeDebounce_.start();
}

} // namespace harbory
