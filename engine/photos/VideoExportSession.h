// A session that renders the current (edited) version of a video asset into a QuickTime movie.
// The photo library hands one out through PhotoLibrary::requestExportSession.
//
// exportTo may be called from any thread, once per session.
#pragma once

#include "core/PlatformError.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace harbory {

// The library's export-session status numbers.
enum class ExportSessionStatus {
    unknown = 0,
    waiting = 1,
    exporting = 2,
    completed = 3,
    failed = 4,
    cancelled = 5,
};

// Fractions from 0 to 1, called on any thread.
using ProgressHandler = std::function<void(double fraction)>;

// Called exactly once per export. `error` may be present for `failed` (and is absent for
// `completed`); a failed export without an error is still a failure.
using ExportCompletion =
    std::function<void(ExportSessionStatus status, std::optional<PlatformError> error)>;

class VideoExportSession {
public:
    virtual ~VideoExportSession() = default;

    // Renders the movie into `output` (created or replaced). `progress` may be empty. The
    // completion runs once, on any thread; it may run before this call returns. Never throws:
    // every failure reaches the completion, library-side ones in ErrorDomain::library and
    // failures writing `output` as POSIX errors with their errno.
    virtual void exportTo(const std::filesystem::path& output, ProgressHandler progress,
                          ExportCompletion completion) = 0;
};

} // namespace harbory
