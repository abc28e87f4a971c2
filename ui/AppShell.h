// Everything the running application is made of between start-up and exec(): the desktop
// platform services, the one controller, the screen model, the chooser bridge, the reactions to
// the application's state changes and to quit, and the QML engine that shows the main window.
// The executable builds one; the window tests build the same one so they drive the real startup
// path.
//
// Main thread only; a QApplication must exist for the shell's whole life (the file dialogs are
// widgets when the desktop offers none of its own).
#pragma once

#include "app/DesktopPlatformServices.h"
#include "app/Exporter.h"
#include "ui/AppContext.h"
#include "ui/ChooserBridge.h"
#include "ui/DesktopDialogs.h"
#include "ui/ScreenModel.h"

#include <QQmlApplicationEngine>
#include <memory>

class QGuiApplication;
class QQuickWindow;

namespace harbory {

class AppShell {
public:
    explicit AppShell(QGuiApplication& application);
    ~AppShell();
    AppShell(const AppShell&) = delete;
    AppShell& operator=(const AppShell&) = delete;

    // Loads and shows the main window, which starts the launch check. False when the QML could
    // not be loaded; the application then exits with code 1.
    bool showMainWindow();

    // The main window once shown, else null.
    QQuickWindow* mainWindow() const;

    Exporter& exporter() { return exporter_; }
    ScreenModel& screens() { return screens_; }
    DesktopDialogs& dialogs() { return dialogs_; }

private:
    DesktopPlatformServices services_;
    ChooserBridge chooser_;
    DesktopDialogs dialogs_;
    Exporter exporter_;
    ScreenModel screens_;
    AppContext context_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
};

} // namespace harbory
