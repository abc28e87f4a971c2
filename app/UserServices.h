// The user's session services that the automation settings switch: the systemd user manager
// (for the daily timer) and the background disk watcher. Behind an interface so tests script
// the answers instead of reaching the machine's service manager. Main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace harbory {

class UserServices {
public:
    virtual ~UserServices() = default;

    // Runs `systemctl --user` with the arguments and waits for it. None when it succeeded,
    // otherwise a sentence for the user (no user service manager, the command failed…).
    virtual std::optional<QString> systemctl(const QStringList& arguments) = 0;

    // Starts the disk watcher now (it is also started at each login by its autostart entry).
    // None when it started; otherwise a sentence for the user.
    virtual std::optional<QString> startWatcher() = 0;
};

} // namespace harbory
