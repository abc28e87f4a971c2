#include "ui/HarboryApp.h"

#include "ui/AppShell.h"
#include "ui/SingleInstance.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(HarboryPlugin)

namespace harbory::HarboryApp {

namespace {

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool hasDisplay() {
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY") ||
           environmentSet("QT_QPA_PLATFORM");
}

void describeApplication() {
    QGuiApplication::setApplicationName(QStringLiteral("Harbory"));
    QGuiApplication::setApplicationVersion(QStringLiteral(HARBORY_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("harbory"));
    // The installed icon when the desktop's theme has it, else the one built in.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("harbory"), QIcon(QStringLiteral(":/harbory/icons/harbory.svg"))));
}

int run(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("Harbory needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is "
                   "set. Start it from a desktop session, or use harbory-cli in a terminal.\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    describeApplication();
    if (QCoreApplication::arguments().contains(QStringLiteral("--verbose"))) {
        QLoggingCategory::setFilterRules(QStringLiteral("harbory.*.info=true"));
    }
    SingleInstance instance(SingleInstance::defaultFolder());
    if (!instance.claim()) {
        return 0; // the running window was brought to the front
    }
    AppShell shell(application);
    if (!shell.showMainWindow()) {
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &application, [&shell] {
        if (QQuickWindow* window = shell.mainWindow()) {
            window->showNormal();
            window->raise();
            window->requestActivate();
        }
    });
    return QGuiApplication::exec();
}

} // namespace harbory::HarboryApp
