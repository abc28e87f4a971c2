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

std::vector<std::string> completedRunNotes(const ExportEvents::Finished& finished) {
    std::vector<std::string> notes;
    if (finished.damaged > 0) {
        notes.push_back(finished.damaged == 1
                            ? "1 original in your library is damaged; it was copied as it is."
                            : std::to_string(finished.damaged) +
                                  " originals in your library are damaged; they were copied as "
                                  "they are.");
    }
    if (finished.sidecarFailures > 0) {
        notes.push_back(
            (finished.sidecarFailures == 1
                 ? std::string("1 sidecar (edit settings or metadata beside a photo) couldn't be "
                               "copied")
                 : std::to_string(finished.sidecarFailures) +
                       " sidecars (edit settings or metadata beside photos) couldn't be copied") +
            "; the next sync tries again.");
    }
    if (finished.datedByFileTime > 0) {
        notes.push_back(std::to_string(finished.datedByFileTime) +
                        " dated by file time only: their files carry no capture date, so their "
                        "day may be wrong.");
    }
    return notes;
}

std::string failedToStartMessage(const std::string& message) {
    return "Couldn't start sync: " + message;
}

std::string failedToStartMessage(const ExportEvents::FailedToStart& failed) {
    return failed.isSentence ? failed.message : failedToStartMessage(failed.message);
}

} // namespace harbory
