// The one-line texts that tell a person how a run ended, shared by the desktop controller and
// the headless command so both say the same thing. Pure; safe on any thread.
#pragma once

#include "engine/ExportEvent.h"

#include <optional>
#include <string>

namespace harbory {

// The status line for a finished run: the interruption's message, or the stop message; none for
// a run that completed (the completion summary is shown instead).
std::optional<std::string> finishedRunMessage(const ExportEvents::Finished& finished,
                                              const std::string& destinationName);

// "Couldn't start sync: {message}"
std::string failedToStartMessage(const std::string& message);
// The status line of a run that failed to start: a whole sentence as it is, otherwise as above.
std::string failedToStartMessage(const ExportEvents::FailedToStart& failed);

} // namespace harbory
