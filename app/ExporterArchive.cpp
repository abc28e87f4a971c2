// What the root does with the archive across its parts: what a run's end changes for the scan and
// the destination, another run after a completed one, the reset of the archive's progress, the
// archive check and the report.
#include "app/Exporter.h"
#include "core/ArchiveLock.h"
#include "core/Ledger.h"
#include "core/SQLiteLedgerStore.h"

#include <QtConcurrent/QtConcurrent>

namespace harbory {

namespace fs = std::filesystem;

void Exporter::runFinished(const ExportEvents::Finished& finished) {
    scan_.applyRunEnd(finished.failed, finished.unreadable, finished.onDiskBytes);
    if (destination_.folder()) {
        // The failed rows and the last run's facts, read after the engine wrote them.
        scan_.refreshLedgerSummary(*destination_.folder());
    }
    scan_.recomputeRemaining();
    scan_.runPendingFullRescan();
    // A stop for a full or missing disk is said until the disk has room or is back.
    spaceStatusShown_ = finished.interruption.has_value();
    if (finished.interruption) {
        spaceStatusReason_ = *finished.interruption;
        destination_.refreshFreeBytes();
    }
}

void Exporter::resetProgress() {
    if (!destination_.folder() || run_.isSyncing() || run_.isRunActive() || resetRunning_ ||
        archiveCheck_.isRunning()) {
        return;
    }
    const fs::path folder = *destination_.folder();
    resetRunning_ = true;
    // Any read of the old ledger still on its way must not bring its rows back.
    scan_.dropLedgerReads();
    Ledger::shared().close();
    QtConcurrent::run(&backgroundPool_, [folder]() -> std::optional<std::string> {
        try {
            // Held while the ledger goes, so no other writer sees it half removed.
            const ArchiveLock writer =
                ArchiveLock::acquire(folder, "Harbory");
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
        emit derivedValuesChanged();
        if (refusal) {
            setStatus(std::move(*refusal));
            return;
        }
        spaceStatusShown_ = false;
        run_.clearCompletion();
        scan_.applyLedgerRemoved(folder);
        setStatus(StatusLine{
            QT_TRANSLATE_NOOP("Harbory", "Progress reset — next sync starts from scratch.")});
        emit resetApplied();
    });
}

void Exporter::syncAgain() {
    if (!library_.accessGranted() || scan_.isScanning() || run_.isSyncing() ||
        !destination_.folder()) {
        return;
    }
    if (canSync()) {
        run_.startSync();
        return;
    }
    // Back to the main screen, which tells what stands in the way (space, a missing disk).
    run_.clearCompletion();
}

void Exporter::checkArchive() {
    if (!destination_.folder() || run_.isSyncing() || run_.isRunActive() || resetRunning_ ||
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

void Exporter::exportReport() {
    if (!destination_.folder() || exportRunning_) {
        return;
    }
    const fs::path folder = *destination_.folder();
    exportRunning_ = true;
    QPointer<Exporter> asker(this);
    QtConcurrent::run(&backgroundPool_, [folder] {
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
                        return StatusLine{
                            QT_TRANSLATE_NOOP("Harbory", "Could not export report: %1"),
                            {std::string(failure.what())}};
                    }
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
