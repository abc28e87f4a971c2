/*
 * Turns the automation switches into files and service calls, and keeps the choices in settings_,
 * which save() writes out. Each switch changes the system first and records the choice afterwards,
 * so that a failure can be put in problem_ and shown through the changed signal. The last run's
 * outcome is only read here: refresh() loads it and lastRunSentence() puts it into words. An empty
 * settings or outcome path means there is nowhere to load from or save to, and those steps are
 * skipped.
 */
#include "app/Automation.h"

#include "app/LocaleText.h"
#include "app/SystemUserServices.h"
#include "core/AtomicFile.h"
#include "core/DailyTimer.h"

#include <QLocale>
#include <QTimeZone>

namespace harbory {

namespace fs = std::filesystem;

namespace {

fs::path configHome() {
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; a relative or empty value falls back to ~/.config.
    if (!config.isEmpty() && config.startsWith('/')) {
        return config.toStdString();
    }
    return fs::path(qgetenv("HOME").toStdString()) / ".config";
}

Automation::Paths defaultPaths() {
    Automation::Paths paths;
    try {
        paths.settings = AutomationSettingsFile::defaultURL();
        paths.lastOutcome = UnattendedOutcomeFile::defaultURL();
    } catch (const std::exception&) {
        // No support folder: nothing is remembered and nothing was recorded.
    }
    paths.timerDropIn = DailyTimer::dropInPath();
    paths.autostartEntry = configHome() / "autostart" / "org.harbory.Harbory.watch.desktop";
    return paths;
}

// Writes or removes a file; a sentence when that failed.
std::optional<QString> place(const fs::path& path, const std::optional<QString>& text) {
    // An empty `text` means remove. A file that is already gone is no error, so switching off
    // twice succeeds.
    std::error_code error;
    if (!text) {
        fs::remove(path, error);
        return error ? std::optional(QString::fromStdString(error.message())) : std::nullopt;
    }
    try {
        // The folder may not exist yet, for example before the timer has had its first drop-in.
        fs::create_directories(path.parent_path());
        AtomicFile::write(path, text->toStdString());
    } catch (const std::exception& failure) {
        return QString::fromStdString(failure.what());
    }
    return std::nullopt;
}

} // namespace

Automation::Automation(QObject* parent)
    : Automation(defaultPaths(), std::make_unique<SystemUserServices>(), parent) {}

Automation::Automation(Paths paths, std::unique_ptr<UserServices> services, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), services_(std::move(services)) {
    if (!paths_.settings.empty()) {
        settings_ = AutomationSettingsFile::load(paths_.settings);
    }
    // Without a saved daily time the member keeps its initial 9 * 60, which is 09:00.
    chosenMinute_ = settings_.dailyAtMinute.value_or(chosenMinute_);
    refresh();
}

Automation::~Automation() = default;

QString Automation::dailyTime() const {
    return QString::fromStdString(DailyTimer::clockText(chosenMinute_).value_or("09:00"));
}

QString Automation::lastRunText() const {
    // Worded anew on each read against the current time, so a view still showing "today" after
    // midnight is corrected once changed makes it read again.
    return lastOutcome_ ? lastRunSentence(*lastOutcome_, QDateTime::currentDateTime()) : QString();
}

void Automation::setDaily(bool on, const QString& time) {
    const std::string unit(DailyTimer::unitName);
    problem_.clear();
    if (on) {
        const auto minute = DailyTimer::parseClock(time.trimmed().toStdString());
        // An unreadable time leaves the drop-in, the timer and the saved setting as they were;
        // only the problem changes.
        if (!minute) {
            problem_ = tr("Enter the time as hours and minutes, for example 09:30.");
            emit changed();
            return;
        }
        // Set before anything can fail, so the time just entered is still shown if enabling fails.
        // It also outlives switching off, but only in this object: with no saved time the next one
        // starts at 09:00.
        chosenMinute_ = *minute;
        // The chain stops at its first failure, and its order matters: the drop-in must be on disk
        // before daemon-reload makes systemd read it, and the reload must come before the timer is
        // enabled and started.
        if (auto failed = place(paths_.timerDropIn,
                                QString::fromStdString(DailyTimer::dropInText(*minute)))) {
            problem_ = tr("The daily sync could not be saved: %1").arg(*failed);
        } else if (auto refused = services_->systemctl({QStringLiteral("daemon-reload")})) {
            problem_ = *refused;
        } else if (auto notEnabled =
                       services_->systemctl({QStringLiteral("enable"), QStringLiteral("--now"),
                                             QString::fromStdString(unit)})) {
            problem_ = *notEnabled;
        } else {
            settings_.dailyAtMinute = *minute;
        }
        if (!problem_.isEmpty()) {
            // Nothing half on: without an enabled timer the drop-in only confuses.
            place(paths_.timerDropIn, std::nullopt);
            settings_.dailyAtMinute.reset();
        }
    } else {
        const auto refused = services_->systemctl(
            {QStringLiteral("disable"), QStringLiteral("--now"), QString::fromStdString(unit)});
        place(paths_.timerDropIn, std::nullopt);
        // A timer that cannot be reached cannot run either; the choice is off in any case.
        settings_.dailyAtMinute.reset();
        if (refused) {
            problem_ = *refused;
        }
    }
    // Saved on both paths, also after a failed switch-on, so the file then says off. A failure to
    // save replaces the problem set above, and changed comes last so that views read the final
    // text.
    save();
    emit changed();
}

void Automation::setSyncWhenConnected(bool on) {
    problem_.clear();
    const auto entry =
        on ? std::optional(watcherAutostartEntry(SystemUserServices::commandLineProgram()))
           : std::nullopt;
    // On failure the setting keeps its former value, so the switch goes back to it when changed is
    // emitted.
    if (auto failed = place(paths_.autostartEntry, entry)) {
        problem_ = tr("The setting could not be saved: %1").arg(*failed);
        emit changed();
        return;
    }
    settings_.syncWhenDiskConnected = on;
    // Saved before the watcher starts, because the watcher reads the setting from the file.
    save();
    // The watcher reads the setting at each change of the mounts; starting it now covers this
    // session (a second one finds the first running and leaves).
    if (on) {
        if (auto refused = services_->startWatcher()) {
            // The setting stays on even so: the autostart entry is in place and starts the watcher
            // at the next login.
            problem_ = *refused;
        }
    }
    emit changed();
}

void Automation::setNotifyOnSuccess(bool on) {
    settings_.notifyOnSuccess = on;
    save();
    emit changed();
}

void Automation::refresh() {
    lastOutcome_ =
        paths_.lastOutcome.empty() ? std::nullopt : UnattendedOutcomeFile::load(paths_.lastOutcome);
    emit changed();
}

void Automation::save() {
    if (paths_.settings.empty()) {
        // The choices then last only as long as this object, and no problem is reported.
        return;
    }
    try {
        AutomationSettingsFile::save(paths_.settings, settings_);
    } catch (const std::exception& failure) {
        problem_ = tr("The setting could not be saved: %1").arg(QString::fromUtf8(failure.what()));
    }
}

QString Automation::lastRunSentence(const UnattendedOutcome& outcome, const QDateTime& now) {
    // Both times must be in one zone, since the days are counted between calendar dates and not in
    // spans of 24 hours: a run that finished at 23:50 is "yesterday" at 00:10. A finish time on a
    // later date than now gives a negative count and is shown with its date.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(outcome.finishedAt, now.timeZone());
    const QLocale locale;
    const QString clock = LocaleText::shortTime(at.time(), locale);
    const qint64 days = at.date().daysTo(now.date());
    const QString when = days == 0   ? tr("today %1").arg(clock)
                         : days == 1 ? tr("yesterday %1").arg(clock)
                                     : tr("%1 %2", "a day and a time of day")
                                           .arg(LocaleText::monthDay(at.date(), locale), clock);
    const QString newPhotos =
        LocaleText::counted(outcome.newCount, QT_TRANSLATE_N_NOOP("Harbory", "%Ln new photo"),
                            QT_TRANSLATE_N_NOOP("Harbory", "%Ln new photos"));
    QString result;
    switch (outcome.status) {
    case UnattendedOutcome::Status::ended:
        result = newPhotos;
        // Failures are named only when there are some: 14 new and 2 failed give "14 new photos, 2
        // failed", 14 and 0 just "14 new photos".
        if (outcome.failed > 0) {
            result = tr("%1, %2", "new photos, failed")
                         .arg(newPhotos,
                              LocaleText::counted(outcome.failed,
                                                  QT_TRANSLATE_N_NOOP("Harbory", "%Ln failed"),
                                                  QT_TRANSLATE_N_NOOP("Harbory", "%Ln failed")));
        }
        break;
    // The run's own message is the command line's English text.
    case UnattendedOutcome::Status::failedToStart:
        result = tr("did not start: %1").arg(QString::fromStdString(outcome.message));
        break;
    case UnattendedOutcome::Status::interrupted:
    case UnattendedOutcome::Status::stopped:
        // Both values go into one arg() call, which replaces the markers in a single pass; with
        // chained calls a "%2" inside the first value would be taken for a marker. The final
        // sentence does the same, as its result can contain the run's message.
        result = tr("%1, then: %2").arg(newPhotos, QString::fromStdString(outcome.message));
        break;
    }
    return tr("Last automatic sync: %1, %2").arg(when, result);
}

QString Automation::watcherAutostartEntry(const QString& program) {
    // The program is quoted so that a path with spaces stays one word of the command.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Harbory backup disk watcher\n"
                          "Comment=Syncs the photo library when the backup disk is connected\n"
                          "Exec=\"%1\" watch --quiet\n"
                          "Icon=harbory\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(program);
}

} // namespace harbory
