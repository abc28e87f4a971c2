/*
 * Turns the outcome of a run, its counts and its unreadable items into English sentences.
 * finishedRunMessage words a run that was cut short, completedRunNotes gathers the remarks for one
 * that completed, and both build text from the Finished event without changing it. The sentences
 * about unreadable items share one counting helper, so their wording before and after a run
 * agrees. Empty input gives no sentence at all, never one that speaks of zero items.
 */
#include "engine/SyncMessages.h"

#include <algorithm>

namespace harbory {

// Interruptions are tested before `cancelled`, so a run that was both interrupted and cancelled
// reports the cause that needs action. Each message carries the number of downloads so far.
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
    // In the two write-access cases the detail, when there is one, stands for the folder that
    // refused the write; otherwise the destination's name is used. The ledger case further down
    // uses the same detail as a reason in brackets.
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
        // A detail of "disk full" gives "… the archive's ledger (disk full). Stopped so that …";
        // an empty one leaves the brackets out.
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

namespace {

// Only exactly 1 takes the singular. Callers skip zero counts themselves.
std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::size_t folderCount(const std::vector<UnreadableItem>& items) {
    // count_if answers a signed number; the cast makes it fit the unsigned subtraction in
    // unreadableCounted.
    return static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const UnreadableItem& item) { return item.isFolder; }));
}

} // namespace

std::string unreadableCounted(const std::vector<UnreadableItem>& items) {
    const std::size_t folders = folderCount(items);
    // Can't wrap below zero, because the folders are counted from the same list.
    const std::size_t files = items.size() - folders;
    std::string text;
    if (folders > 0) {
        text = counted(folders, "folder", "folders");
    }
    if (files > 0) {
        // The joining word appears only after a folder part: two files alone give "2 files", one
        // folder and two files "1 folder and 2 files".
        text += (text.empty() ? "" : " and ") + counted(files, "file", "files");
    }
    return text;
}

std::optional<std::string> unreadableAfterRun(const std::vector<UnreadableItem>& items) {
    // Must come first: for no items unreadableCounted returns empty text and the sentence would
    // begin with a space.
    if (items.empty()) {
        return std::nullopt;
    }
    return unreadableCounted(items) + " in your library couldn't be read and " +
           (items.size() == 1 ? "was" : "were") + " not synced.";
}

std::optional<std::string> unreadableBeforeRun(const std::vector<UnreadableItem>& items) {
    if (items.empty()) {
        return std::nullopt;
    }
    return unreadableCounted(items) + " in your library can't be read, so " +
           (items.size() == 1 ? "it" : "they") + " can't be synced.";
}

std::vector<std::string> unreadableLines(const std::vector<UnreadableItem>& items,
                                         std::size_t limit) {
    std::vector<std::string> lines;
    // With five items and a limit of 2 this lists two lines and the last one reads "… and 3 more";
    // a limit of 0 leaves only "… and 5 more". The closing line is not counted in the limit.
    for (std::size_t i = 0; i < items.size() && i < limit; ++i) {
        const UnreadableItem& item = items[i];
        // The slash is added only when the folder's path lacks one, so "/a/" does not become
        // "/a//".
        lines.push_back(item.path + (item.isFolder && !item.path.ends_with('/') ? "/" : "") + ": " +
                        item.reason);
    }
    if (items.size() > limit) {
        lines.push_back("… and " + std::to_string(items.size() - limit) + " more");
    }
    return lines;
}

// Each note is decided on its own, and the order here is the order in which they are shown.
std::vector<std::string> completedRunNotes(const ExportEvents::Finished& finished) {
    std::vector<std::string> notes;
    if (auto unreadable = unreadableAfterRun(finished.unreadable)) {
        notes.push_back(std::move(*unreadable));
    }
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
    // Tested for 1 and for more than 1 separately because the pronouns change as well as the
    // count; 0 adds nothing.
    if (finished.datedByFileTime == 1) {
        notes.push_back("1 dated by file time only: its files carry no capture date, so its day "
                        "may be wrong.");
    } else if (finished.datedByFileTime > 1) {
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
    // A message that is already a sentence is passed on unprefixed; otherwise the overload above
    // puts the prefix before it.
    return failed.isSentence ? failed.message : failedToStartMessage(failed.message);
}

} // namespace harbory
