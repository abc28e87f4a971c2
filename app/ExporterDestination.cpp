// What follows a change of the destination (its ledger, the remaining work, the first scan), the
// ledger summary read for it, and the stop message that goes once its disk has room again.
#include "app/Exporter.h"
#include "app/LedgerSummary.h"

#include <QtConcurrent/QtConcurrent>

namespace harbory {

namespace fs = std::filesystem;

void Exporter::destinationFolderApplied(bool chosen) {
    const std::filesystem::path folder = *destination_.folder();
    if (chosen) {
        // A stop for a full or missing disk speaks of the previous destination.
        spaceStatusShown_ = false;
        saveSettings();
    }
    refreshLedgerSummary(folder);
    refreshPreflight();
    recomputeRemaining();
    if (library_.accessGranted() && !stats_ && !isScanning_ && !isSyncing_) {
        scanLibrary();
    }
}

void Exporter::destinationReconnected() {
    // The disk came back: everything read from it is read again.
    refreshLedgerSummary(*destination_.folder());
    recomputeRemaining();
    if (library_.accessGranted() && !stats_ && !isScanning_) {
        scanLibrary();
    }
}

void Exporter::destinationRefused(const QString& reason) {
    spaceStatusShown_ = false;
    setStatus(reason.toStdString());
}

void Exporter::refreshLedgerSummary(const fs::path& folder) {
    const long long generation = ++ledgerReadGeneration_;
    QtConcurrent::run(&backgroundPool_, [folder] {
        return LedgerSummary::read(folder);
    }).then(this, [this, folder, generation](LedgerSummary summary) {
        // A later read, or another destination, wins; a run's own figures arrive with its end.
        if (generation != ledgerReadGeneration_ || destination_.folder() != folder) {
            return;
        }
        applyLedgerSummary(summary);
    });
}

void Exporter::applyLedgerSummary(const LedgerSummary& summary) {
    if (!summary.readable) {
        return; // an unreadable ledger leaves the summary as it was
    }
    publish(failedInLedger_, summary.failed, &Exporter::failedInLedgerChanged);
    publish(failedRows_, summary.failedRows, &Exporter::failedRowsChanged);
    doneBytesInLedger_ = summary.doneBytes;
    completedTotal_ = summary.completedTotal;
    lastSyncedAt_ = summary.lastSyncedAt;
    refreshPreflight();
    emit ledgerSummaryApplied();
}

void Exporter::clearSpaceStatusIfFixed() {
    if (!spaceStatusShown_) {
        return;
    }
    const auto verdict = spaceVerdict();
    const bool fixed = spaceStatusReason_ == InterruptReason::diskFull
                           ? verdict && verdict->fits
                           : destination_.freeBytes().has_value();
    if (fixed) {
        spaceStatusShown_ = false;
        setStatus(StatusLine{});
    }
}

} // namespace harbory
