/*
 * Takes the application from its command line to its exit status. Requests that need no window are
 * answered first, then the display is checked, and only then is QApplication created. A self-test
 * loads the window and quits; a normal start first claims the single instance, and a second start
 * leaves after the claim fails. The shell, the instance and the translations are locals of run(),
 * so they live until the event loop ends.
 */
#include "ui/HarboryApp.h"

#include "ui/AppShell.h"
#include "ui/SingleInstance.h"
#include "ui/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <cstdlib>

// A statically linked plugin has to be referenced somewhere, or the linker may leave it out and
// its QML types would not be found.
Q_IMPORT_QML_PLUGIN(HarboryPlugin)

namespace harbory::HarboryApp {

namespace {

// A variable set to an empty value counts as not set.
bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// What the command line asks for before any window: help, the version, or a start that quits as
// soon as the window has loaded (the installation checks use it). Qt's own options
// (-platform, -style ...) are left to QApplication.
struct StartRequest {
    // readCommandLine() fills these fields by position, so their order must match its return
    // statement; swapping two flags would still compile.
    bool help = false;
    bool version = false;
    bool selfTest = false;
    bool verbose = false;
    QString helpText;
};

StartRequest readCommandLine(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Copy your whole photo library into a date-organized folder you own."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    // No -v: harbory-cli's -v is --verbose.
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption selfTest(
        QStringLiteral("self-test"),
        QStringLiteral("Open the window and quit at once: exit status 0 when it loaded."));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Print what the application does on the terminal, not only warnings."));
    parser.addOptions({help, version, selfTest, verbose});
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // parse() only records what it finds, whereas process() would end the program at an unknown
    // option such as Qt's own. The list includes the program name, which the parser expects as its
    // first entry.
    parser.parse(arguments);
    return {
        parser.isSet(help), parser.isSet(version), parser.isSet(selfTest), parser.isSet(verbose),
        parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("harbory")) +
            QStringLiteral("\nExit status: 0 closed (or the running window "
                           "was brought to the front), 1 could not start.\n")};
}

} // namespace

// QT_QPA_PLATFORM counts as well, because a platform such as "offscreen" needs no display server.
bool hasDisplay() {
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY") ||
           environmentSet("QT_QPA_PLATFORM");
}

// Called once QApplication exists, since looking up a themed icon depends on the running
// application.
void describeApplication() {
    QGuiApplication::setApplicationName(QStringLiteral("Harbory"));
    QGuiApplication::setApplicationVersion(QStringLiteral(HARBORY_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("harbory"));
    // The installed icon when the desktop's theme has it, else the one built in.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("harbory"), QIcon(QStringLiteral(":/harbory/icons/harbory.svg"))));
}

int run(int argc, char** argv) {
    const StartRequest request = readCommandLine(argc, argv);
    if (request.help) {
        std::fputs(request.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (request.version) {
        std::fputs("harbory " HARBORY_VERSION "\n", stdout);
        return 0;
    }
    // Checked before QApplication is built, because Qt aborts the process when it cannot connect
    // to a display; this way the user gets a readable message and status 1.
    if (!hasDisplay()) {
        std::fputs("Harbory needs a graphical desktop: neither DISPLAY nor WAYLAND_DISPLAY is "
                   "set. Start it from a desktop session, or use harbory-cli in a terminal.\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    describeApplication();
    // Declared before either shell, so it is in place when the window loads and is destroyed after
    // it.
    const Translations translations(QLocale::system());
    if (request.verbose) {
        // Turns on info messages for the categories whose names begin with "harbory."; other
        // categories keep their settings.
        QLoggingCategory::setFilterRules(QStringLiteral("harbory.*.info=true"));
    }
    if (request.selfTest) {
        // No single-instance claim: a running window must not make the check pass.
        AppShell shell(application);
        return shell.showMainWindow() ? 0 : 1;
    }
    SingleInstance instance(SingleInstance::defaultFolder());
    if (!instance.claim()) {
        return 0; // the running window was brought to the front
    }
    AppShell shell(application);
    if (!shell.showMainWindow()) {
        return 1;
    }
    // A later start that fails its claim leads here: the window is restored if minimized, raised
    // and given the focus. Nothing happens when there is no main window.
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
