/*
 * Blocks in poll on the mount table and on a stop descriptor, and turns a change that brings the
 * saved disk into one blocking sync. The loop keeps two values between wake-ups, the saved UUID
 * and the last seen mount point, and compares fresh readings with them to tell an arrival from
 * other mount changes. The command around it takes a per-user lock, connects the stop action to
 * the loop through a pipe, and supplies a sync callback that starts this same executable and waits
 * for it.
 */
#include "cli/DiskWatcher.h"

#include "cli/HeadlessCommand.h"
#include "cli/UnattendedRun.h"
#include "core/AutomationSettings.h"
#include "core/DiskArrival.h"
#include "core/DiskSpace.h"
#include "core/SettingsStore.h"
#include "core/SupportFolder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace harbory::cli {

namespace {

namespace fs = std::filesystem;

// Reads the settings file anew at each call. No file, no bookmark and an unreadable file all give
// nullopt, which the loop treats as no disk to look for.
std::optional<std::string> savedDestinationUUID() {
    try {
        const fs::path url = SettingsStore::defaultURL();
        std::error_code error;
        if (!fs::exists(url, error)) {
            return std::nullopt;
        }
        const auto bookmark = SettingsStore(url).load().destinationBookmark;
        return bookmark ? DiskArrival::uuidOf(*bookmark) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool syncWhenConnected() {
    try {
        return AutomationSettingsFile::load(AutomationSettingsFile::defaultURL())
            .syncWhenDiskConnected;
    } catch (const std::exception&) {
        // Settings that cannot be read count as switched off, so no sync starts without a readable
        // yes.
        return false;
    }
}

// Owns one descriptor and closes it once. A negative value from a failed open may be held too, so
// callers check get() before use.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The same program, so the run uses the same rules as the watcher that starts it.
void runUnattendedSyncProcess() {
    // argv points into these strings, so they must outlive the spawn call and not be changed after
    // the loop.
    std::vector<std::string> arguments{"harbory-cli", "sync", "--unattended", "--quiet"};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        // No child exists to record its own outcome here, so the watcher records the failure
        // itself, with both counts zero.
        recordUnattendedOutcome({std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count(),
                                 UnattendedOutcome::Status::failedToStart, 0, 0,
                                 "The sync program could not be started."});
        return;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then resumed. The exit status goes unused because
    // --unattended makes the child record its outcome.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void watchForBackupDisk(const DiskWatchHooks& hooks) {
    // Opened before the first look at the mounts, so a change between that look and the first poll
    // still wakes the loop.
    const FileDescriptor table(::open(hooks.roots.mountInfo.c_str(), O_RDONLY | O_CLOEXEC));
    if (table.get() < 0) {
        throw std::runtime_error("harbory-cli watch: cannot read the mount table " +
                                 hooks.roots.mountInfo.string() + ": " + std::strerror(errno));
    }
    std::optional<std::string> uuid = savedDestinationUUID();
    std::optional<fs::path> mounted =
        uuid ? DiskArrival::mountedAt(*uuid, hooks.roots) : std::nullopt;
    if (hooks.settled) {
        hooks.settled(mounted);
    }
    for (;;) {
        // With a negative stopFd just the first entry is polled; the second keeps its zero
        // revents, so the stop test below stays false.
        pollfd watched[2] = {{table.get(), POLLPRI, 0}, {hooks.stopFd, POLLIN, 0}};
        const int count = ::poll(watched, hooks.stopFd >= 0 ? 2 : 1, -1);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(std::string("harbory-cli watch: ") + std::strerror(errno));
        }
        // Tested before the mount change: a stop requested during a sync waits in the pipe and
        // ends the loop before another sync can start.
        if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
            return;
        }
        if ((watched[0].revents & (POLLPRI | POLLERR)) == 0) {
            continue;
        }
        const auto nowUUID = savedDestinationUUID();
        auto now = nowUUID ? DiskArrival::mountedAt(*nowUUID, hooks.roots) : std::nullopt;
        // A destination chosen anew only sets the starting point; it did not "arrive".
        if (nowUUID == uuid && DiskArrival::arrived(mounted, now) && syncWhenConnected()) {
            hooks.sync(*now);
            // Whatever happened to the mounts during the run is the new starting point.
            now = DiskArrival::mountedAt(*nowUUID, hooks.roots);
        }
        uuid = nowUUID;
        mounted = now;
        if (hooks.settled) {
            hooks.settled(mounted);
        }
    }
}

int runWatch(const WatchCommand& command, std::ostream& out,
             const StopActionSetter& setStopAction) {
    // One watcher per user: the app starts one when the setting is switched on, and the login
    // starts another; the second leaves at once instead of doubling every sync.
    std::optional<FileDescriptor> guard;
    try {
        // Close-on-exec matters here: a sync child that inherited this descriptor would share the
        // lock and could hold it after the watcher ended.
        guard.emplace(
            ::open(SupportFolder::file("watch.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    } catch (const std::exception&) {
        // No support folder: nothing could be synced either; the watcher still waits.
    }
    if (guard && guard->get() >= 0 && ::flock(guard->get(), LOCK_EX | LOCK_NB) != 0) {
        if (command.verbosity == Verbosity::verbose) {
            out << "Another watcher is already waiting for the backup disk.\n";
        }
        return ExitStatus::ended;
    }
    int stop[2] = {-1, -1};
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("harbory-cli watch: ") + std::strerror(errno));
    }
    const FileDescriptor readEnd(stop[0]);
    const FileDescriptor writeEnd(stop[1]);
    if (setStopAction) {
        // Captures the bare descriptor number, not its owner, so the action has to be cleared
        // before writeEnd closes.
        setStopAction([fd = writeEnd.get()] {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
        });
    }
    DiskWatchHooks hooks;
    hooks.stopFd = readEnd.get();
    hooks.sync = [&command, &out](const fs::path& mountPoint) {
        const std::string disk = DiskSpace::displayName(mountPoint);
        if (command.verbosity != Verbosity::quiet) {
            out << "The backup disk " << disk << " was connected; syncing.\n";
            out.flush();
        }
        showNotice(startNotice(disk));
        runUnattendedSyncProcess();
    };
    if (command.verbosity == Verbosity::verbose) {
        out << "Waiting for the backup disk saved by Harbory.\n";
        out.flush();
    }
    try {
        watchForBackupDisk(hooks);
    } catch (...) {
        // Cleared before unwinding closes the pipe; the exception then goes on to the caller,
        // which prints it.
        if (setStopAction) {
            setStopAction(nullptr);
        }
        throw;
    }
    if (setStopAction) {
        setStopAction(nullptr);
    }
    return ExitStatus::ended;
}

} // namespace harbory::cli
