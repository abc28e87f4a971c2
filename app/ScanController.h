// The library's scan and the preflight, the part of the controller the ready screen's figures
// read: the scan and its progress, the library's statistics, what its listing could not read, the
// destination ledger's summary (its failures with their reasons, what it holds), the remaining
// work and the preflight made of them. The application controller owns one, tells it when the
// library, the destination or a run changed what it counts, and exposes it as `scan`.
//
// Main thread only. The scan, the remaining-work estimate and the ledger's read run on the pool it
// is given; their results come back to the main thread through the event loop and are dropped
// when another read or another destination came since. Every assignment emits its change signal
// (also with an equal value) and then changed().
#pragma once

#include "core/LedgerRow.h"
#include "core/LibraryStats.h"
#include "core/PreflightVariant.h"
#include "core/ResourcePolicy.h"
#include "core/Timestamp.h"
#include "engine/LibraryScan.h"

#include <QObject>
#include <QThreadPool>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace harbory {

class PhotoLibrary;
class StatsCache;
struct LedgerSummary;

class ScanController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QVariant stats READ statsValue NOTIFY statsChanged)
    Q_PROPERTY(qint64 scanScanned READ scanScanned NOTIFY scanScannedChanged)
    Q_PROPERTY(qint64 scanTotal READ scanTotal NOTIFY scanTotalChanged)
    Q_PROPERTY(qint64 scanBytes READ scanBytes NOTIFY scanBytesChanged)
    Q_PROPERTY(qint64 failedInLedger READ failedInLedger NOTIFY failedInLedgerChanged)
    Q_PROPERTY(QVariantMap preflight READ preflightValue NOTIFY preflightChanged)

public:
    // What the owner answers when asked; each function is called on the main thread.
    struct Context {
        std::function<bool()> accessGranted;
        // A run goes on: a scan waits for its end, whose figures it would otherwise overwrite.
        std::function<bool()> syncing;
        std::function<std::shared_ptr<PhotoLibrary>()> library;
        std::function<std::optional<std::filesystem::path>()> destination;
        std::function<ResourcePolicy()> policy;
        std::function<Timestamp()> now;
        // The size cache's file, none for no cache.
        std::optional<std::filesystem::path> sizeCache;
        StatsCache* statsCache = nullptr;
    };

    // `pool` runs the scans and reads and must outlive the controller's work (its owner waits for
    // it).
    ScanController(QThreadPool& pool, Context context);

    // Counts the library (from the statistics cache when it did not change). Refused without
    // access (refused follows with the sentence); while a run goes on it waits for the run's end.
    Q_INVOKABLE void scanLibrary();
    // The remaining work counted again for the current destination (not during a scan or a run).
    void recomputeRemaining();
    // A scan asked for while another scan or a run went on, started now if it may.
    void runPendingFullRescan();
    void requestFullRescan() { pendingFullRescan_ = true; }
    // Reads the destination's ledger off the main thread; ledgerSummaryApplied follows.
    void refreshLedgerSummary(const std::filesystem::path& folder);
    // Any read of the ledger still on its way is dropped (the ledger is being removed).
    void dropLedgerReads() { ++ledgerReadGeneration_; }
    void refreshPreflight();
    void applyScanResult(const ScanResult& result,
                         const std::optional<std::filesystem::path>& scannedPath);
    // A run ended with these figures from its ledger.
    void applyRunEnd(qint64 failed, std::vector<UnreadableItem> unreadable,
                     std::int64_t onDiskBytes);
    // The ledger was removed: nothing is done, the whole library remains (for `folder`, if it is
    // still the destination).
    void applyLedgerRemoved(const std::filesystem::path& folder);

    bool isScanning() const { return isScanning_; }
    const std::optional<LibraryStats>& stats() const { return stats_; }
    QVariant statsValue() const;
    qint64 scanScanned() const { return scanScanned_; }
    qint64 scanTotal() const { return scanTotal_; }
    qint64 scanBytes() const { return scanBytes_; }
    qint64 failedInLedger() const { return failedInLedger_; }
    // What the library's latest listing could not read (after a scan or a run).
    const std::vector<UnreadableItem>& unreadable() const { return unreadable_; }
    // The ledger's failed rows with their reasons, newest failure first; as many as
    // failedInLedger.
    const std::vector<LedgerRow>& failedRows() const { return failedRows_; }
    const PreflightVariant& preflight() const { return preflight_; }
    QVariantMap preflightValue() const;
    bool pendingFullRescan() const { return pendingFullRescan_; }
    std::int64_t doneBytesInLedger() const { return doneBytesInLedger_; }
    std::optional<std::int64_t> completedTotal() const { return completedTotal_; }
    std::optional<double> lastSyncedAt() const { return lastSyncedAt_; }
    long long remainingCount() const { return remainingCount_; }
    std::int64_t remainingBytesValue() const { return remainingBytesValue_; }

signals:
    void isScanningChanged();
    void statsChanged();
    void scanScannedChanged();
    void scanTotalChanged();
    void scanBytesChanged();
    void failedInLedgerChanged();
    void unreadableChanged();
    void failedRowsChanged();
    void preflightChanged();
    // After each of the above.
    void changed();
    // A scan started: what the last run completed no longer stands.
    void scanStarted();
    // A scan was refused: no access to the library yet.
    void refusedWithoutAccess();
    // A read of the destination's ledger was applied.
    void ledgerSummaryApplied();
    // A scan or a recomputation of the remaining work finished on the main thread (tests and
    // screens that wait for quiet).
    void remainingWorkApplied();

private:
    using Signal = void (ScanController::*)();
    template <typename T, typename V> void publish(T& field, V&& value, Signal signal) {
        field = std::forward<V>(value);
        emit(this->*signal)();
        emit changed();
    }
    void applyScanProgress(long long scanned, long long total, std::int64_t bytes);
    void applyLedgerSummary(const LedgerSummary& summary);

    QThreadPool& pool_;
    Context context_;

    bool isScanning_ = false;
    std::optional<LibraryStats> stats_;
    qint64 scanScanned_ = 0;
    qint64 scanTotal_ = 0;
    qint64 scanBytes_ = 0;
    bool pendingFullRescan_ = false;
    qint64 failedInLedger_ = 0;
    std::vector<UnreadableItem> unreadable_;
    std::vector<LedgerRow> failedRows_;
    long long ledgerReadGeneration_ = 0;
    std::int64_t doneBytesInLedger_ = 0;
    std::optional<std::int64_t> completedTotal_;
    std::optional<double> lastSyncedAt_;
    long long remainingCount_ = 0;
    std::int64_t remainingBytesValue_ = 0;
    // The running recomputation's cancel flag; setting it drops that task's result.
    std::shared_ptr<std::atomic<bool>> remainingTask_;
    PreflightVariant preflight_ = PreflightVariant::FirstRun{};
};

} // namespace harbory
