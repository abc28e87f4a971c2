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

    QQuickWindow* window = nullptr;
};

// A catalog library of six photos and a destination that already holds one unrelated file, both
// remembered from an earlier session: the window restores them, asks to confirm the non-empty
// folder, syncs through its main button and shows the completion screen.
TEST_F(WindowTest, SyncsACatalogLibraryThroughRealClicks) {
    test::CatalogFolder catalog;
    nlohmann::json assets = nlohmann::json::array();
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "IMG_" + std::to_string(100 + i) + ".JPG";
        const std::string bytes = test::patternBytes(4000 + static_cast<std::size_t>(i));
        // 2021-03-01 00:00:00 UTC, one day apart.
        const double created = 1614556800.0 + 86400.0 * i;
        assets.push_back({{"id", "asset-" + std::to_string(i)},
                          {"creationDate", created},
                          {"modificationDate", created},
                          {"mediaType", 1},
                          {"resources", {catalog.resource(1, name, bytes)}}});
        expected["2021/2021-03/2021-03-0" + std::to_string(1 + i) + "/2021030" +
                 std::to_string(1 + i) + "_000000_" + name] = bytes;
    }
    catalog.writeCatalog({{"name", "Family photos"},
                          {"authorization", 3},
                          {"authorizationAfterRequest", 3},
                          {"assets", assets}});
    test::TempDir disk;
    const std::filesystem::path destination = disk.path() / "Archive";
    std::filesystem::create_directories(destination);
    test::writeFile(destination / "notes.txt", "already here");

    AppSettings saved;
    saved.libraryBookmark = FolderBookmark::create(catalog.catalogPath());
    saved.destinationBookmark = FolderBookmark::create(destination);
    ASSERT_TRUE(saved.libraryBookmark && saved.destinationBookmark);
    SettingsStore(SupportFolder::file("settings.json")).save(saved);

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
            return shell.screens().screen() == "ready" && !exporter.isScanning() &&
                   shownAndEnabled("confirmButton") && text("sourceTitle") == "Family photos";
        },
        20000))
        << shell.screens().screen().toStdString() << " " << exporter.status();
    EXPECT_EQ(text("sourceTitle"), "Family photos");
    EXPECT_EQ(text("destinationTitle"), exporter.destinationNameText());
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
    EXPECT_EQ(text("completeDestination"), exporter.destinationNameText());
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
