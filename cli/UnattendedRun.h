// What a sync that runs without the user leaves behind: its outcome in the support folder for
// the desktop application, and a desktop notification when it failed or, if the user asked for
// it, when it went well. A missing notifier or notification service never affects the sync.
// Any thread; not concurrently with another process writing the same support folder.
#pragma once

#include "core/UnattendedOutcome.h"

#include <optional>
#include <string>

namespace harbory::cli {

struct DesktopNotice {
    std::string summary;
    std::string body;
    // A failure stays on screen until the user dismisses it.
    bool critical = false;

    friend bool operator==(const DesktopNotice&, const DesktopNotice&) = default;
};

// The notice for the end of an unattended run; none for a success the user did not ask to hear
// about.
std::optional<DesktopNotice> endNotice(const UnattendedOutcome& outcome, bool notifyOnSuccess);

// The notice shown when the backup disk's arrival starts a sync, so nobody unplugs it midway.
DesktopNotice startNotice(const std::string& diskName);

// Shows the notice through `notify-send` (libnotify) on the session's notification service and
// waits for it; every failure is ignored.
void showNotice(const DesktopNotice& notice);

// Saves the outcome to the support folder and shows its notice per the user's automation
// settings. Failures to save are ignored: the run's own exit status still tells the service
// manager.
void recordUnattendedOutcome(const UnattendedOutcome& outcome);

} // namespace harbory::cli
