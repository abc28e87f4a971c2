#include "engine/SyncMessages.h"

namespace harbory {

std::optional<std::string> finishedRunMessage(const ExportEvents::Finished& finished,
                                              const std::string& destinationName) {
    const std::string downloaded = std::to_string(finished.downloaded);
    if (finished.interruption == InterruptReason::diskFull) {
        return "Ran out of space on " + destinationName +
               ". Free some up and re-run to continue — " + downloaded + " downloaded so far.";
    }
    if (finished.interruption == InterruptReason::destinationUnavailable) {
        return "Lost the connection to " + destinationName +
               ". Reconnect the disk and re-run to continue — " + downloaded +
               " downloaded so far.";
    }
    const std::string& detail = finished.interruptionDetail;
    const std::string folder = detail.empty() ? destinationName : detail;
    if (finished.interruption == InterruptReason::destinationPermissionDenied) {
        return "Not allowed to write to " + folder +
               ". Check who owns that folder and its permissions, then re-run to continue — " +
               downloaded + " downloaded so far.";
    }
    if (finished.interruption == InterruptReason::destinationReadOnly) {
        return "Can't write to " + folder +
               ": the disk is mounted read-only. Mount it with write access and re-run to "
               "continue — " +
               downloaded + " downloaded so far.";
    }
    if (finished.interruption == InterruptReason::ledgerWriteFailed) {
        return "Couldn't record the copied files in the archive's ledger" +
               (detail.empty() ? std::string() : " (" + detail + ")") +
               ". Stopped so that nothing is copied without its record; fix this and re-run to "
               "continue — " +
               downloaded + " downloaded so far.";
    }
    if (finished.cancelled) {
        return "Stopped. " + downloaded + " downloaded so far — re-run to resume.";
    }
    return std::nullopt;
}

std::string failedToStartMessage(const std::string& message) {
    return "Couldn't start sync: " + message;
}

std::string failedToStartMessage(const ExportEvents::FailedToStart& failed) {
    return failed.isSentence ? failed.message : failedToStartMessage(failed.message);
}

} // namespace harbory
