// The Settings rows for syncs that run on their own, and the ready screen's line about the last
// one. "Sync every day at …" writes a drop-in for the installed user timer with the chosen time
// and enables or disables it through systemctl; "Sync when the backup disk is connected" writes
// or removes the disk watcher's autostart entry and starts the watcher. The choices live in the
// automation file the command line reads. Main thread.
#pragma once

#include "app/UserServices.h"
#include "core/AutomationSettings.h"
#include "core/UnattendedOutcome.h"

#include <QDateTime>
#include <QObject>
#include <filesystem>
#include <memory>

namespace harbory {

class Automation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dailyEnabled READ dailyEnabled NOTIFY changed)
    // "HH:MM"; the last time chosen, 09:00 before any.
    Q_PROPERTY(QString dailyTime READ dailyTime NOTIFY changed)
    Q_PROPERTY(bool syncWhenConnected READ syncWhenConnected NOTIFY changed)
    Q_PROPERTY(bool notifyOnSuccess READ notifyOnSuccess NOTIFY changed)
    // Why the last switch did not take effect; empty when it did.
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    // "Last automatic sync: today 09:12, 14 new photos"; empty before the first one.
    Q_PROPERTY(QString lastRunText READ lastRunText NOTIFY changed)

public:
    struct Paths {
        std::filesystem::path settings;
        std::filesystem::path timerDropIn;
        std::filesystem::path autostartEntry;
        std::filesystem::path lastOutcome;
    };

    // The user's real files and services.
    explicit Automation(QObject* parent = nullptr);
    Automation(Paths paths, std::unique_ptr<UserServices> services, QObject* parent = nullptr);
    ~Automation() override;

    bool dailyEnabled() const { return settings_.dailyAtMinute.has_value(); }
    QString dailyTime() const;
    bool syncWhenConnected() const { return settings_.syncWhenDiskConnected; }
    bool notifyOnSuccess() const { return settings_.notifyOnSuccess; }
    QString problem() const { return problem_; }
    QString lastRunText() const;

    // On with a valid "HH:MM" time: drop-in written, timer enabled. Off: drop-in removed, timer
    // disabled. The setting is kept only when systemctl agreed.
    Q_INVOKABLE void setDaily(bool on, const QString& time);
    Q_INVOKABLE void setSyncWhenConnected(bool on);
    Q_INVOKABLE void setNotifyOnSuccess(bool on);
    // Reads the last outcome again (the ready screen asks when it is shown).
    Q_INVOKABLE void refresh();

    // The sentence for an outcome, with "today"/"yesterday" relative to `now` in local time.
    static QString lastRunSentence(const UnattendedOutcome& outcome, const QDateTime& now);
    // The autostart entry that starts `program watch` at login.
    static QString watcherAutostartEntry(const QString& program);

signals:
    void changed();

private:
    void save();

    Paths paths_;
    std::unique_ptr<UserServices> services_;
    AutomationSettings settings_;
    int chosenMinute_ = 9 * 60;
    QString problem_;
    std::optional<UnattendedOutcome> lastOutcome_;
};

} // namespace harbory
