// `harbory-cli watch`: waits for the backup disk and runs an unattended sync each time its file
// system appears. The kernel marks /proc/self/mountinfo with POLLPRI on every change of the mount
// table, so no D-Bus service is needed. Each change re-reads the saved destination (its
// bookmark's file-system UUID) and the automation settings, so choices made in the desktop
// application apply without restarting the watcher. A disk with another UUID, a mount that was
// already there when the watcher started, or a change while the setting is off starts nothing.
// Runs on the calling thread until stopped.
#pragma once

#include "cli/CommandLine.h"
#include "cli/VerifyCommand.h"
#include "core/FolderBookmark.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>

namespace harbory::cli {

struct DiskWatchHooks {
    FolderBookmark::SystemRoots roots;
    // Runs one sync for the disk now mounted at the given mount point and returns when it ended.
    std::function<void(const std::filesystem::path& mountPoint)> sync;
    // Called once the mount table as it stood at the start has been read, and again after each
    // change of it has been handled, with where the backup disk is mounted as the watcher now
    // sees it (none: not connected).
    std::function<void(const std::optional<std::filesystem::path>& mounted)> settled;
    // The watcher returns when this descriptor becomes readable.
    int stopFd = -1;
};

// Throws std::runtime_error with a one-line message when the mount table cannot be watched.
void watchForBackupDisk(const DiskWatchHooks& hooks);

// The command: each arrival shows a notice and runs `harbory-cli sync --unattended --quiet` as
// a child process (a crash or a leak of one run never ends the watcher). The exit status:
// ended once stopped by a signal.
int runWatch(const WatchCommand& command, std::ostream& out, const StopActionSetter& setStopAction);

} // namespace harbory::cli
