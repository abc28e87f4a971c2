// The application under a real X server: a private Xvfb, the xcb platform plugin, the real
// application shell and main window, and clicks that travel through the X server like a
// person's mouse. Skips (does not fail) when no X server can be started.
#include "core/AppSettings.h"
#include "core/FolderBookmark.h"
#include "core/SettingsStore.h"
#include "core/SupportFolder.h"
#include "core/tests/TestSupport.h"
#include "engine/tests/CatalogTestSupport.h"
#include "ui/AppShell.h"
#include "ui/HarboryApp.h"
#include "ui/tests/QuickItemSearch.h"
#include "ui/tests/XTestPointer.h"
#include "ui/tests/XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace harbory {
namespace {

test::XvfbServer* server = nullptr;
QGuiApplication* application = nullptr;

QStringList& qmlWarnings() {
    static QStringList list;
    return list;
}

// Only the screens' own warnings fail the test; the X platform's chatter says nothing about them.
void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool fromQml = (context.file && QString::fromUtf8(context.file).startsWith("qrc:")) ||
                         message.contains(QLatin1String("qrc:/"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml) {
        qmlWarnings().append(message);
    }
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!application) {
            GTEST_SKIP() << "No X server for the window test: " << server->error();
        }
        qmlWarnings().clear();
    }

    QQuickItem* item(const char* name) {
        return window ? test::findItem(window->contentItem(), QString::fromLatin1(name)) : nullptr;
    }

    QString text(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString()
                     : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }

    bool shownAndEnabled(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->isEnabled();
    }

    // Moves the X pointer onto the middle of the item, lets the window see it arrive, then
    // presses and releases the button there.
    void click(test::XTestPointer& pointer, const char* name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name;
        const QPointF inScene =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        const QPoint onScreen = window->mapToGlobal(inScene.toPoint());
        pointer.moveTo(onScreen.x(), onScreen.y());
        QTest::qWait(50);
        pointer.clickLeft();
        QTest::qWait(50);
    }

    // A catalog of `count` photos of `bytesEach` bytes, one a day from 2021-03-01; the expected
    // archive paths and bytes go to `expected` when given.
    static void writeCatalog(test::CatalogFolder& catalog, int count, std::size_t bytesEach,
                             std::map<std::string, std::string>* expected = nullptr) {
        nlohmann::json assets = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const std::string name = "IMG_" + std::to_string(100 + i) + ".JPG";
            const std::string bytes = test::patternBytes(bytesEach + static_cast<std::size_t>(i));
            // 2021-03-01 00:00:00 UTC, one day apart.
            const double created = 1614556800.0 + 86400.0 * i;
            assets.push_back({{"id", "asset-" + std::to_string(i)},
                              {"creationDate", created},
                              {"modificationDate", created},
                              {"mediaType", 1},
                              {"resources", {catalog.resource(1, name, bytes)}}});
            if (expected) {
                (*expected)["2021/2021-03/2021-03-0" + std::to_string(1 + i) + "/2021030" +
                            std::to_string(1 + i) + "_000000_" + name] = bytes;
            }
        }
        catalog.writeCatalog({{"name", "Family photos"},
                              {"authorization", 3},
                              {"authorizationAfterRequest", 3},
                              {"assets", assets}});
    }

    // Remembers a library and a destination as an earlier session would have.
    static void remember(const std::filesystem::path& library,
                         const std::filesystem::path& destination) {
        AppSettings saved;
        saved.libraryBookmark = FolderBookmark::create(library);
        saved.destinationBookmark = FolderBookmark::create(destination);
        ASSERT_TRUE(saved.libraryBookmark && saved.destinationBookmark);
        SettingsStore(SupportFolder::file("settings.json")).save(saved);
    }

    // Shows the main window and waits until the launch check is over.
    void open(AppShell& shell) {
        ASSERT_TRUE(shell.showMainWindow());
        window = shell.mainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return shell.exporter().library().didCompleteLaunchCheck() &&
                       !shell.exporter().scan().isScanning();
            },
            20000));
    }

    // The window as the X server shows it, next to the offscreen screenshots.
    void screenshot(const QString& name) {
        QDir().mkpath(QStringLiteral(HARBORY_SCREENSHOT_DIR));
        window->grabWindow().save(QStringLiteral(HARBORY_SCREENSHOT_DIR "/x11-%1.png").arg(name));
    }

    void expectNoQmlWarnings() {
        EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
    }

    QQuickWindow* window = nullptr;
};

// A catalog library of six photos and a destination that already holds one unrelated file, both
// remembered from an earlier session: the window restores them, asks to confirm the non-empty
// folder, syncs through its main button and shows the completion screen.
TEST_F(WindowTest, SyncsACatalogLibraryThroughRealClicks) {
    test::CatalogFolder catalog;
    std::map<std::string, std::string> expected;
    writeCatalog(catalog, 6, 4000, &expected);
    test::TempDir disk;
    const std::filesystem::path destination = disk.path() / "Archive";
    std::filesystem::create_directories(destination);
    test::writeFile(destination / "notes.txt", "already here");

    remember(catalog.catalogPath(), destination);

    test::XTestPointer pointer(server->display());
    ASSERT_TRUE(pointer.usable()) << "the X server " << server->display() << " has no XTEST";

    AppShell shell(*application);
    ASSERT_TRUE(shell.showMainWindow());
    window = shell.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    Exporter& exporter = shell.exporter();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The library opens off the UI thread: its name arrives after the screen.
            return shell.screens().screen() == "ready" && !exporter.scan().isScanning() &&
                   shownAndEnabled("confirmButton") && text("sourceTitle") == "Family photos";
        },
        20000))
        << shell.screens().screen().toStdString() << " " << exporter.status();
    EXPECT_EQ(text("sourceTitle"), "Family photos");
    EXPECT_EQ(text("destinationTitle"), exporter.destination().destinationNameText());
    EXPECT_FALSE(item("mainButton")->isVisible());

    click(pointer, "confirmButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAndEnabled("mainButton"); }, 10000))
        << exporter.status();
    EXPECT_TRUE(std::filesystem::exists(destination / ".harbory-ledger.sqlite"));
    EXPECT_EQ(text("mainButton"), "Sync from Family photos");

    click(pointer, "mainButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.screens().screen() == "complete"; }, 30000))
        << shell.screens().screen().toStdString() << " " << exporter.status();
    QTest::qWait(50);
    EXPECT_EQ(text("completeTitle"), "Sync complete");
    EXPECT_EQ(text("completeSubtitle"), "Your photos are now in your archive, organized by date:");
    EXPECT_EQ(text("completeDestination"), exporter.destination().destinationNameText());
    const char* statNames[] = {"completionStat0", "completionStat1", "completionStat2"};
    const char* values[] = {"6", nullptr, "0"};
    const char* labels[] = {"Copied", "On disk", "Didn't copy"};
    for (int i = 0; i < 3; ++i) {
        QQuickItem* stat = item(statNames[i]);
        ASSERT_NE(stat, nullptr) << statNames[i];
        if (values[i]) {
            EXPECT_EQ(stat->property("value").toString(), values[i]) << statNames[i];
        }
        EXPECT_EQ(stat->property("label").toString(), labels[i]) << statNames[i];
        EXPECT_FALSE(stat->property("warning").toBool()) << statNames[i];
    }
    EXPECT_FALSE(item("retryButton")->isVisible());
    EXPECT_FALSE(item("failureBar")->isVisible());
    EXPECT_TRUE(shownAndEnabled("openArchiveButton"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();

    // Every photo under its dated name with its own bytes, the unrelated file untouched.
    for (const auto& [relative, bytes] : expected) {
        const std::filesystem::path file = destination / relative;
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << relative;
        EXPECT_EQ(test::readFile(file), bytes) << relative;
    }
    EXPECT_EQ(test::readFile(destination / "notes.txt"), "already here");
}

// A returning user whose photo folder is gone lands on the main screen with the folder named and
// its two actions; once the folder is back, a click on Try again reads it.
TEST_F(WindowTest, AMissingPhotoFolderOffersItsActions) {
    test::TempDir disk;
    const std::filesystem::path pictures = disk.path() / "Pictures";
    const std::filesystem::path destination = disk.path() / "Archive";
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(destination);
    remember(pictures, destination);
    std::filesystem::remove_all(pictures);

    test::XTestPointer pointer(server->display());
    ASSERT_TRUE(pointer.usable());
    AppShell shell(*application);
    open(shell);
    Exporter& exporter = shell.exporter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAndEnabled("libraryTryAgain"); }, 20000))
        << shell.screens().screen().toStdString();
    EXPECT_EQ(shell.screens().screen(), "ready");
    EXPECT_EQ(text("libraryProblemText").toStdString(),
              "Can't find your photo folder at " + pictures.string() + ".");
    EXPECT_TRUE(shownAndEnabled("libraryChooseAnother"));
    EXPECT_EQ(text("libraryChooseAnother"), QString::fromUtf8("Choose another…"));
    EXPECT_EQ(text("libraryTryAgain"), "Try again");
    screenshot(QStringLiteral("library-missing"));

    std::filesystem::create_directories(pictures);
    test::writeFile(pictures / "IMG_1.JPG", test::patternBytes(3000));
    click(pointer, "libraryTryAgain");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !exporter.library().libraryProblem().has_value(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("libraryProblemBox")->isVisible(); }, 5000));
    EXPECT_EQ(shell.screens().screen(), "ready");
    expectNoQmlWarnings();
}

// A destination whose disk is not connected at launch says so in its sentence, and the sentence
// goes by itself once the disk is back.
TEST_F(WindowTest, ADisconnectedDestinationSaysSoAtLaunch) {
    test::CatalogFolder catalog;
    writeCatalog(catalog, 2, 3000);
    test::TempDir disk;
    const std::filesystem::path destination = disk.path() / "Backup";
    std::filesystem::create_directories(destination);
    remember(catalog.catalogPath(), destination);
    std::filesystem::remove_all(destination);

    AppShell shell(*application);
    open(shell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("destinationProblem")->isVisible(); }, 20000))
        << shell.screens().screen().toStdString();
    EXPECT_EQ(shell.screens().screen(), "ready");
    EXPECT_EQ(text("destinationProblem"),
              QString::fromUtf8("Can't reach Backup — reconnect the disk or choose another."));
    EXPECT_FALSE(item("mainButton")->isVisible() && item("mainButton")->isEnabled());
    screenshot(QStringLiteral("destination-disconnected"));

    std::filesystem::create_directories(destination);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item("destinationProblem")->isVisible(); }, 20000));
    expectNoQmlWarnings();
}

// Closing the window during a sync asks first; Keep syncing, clicked, leaves the window and the
// sync as they were. The sync screen's Pause and Cancel reach the run.
TEST_F(WindowTest, ClosingDuringASyncAsksFirst) {
    test::CatalogFolder catalog;
    // Enough photos that the sync is still under way when the test pauses it.
    writeCatalog(catalog, 1500, 3000);
    test::TempDir disk;
    const std::filesystem::path destination = disk.path() / "Archive";
    std::filesystem::create_directories(destination);
    remember(catalog.catalogPath(), destination);

    test::XTestPointer pointer(server->display());
    ASSERT_TRUE(pointer.usable());
    AppShell shell(*application);
    open(shell);
    Exporter& exporter = shell.exporter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAndEnabled("mainButton"); }, 20000))
        << exporter.status();
    click(pointer, "mainButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return exporter.run().isSyncing(); }, 10000))
        << shell.screens().screen().toStdString();
    // Paused from its own button, the run stays under way for as long as the test looks at it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAndEnabled("pauseButton"); }, 10000))
        << shell.screens().screen().toStdString();
    click(pointer, "pauseButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return exporter.run().isPaused(); }, 5000))
        << shell.screens().screen().toStdString();
    ASSERT_EQ(shell.screens().screen(), "syncing");

    window->close();
    auto* dialog = window->findChild<QObject*>(QStringLiteral("quitDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(text("quitMessage"), "The files being copied are finished first. Next time, the "
                                   "sync picks up where it stopped.");
    screenshot(QStringLiteral("quit-during-sync"));
    click(pointer, "quitKeepSyncing");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 5000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(exporter.run().isSyncing());

    // Cancel stops the paused run: it ends, and says how far it got.
    click(pointer, "cancelButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exporter.run().isRunActive(); }, 20000));
    EXPECT_FALSE(exporter.run().isSyncing());
    EXPECT_TRUE(exporter.status().starts_with("Stopped. ")) << exporter.status();
    expectNoQmlWarnings();
}

} // namespace
} // namespace harbory

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    harbory::test::TempDir home;
    const std::filesystem::path runtime = home.path() / "runtime";
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();

    harbory::test::XvfbServer xvfb(home.path());
    harbory::server = &xvfb;
    std::unique_ptr<QApplication> app;
    if (xvfb.running()) {
        setenv("DISPLAY", xvfb.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The software scene graph: no GL driver needed on the virtual screen.
        setenv("QT_QUICK_BACKEND", "software", 1);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        app = std::make_unique<QApplication>(argc, argv);
        harbory::HarboryApp::describeApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qInstallMessageHandler(harbory::collectWarnings);
        harbory::application = app.get();
    }
    const int result = RUN_ALL_TESTS();
    harbory::application = nullptr;
    app.reset();
    return result;
}
