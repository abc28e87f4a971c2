// The real session services: `systemctl --user` and `harbory-cli watch`, run with QProcess.
// Main thread; systemctl calls block for at most a few seconds.
#pragma once

#include "app/UserServices.h"

namespace harbory {

class SystemUserServices : public UserServices {
public:
    std::optional<QString> systemctl(const QStringList& arguments) override;
    std::optional<QString> startWatcher() override;

    // harbory-cli beside the running program when it is there, else the one on PATH.
    static QString commandLineProgram();
};

} // namespace harbory
