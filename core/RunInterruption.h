// Decides whether a failed file operation stops the whole run (the destination disk is full or
// has gone away) or only fails the asset at hand. Pure; safe on any thread.
#pragma once

#include "core/PlatformError.h"

#include <optional>

namespace harbory {

enum class InterruptReason { diskFull, destinationUnavailable };

namespace RunInterruption {

// The reason the run must stop, or none when the failure belongs to one asset. An unreachable
// destination always stops the run, whatever the error. Otherwise only the error's own domain and
// code count: POSIX errno values for a vanished, read-only or unwritable destination or a full
// disk (quota included), the matching Foundation file codes, and the media framework's disk-full
// code. Library-side errors never stop a run.
std::optional<InterruptReason> evaluate(const PlatformError& error, bool destinationReachable);

} // namespace RunInterruption
} // namespace harbory
