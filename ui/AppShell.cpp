/*
 * Connects the application's state changes and its quit signal to the controller, then loads the
 * QML window on top of them. The members are built in declaration order and the engine last, so
 * everything its bindings read exists before it. State changes pass through AppPhase, which picks
 * the action; the lambda only carries it out.
 */
#include "ui/AppShell.h"

#include "core/Ledger.h"
#include "ui/AppPhase.h"
#include "ui/SymbolImageProvider.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace harbory {

namespace {

void saveLedgerAtQuit() {
    Ledger::shared().checkpoint();
    Ledger::shared().close();
    // There may be no current controller at quit, hence the null test.
    if (Exporter* exporter = Exporter::current(); exporter && exporter->run().isSyncing()) {
        exporter->run().checkpointBeforeExit();
    }
}

} // namespace

AppShell::AppShell(QGuiApplication& application)
    : chooser_(services_), dialogs_(chooser_), exporter_(services_), screens_(&exporter_),
      context_(&exporter_, &screens_, &chooser_, true),
      engine_(std::make_unique<QQmlApplicationEngine>()) {
    // exporter_ is the context object, so the connection ends when it is destroyed.
    QObject::connect(
        &application, &QGuiApplication::applicationStateChanged, &exporter_,
        [this](Qt::ApplicationState state) {
            switch (AppPhase::onStateChange(state, exporter_.library().didCompleteLaunchCheck())) {
            case AppPhase::Action::checkpointLedger:
                exporter_.run().checkpointLedger();
                break;
            case AppPhase::Action::refreshAuthStatus:
                exporter_.library().refreshAuthStatus();
                break;
            case AppPhase::Action::none:
                break;
            }
        });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &exporter_, &saveLedgerAtQuit);
    // The engine takes ownership of the provider. It is registered before showMainWindow loads QML
    // that may ask for its images.
    engine_->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
}

AppShell::~AppShell() {
    // Scene-graph resources of the closed windows go with deleteLater; run it while the
    // controller and the screen model the bindings read still exist.
    engine_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool AppShell::showMainWindow() {
    engine_->load(QUrl(QStringLiteral("qrc:/Harbory/qml/Main.qml")));
    // A failed load leaves no root object, which mainWindow reports as null.
    return mainWindow() != nullptr;
}

QQuickWindow* AppShell::mainWindow() const {
    const QList<QObject*> roots = engine_->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

} // namespace harbory
