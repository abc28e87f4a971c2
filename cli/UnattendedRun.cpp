/*
 * Reports how an unattended sync ended. recordUnattendedOutcome reads the user's setting, saves
 * the outcome, lets endNotice choose a text or none, and passes the result to showNotice, which
 * runs notify-send as a child process and waits for it. Saving comes before the notice, and a
 * failure to save doesn't hold the notice back.
 */
#include "cli/UnattendedRun.h"

#include "core/AutomationSettings.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace harbory::cli {

namespace {

std::string photosText(long long count) {
    return std::to_string(count) + (count == 1 ? " new photo or video" : " new photos and videos");
}

} // namespace

// Only a run that ended with no failed items can be silent; the setting has no say over the other
// outcomes.
std::optional<DesktopNotice> endNotice(const UnattendedOutcome& outcome, bool notifyOnSuccess) {
    using Status = UnattendedOutcome::Status;
    switch (outcome.status) {
    case Status::ended:
        // Failures are tested before the setting, so a run with 3 copied and 1 failed is announced
        // as critical even when success notices are off.
        if (outcome.failed > 0) {
            return DesktopNotice{"Harbory: sync finished with failures",
                                 photosText(outcome.newCount) + " copied, " +
                                     std::to_string(outcome.failed) +
                                     " could not be copied. Open Harbory to see which.",
                                 true};
        }
        if (!notifyOnSuccess) {
            return std::nullopt;
        }
        return DesktopNotice{"Harbory: sync complete",
                             outcome.newCount == 0 ? "Everything was already in the archive."
                                                   : photosText(outcome.newCount) + " copied.",
                             false};
    case Status::failedToStart:
        return DesktopNotice{"Harbory: the sync could not start", outcome.message, true};
    case Status::interrupted:
        return DesktopNotice{"Harbory: the sync was interrupted", outcome.message, true};
    case Status::stopped:
        return DesktopNotice{"Harbory: the sync was stopped", outcome.message, true};
    }
    return std::nullopt;
}

DesktopNotice startNotice(const std::string& diskName) {
    return {"Harbory: syncing to " + diskName,
            "The backup disk was connected. Keep it connected until the sync is complete.", false};
}

void showNotice(const DesktopNotice& notice) {
    // The bare "--" ends the options, so a summary that starts with a dash is still read as text.
    // No shell is involved, so quotes and spaces in the text need no escaping.
    std::vector<std::string> arguments{"notify-send",
                                       "--app-name=Harbory",
                                       "--icon=harbory",
                                       notice.critical ? "--urgency=critical" : "--urgency=normal",
                                       "--",
                                       notice.summary,
                                       notice.body};
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, so that vector must stay unchanged and alive
    // until the spawn call returns.
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets /dev/null for its standard streams, so nothing it prints mixes with the
    // sync's own output.
    for (int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A signal can interrupt the wait, so it is repeated until the child is reaped; otherwise
        // a zombie process could remain.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void recordUnattendedOutcome(const UnattendedOutcome& outcome) {
    // Stays false if loading the settings throws: a success is then silent, while failures are
    // still shown.
    bool notifyOnSuccess = false;
    try {
        notifyOnSuccess =
            AutomationSettingsFile::load(AutomationSettingsFile::defaultURL()).notifyOnSuccess;
        UnattendedOutcomeFile::save(UnattendedOutcomeFile::defaultURL(), outcome);
    } catch (const std::exception&) {
        // No support folder: the notice below is all the user gets.
    }
    if (const auto notice = endNotice(outcome, notifyOnSuccess)) {
        showNotice(*notice);
    }
}

} // namespace harbory::cli
