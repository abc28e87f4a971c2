#include "ui/HarboryApp.h"

#include "app/DesktopPlatformServices.h"
#include "app/Exporter.h"
#include "core/Ledger.h"
#include "ui/AppContext.h"
#include "ui/AppPhase.h"
#include "ui/ChooserBridge.h"
#include "ui/ScreenModel.h"
#include "ui/SymbolImageProvider.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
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

void saveLedgerAtQuit() {
    Ledger::shared().checkpoint();
    Ledger::shared().close();
    if (Exporter* exporter = Exporter::current(); exporter && exporter->isSyncing()) {
        exporter->checkpointBeforeExit();
    }
}

} // namespace

bool hasDisplay() {
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY") ||
           environmentSet("QT_QPA_PLATFORM");
}

int run(int argc, char** argv) {
    if (!hasDisplay()) {
        std::fputs("Harbory needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is "
                   "set. Start it from a desktop session, or use harbory-cli in a terminal.\n",
                   stderr);
        return 1;
    }
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Harbory"));
    QGuiApplication::setApplicationVersion(QStringLiteral(HARBORY_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("harbory"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("harbory")));

    DesktopPlatformServices services;
    ChooserBridge chooser(services);
    Exporter exporter(services);
    ScreenModel screens(&exporter);
    AppContext context(&exporter, &screens, &chooser, true);

    const bool designPreview = qEnvironmentVariable("XCODE_RUNNING_FOR_PREVIEWS") == "1";
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &exporter,
                     [&exporter, designPreview](Qt::ApplicationState state) {
                         switch (AppPhase::onStateChange(state, exporter.didCompleteLaunchCheck(),
                                                         designPreview)) {
                         case AppPhase::Action::checkpointLedger:
                             exporter.checkpointLedger();
                             break;
                         case AppPhase::Action::refreshAuthStatus:
                             exporter.refreshAuthStatus();
                             break;
                         case AppPhase::Action::none:
                             break;
                         }
                     });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &saveLedgerAtQuit);

    QQmlApplicationEngine engine;
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Harbory/qml/Main.qml")));
    return QGuiApplication::exec();
}

} // namespace harbory::HarboryApp
