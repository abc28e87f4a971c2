// The one-line texts that tell a person how a run ended, shared by the desktop controller and
// the headless command so both say the same thing. Pure; safe on any thread.
#pragma once

#include "engine/ExportEvent.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

// The status line for a finished run: the interruption's message, or the stop message; none for
// a run that completed (the completion summary is shown instead).
std::optional<std::string> finishedRunMessage(const ExportEvents::Finished& finished,
                                              const std::string& destinationName);

// The sentences that follow a completed run's summary: what of the library could not be read,
// how many originals are damaged, how many sidecars could not be copied, how many assets were
// dated only by their file time. Empty when there is nothing to point out.
std::vector<std::string> completedRunNotes(const ExportEvents::Finished& finished);

// "1 folder and 2 files", "1 file": what `items` holds, folders first; empty for none.
std::string unreadableCounted(const std::vector<UnreadableItem>& items);

// After a run: "2 files in your library couldn't be read and were not synced." None when
// every part could be read.
std::optional<std::string> unreadableAfterRun(const std::vector<UnreadableItem>& items);

// Before a run: "1 folder in your library can't be read, so it can't be synced." None when
// every part can be read.
std::optional<std::string> unreadableBeforeRun(const std::vector<UnreadableItem>& items);

// One line per item for a list under those sentences, "/path/to/folder/: Permission denied" (a
// folder's path ends with "/"), at most `limit` of them, then "… and 3 more" when some were left
// out.
std::vector<std::string> unreadableLines(const std::vector<UnreadableItem>& items,
                                         std::size_t limit);

// "Couldn't start sync: {message}"
std::string failedToStartMessage(const std::string& message);
// The status line of a run that failed to start: a whole sentence as it is, otherwise as above.
std::string failedToStartMessage(const ExportEvents::FailedToStart& failed);

} // namespace harbory
