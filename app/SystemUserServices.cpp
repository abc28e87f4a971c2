/*
 * Runs outside programs for the user's session and turns failures into translated sentences, with
 * nullopt meaning success. systemctl waits for its process and judges the exit and output, while
 * startWatcher only launches the program that commandLineProgram picks.
 */
#include "app/SystemUserServices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace harbory {

std::optional<QString> SystemUserServices::systemctl(const QStringList& arguments) {
    QProcess process;
    // systemctl writes its errors to stderr; merging lets readAll below pick them up.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    if (!process.waitForStarted(5000)) {
        return QCoreApplication::translate(
            "Automation", "The daily sync needs systemd, which is not available here.");
    }
    if (!process.waitForFinished(20000)) {
        // The short wait lets the killed process end before QProcess is destroyed. With the limits
        // above, a call blocks for at most about 5 + 20 + 1 seconds.
        process.kill();
        process.waitForFinished(1000);
        return QCoreApplication::translate("Automation",
                                           "The system's service manager did not answer.");
    }
    // exitCode means something only after a normal exit, so a crash counts as failure.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        return std::nullopt;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // A session without a user manager (a container, a login without systemd) answers this way.
    if (output.contains(QStringLiteral("Failed to connect to bus")) ||
        output.contains(QStringLiteral("No medium found")) ||
        output.contains(QStringLiteral("not been booted with systemd"))) {
        return QCoreApplication::translate(
            "Automation", "The daily sync needs the systemd user session, which is not running "
                          "here.");
    }
    // Only the first output line is shown: "A\nB" gives "A".
    return QCoreApplication::translate("Automation", "The daily sync could not be switched: %1")
        .arg(output.section(QLatin1Char('\n'), 0, 0));
}

std::optional<QString> SystemUserServices::startWatcher() {
    // A detached process outlives this one, and the result tells only whether it launched.
    if (!QProcess::startDetached(commandLineProgram(),
                                 {QStringLiteral("watch"), QStringLiteral("--quiet")})) {
        return QCoreApplication::translate("Automation",
                                           "The backup disk watcher could not be started.");
    }
    return std::nullopt;
}

QString SystemUserServices::commandLineProgram() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/harbory-cli");
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
    // Not checked here; if PATH has no such program, the launch itself fails.
    return QStringLiteral("harbory-cli");
}

} // namespace harbory
