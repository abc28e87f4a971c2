// The headless command: sync, preflight, report, reset and verify of an archive from a terminal,
// with the same rules and texts as the desktop application. Runs on the calling thread; `sync`
// starts the engine's workers and, on request, handles SIGINT/SIGTERM as a stop.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace harbory::cli {

namespace ExitStatus {
inline constexpr int ended = 0;
inline constexpr int failed = 1;
inline constexpr int interrupted = 2;
inline constexpr int stopped = 3;
// verify: damaged, missing or unknown files were found.
inline constexpr int notIntact = 4;
} // namespace ExitStatus

struct HeadlessOptions {
    // Treat SIGINT and SIGTERM as the Cancel button (the program's own main sets this; tests
    // that run the command in-process leave it off).
    bool handleSignals = false;
    // Redraw one progress line in place (a terminal) instead of printing plain lines.
    bool interactive = false;
};

// Runs the command given by `arguments` (without the program name). Never throws.
int runHeadlessCommand(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err, const HeadlessOptions& options);

} // namespace harbory::cli
