// What the QML screens read: every presenter's answer for the controller's current values, as
// maps QML binds to. It follows the controller's change signals and recomputes lazily on the
// next read. Each screen is announced only by the parts of the controller it shows: the progress
// of the run and of its activity announces only the sync screen (syncChanged), and the activity
// lists are refilled only when the activity's items, its filter or its search changed; the
// onboarding follows the library and the destination, the completion the run's end and the library,
// the settings the destination, the policy, the ledger's failures and whether a sync runs, the
// failures list the ledger's failures. So a scan's progress reads none of these again. Tests may
// pin the values (setFacts) to show a screen in any state.
//
// Main thread only.
#pragma once

#include "ui/ActivityListModel.h"
#include "ui/ScreenFacts.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace harbory {

class Exporter;

class ScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the screen model.")
    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    Q_PROPERTY(QVariantMap onboarding READ onboarding NOTIFY onboardingChanged)
    Q_PROPERTY(QVariantMap ready READ ready NOTIFY changed)
    Q_PROPERTY(QVariantMap sync READ sync NOTIFY syncChanged)
    Q_PROPERTY(QVariantMap completion READ completion NOTIFY completionChanged)
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(QVariantMap failures READ failures NOTIFY failuresChanged)
    Q_PROPERTY(QVariantMap archiveCheck READ archiveCheck NOTIFY changed)
    // Whether a sync runs: closing the window then asks first.
    Q_PROPERTY(bool syncRunning READ syncRunning NOTIFY changed)
    Q_PROPERTY(QString resetWarning READ resetWarning NOTIFY settingsChanged)
    Q_PROPERTY(QString resourcePolicy READ resourcePolicy NOTIFY settingsChanged)
    Q_PROPERTY(QString activityFilter READ activityFilter NOTIFY changed)
    Q_PROPERTY(QString activitySearch READ activitySearch NOTIFY changed)
    // The recent activity and the detailed log's filtered items, as list models.
    Q_PROPERTY(QObject* recentRows READ recentRows CONSTANT)
    Q_PROPERTY(QObject* filteredRows READ filteredRows CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString platformText READ platformText CONSTANT)
    Q_PROPERTY(QString aboutDescription READ aboutDescription NOTIFY changed)

public:
    explicit ScreenModel(Exporter* exporter, QObject* parent = nullptr);

    // Pins the values shown, or with none follows the controller again.
    void setFacts(std::optional<ScreenFacts> facts);

    QString screen() const;
    QVariantMap onboarding() const;
    QVariantMap ready() const;
    QVariantMap sync() const;
    QVariantMap completion() const;
    QVariantMap settings() const;
    QVariantMap failures() const;
    QVariantMap archiveCheck() const;
    bool syncRunning() const;
    QString resetWarning() const;
    QString resourcePolicy() const;
    QString activityFilter() const;
    QString activitySearch() const;
    QObject* recentRows() { return &recentRows_; }
    QObject* filteredRows() { return &filteredRows_; }
    QString versionText() const;
    QString platformText() const;
    QString aboutDescription() const;

signals:
    // Anything but the run's progress changed (the properties without a signal of their own
    // follow it).
    void changed();
    void onboardingChanged();
    void completionChanged();
    void settingsChanged();
    void failuresChanged();
    // The sync screen's values changed: with every change, and with the run's progress.
    void syncChanged();

private:
    const ScreenFacts& facts() const;
    void invalidate();
    // Drops the values read and announces one screen.
    void announce(void (ScreenModel::*signal)());
    void invalidateProgress();
    void refreshLists();

    QPointer<Exporter> exporter_;
    std::optional<ScreenFacts> pinned_;
    mutable std::optional<ScreenFacts> cached_;
    ActivityListModel recentRows_;
    ActivityListModel filteredRows_;
};

} // namespace harbory
