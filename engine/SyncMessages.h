// The one-line texts that tell a person how a run ended, shared by the desktop controller and
// the headless command so both say the same thing. Pure; safe on any thread.
#pragma once

#include "engine/ExportEvent.h"

#include <optional>
#include <string>
#include <vector>

namespace harbory {

// The status line for a finished run: the interruption's message, or the stop message; none for
// a run that completed (the completion summary is shown instead).
std::optional<std::string> finishedRunMessage(const ExportEvents::Finished& finished,
                                              const std::string& destinationName);

// The sentences that follow a completed run's summary: how many assets were dated only by their
// file time, how many originals are damaged, how many sidecars could not be copied. Empty when
// there is nothing to point out.
std::vector<std::string> completedRunNotes(const ExportEvents::Finished& finished);

// "Couldn't start sync: {message}"
std::string failedToStartMessage(const std::string& message);
// The status line of a run that failed to start: a whole sentence as it is, otherwise as above.
std::string failedToStartMessage(const ExportEvents::FailedToStart& failed);

} // namespace harbory
