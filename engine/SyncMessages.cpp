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
