// Decides whether a failed file operation stops the whole run (the destination disk is full, has
// gone away, or refuses every write) or only fails the asset at hand. Pure; safe on any thread.
#pragma once

#include "core/PlatformError.h"

#include <optional>

namespace harbory {

enum class InterruptReason {
    diskFull,
    // The destination's root is gone or now lies on another filesystem (an unplugged disk).
    destinationUnavailable,
    // The destination is there but a folder in it refuses writes (owner or mode).
    destinationPermissionDenied,
    // The destination is there but mounted read-only.
    destinationReadOnly,
    // A file is in place but the ledger could not record it: going on would copy files that
    // no later run knows about.
    ledgerWriteFailed,
};

namespace RunInterruption {

// The reason the run must stop, or none when the failure belongs to one asset. An unreachable
// destination always stops the run, whatever the error. Otherwise only the error's own domain and
// code count: POSIX errno values for a vanished device, a refused or read-only destination or a
// full disk (quota included), the matching Foundation file codes, and the media framework's
// disk-full code. A missing file or folder inside a reachable destination is one asset's trouble.
// Library-side errors never stop a run.
std::optional<InterruptReason> evaluate(const PlatformError& error, bool destinationReachable);

} // namespace RunInterruption
} // namespace harbory
