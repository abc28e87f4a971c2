// What every QML file reaches as the singleton `AppContext`: the one controller, the screen
// model and the chooser bridge. The application (or a test) fills it before loading QML; the
// QML engine never owns it.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace harbory {

class Exporter;
class ScreenModel;
class ChooserBridge;
class Automation;

class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* exporter READ exporter CONSTANT)
    Q_PROPERTY(QObject* screens READ screens CONSTANT)
    Q_PROPERTY(QObject* chooser READ chooser CONSTANT)
    // The Settings rows for syncs that run on their own and the last one's outcome.
    Q_PROPERTY(QObject* automation READ automation CONSTANT)
    // False in tests that show pinned screens: the window then does not run the launch check.
    Q_PROPERTY(bool runsLaunchCheck READ runsLaunchCheck CONSTANT)

public:
    AppContext(Exporter* exporter, ScreenModel* screens, ChooserBridge* chooser,
               bool runsLaunchCheck, QObject* parent = nullptr);
    ~AppContext() override;

    static AppContext* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    QObject* exporter() const;
    QObject* screens() const;
    QObject* chooser() const;
    QObject* automation() const;
    bool runsLaunchCheck() const { return runsLaunchCheck_; }

private:
    QPointer<Exporter> exporter_;
    QPointer<ScreenModel> screens_;
    QPointer<ChooserBridge> chooser_;
    Automation* automation_;
    bool runsLaunchCheck_;
};

} // namespace harbory
