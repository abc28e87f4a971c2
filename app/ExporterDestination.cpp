// What follows a change of the destination (its ledger, the remaining work, the first scan), and
// the stop message that goes once its disk has room again.
#include "app/Exporter.h"

namespace harbory {

void Exporter::destinationFolderApplied(bool chosen) {
    const std::filesystem::path folder = *destination_.folder();
    if (chosen) {
        // A stop for a full or missing disk speaks of the previous destination.
        spaceStatusShown_ = false;
        saveSettings();
    }
    scan_.refreshLedgerSummary(folder);
    scan_.refreshPreflight();
    scan_.recomputeRemaining();
    if (library_.accessGranted() && !scan_.stats() && !scan_.isScanning() && !run_.isSyncing()) {
        scan_.scanLibrary();
    }
}

void Exporter::destinationReconnected() {
    // The disk came back: everything read from it is read again.
    scan_.refreshLedgerSummary(*destination_.folder());
    scan_.recomputeRemaining();
    if (library_.accessGranted() && !scan_.stats() && !scan_.isScanning()) {
        scan_.scanLibrary();
    }
}

void Exporter::destinationRefused(const QString& reason) {
    spaceStatusShown_ = false;
    setStatus(reason.toStdString());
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
