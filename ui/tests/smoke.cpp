// Loads the real QML offscreen with the screens pinned to one state after another, fails on any
// QML warning, checks key texts and enabled states through object names, and saves a
// screenshot per state into the build folder.
#include "app/DesktopPlatformServices.h"
#include "app/Exporter.h"
#include "app/LibraryProblem.h"
#include "core/AppSettings.h"
#include "core/FolderBookmark.h"
#include "core/SettingsStore.h"
#include "core/StatsCache.h"
#include "core/UnattendedOutcome.h"
#include "core/tests/TestSupport.h"
#include "engine/tests/CatalogTestSupport.h"
#include "ui/AppContext.h"
#include "ui/ChooserBridge.h"
#include "ui/DesktopDialogs.h"
#include "ui/ScreenModel.h"
#include "ui/SymbolImageProvider.h"
#include "ui/Translations.h"
#include "ui/tests/FactsSupport.h"
#include "ui/tests/QuickItemSearch.h"
#include "ui/tests/ReadabilityCheck.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <vector>

// Puts Main.qml through hand-built screen states and checks what the window then shows. A test
// fills a ScreenFacts, load() pins it in the ScreenModel and starts the QML engine, and show()
// swaps in further facts under the same window. screenshot() renders the result, saves it, and
// fails on collected warnings, faint texts or overlapping items. Two tests build their own
// unpinned Exporter and ScreenModel and run a whole sync. The warnings() list is shared by the
// whole process, filled by the message handler that main() installs, so it has to be emptied
// between states.
Q_IMPORT_QML_PLUGIN(HarboryPlugin)

namespace harbory {
namespace {

// Shared by the message handler, a plain function that can hold no state of its own, and by the
// tests. As a function-local static it is built on first use, whichever of the two comes first.
QStringList& warnings() {
    static QStringList list;
    return list;
}

// Platform noise of the offscreen backend that says nothing about the screens.
bool isPlatformNoise(const QString& message) {
    // Matched by substring, because the messages also carry text that varies. A new entry here
    // hides that message from each check in this program, so keep the fragments narrow enough that
    // no QML warning contains them.
    return message.contains(QLatin1String("propagateSizeHints")) ||
           message.contains(QLatin1String("does not support raise()")) ||
           // The folder dialog's completer popup, when a path is typed.
           message.contains(QLatin1String("does not support grabbing the keyboard"));
}

// Takes warnings, critical and fatal messages from whatever source, QML or C++. Nothing is passed
// on to the handler that was there before, so a collected message is seen when an expectation
// prints the list.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && !isPlatformNoise(message)) {
        warnings().append(message);
    }
}

// Holds one complete controller with its stores in a temporary folder, the screen model on top of
// it and, after load(), the QML window. The exporter is real but idle: pinned facts decide what
// the screens show, while clicks still reach the exporter. That split lets a test tell what a
// control asked for from what it displays.
class SmokeTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, not of this list. options() runs here
    // while the object is half built, so home, settings and stats have to be declared before
    // exporter. The tests that run a live controller make their own AppContext with true where
    // this one passes false.
    SmokeTest()
        : settings(home.path() / "settings.json"), stats(home.path() / "library-stats.json"),
          chooser(services), exporter(services, options()), screens(&exporter),
          context(&exporter, &screens, &chooser, false) {
        // Tearing down the previous test's window may still have added messages after its last
        // check. They must not count against this test.
        warnings().clear();
    }

    // Takes the QML down while the models it reads from still exist, then runs the deletions that
    // Qt had put off. Without that, leftovers of this window would be deleted during a later test.
    ~SmokeTest() override {
        engine.reset();
        // Scene-graph resources go with deleteLater, which processEvents alone does not run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Keeps the controller's files inside the test's own folder. The settings and stats pointers
    // are borrowed, so both stores must outlive any Exporter built from these options. The live
    // tests call this again for a second Exporter, which therefore finds whatever the test saved
    // into `settings` beforehand.
    ExporterOptions options() {
        ExporterOptions result;
        result.settings = &settings;
        result.statsCache = &stats;
        result.sizeCache = home.path() / "size-cache.sqlite";
        return result;
    }

    // Pins the facts before the engine exists, so the first evaluation of the bindings already
    // sees them and a warning about the initial state belongs to that state. It uses fatal
    // assertions, which GoogleTest allows in functions returning void, so it can't be changed to
    // return the window.
    void load(const ScreenFacts& facts) {
        screens.setFacts(facts);
        engine = std::make_unique<QQmlApplicationEngine>();
        // The engine takes ownership of the provider, hence the bare new. It has to be registered
        // before load(), because images with a symbol source are requested while the QML is being
        // created.
        engine->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
        engine->load(QUrl(QStringLiteral("qrc:/Harbory/qml/Main.qml")));
        // load() reports a QML error by leaving the list of root objects empty, not by a return
        // value. The cast after it also demands that the root of Main.qml is a window and not a
        // plain item.
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        ASSERT_NE(window, nullptr);
        settle();
    }

    // Changes the facts under the window that is already open. The bindings have to follow the
    // change, which loading a new window for each state would not put to the test.
    void show(const ScreenFacts& facts) {
        screens.setFacts(facts);
        settle();
    }

    // The first pass delivers what is already queued, the wait gives timers and frames a chance to
    // run, and the last pass delivers what those posted. The 20 ms are a fixed pause, not a
    // condition: work that takes longer, such as a scan or a sync, is awaited with qWaitFor
    // instead.
    void settle() {
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }

    // Searches the visual tree first and the QObject tree second, since neither covers everything.
    // Rows made by a view hang in the visual tree without having to be QObject children of the
    // window, while dialogs and menus are objects but not items below the content item. The result
    // is null when both searches fail.
    QObject* find(const char* name, QQuickWindow* in = nullptr) {
        QQuickWindow* scope = in ? in : window;
        const QString objectName = QString::fromLatin1(name);
        if (QQuickItem* found = test::findItem(scope->contentItem(), objectName)) {
            return found;
        }
        return scope->findChild<QObject*>(objectName);
    }

    // A missing object gives an invalid QVariant, which toBool() turns into false and toInt() into
    // 0. Where the object has to exist, compare with QVariant(false) instead: an invalid value is
    // not equal to it.
    QVariant property(const char* name, const char* property, QQuickWindow* in = nullptr) {
        QObject* object = find(name, in);
        return object ? object->property(property) : QVariant();
    }

    // A missing object yields a marker with its name, so a failed comparison says which name was
    // not found. It also keeps apart an item whose text is empty and no item at all: a check for
    // "" passes for the first and fails for the second.
    QString text(const char* name, QQuickWindow* in = nullptr) {
        const QVariant value = property(name, "text", in);
        return value.isValid() ? value.toString() : QStringLiteral("<missing %1>").arg(name);
    }

    // For an item this is the effective visibility: it is false as soon as an ancestor is hidden,
    // even if the item itself was never switched off.
    bool isVisible(const char* name) { return property(name, "visible").toBool(); }

    // A left click in the middle of the named item, delivered to its window.
    void click(const char* name, QQuickWindow* in = nullptr) {
        // Popups and other objects that are not items have no place in the scene, so the cast
        // gives null for them and the assertion stops the click.
        auto* target = qobject_cast<QQuickItem*>(find(name, in));
        ASSERT_NE(target, nullptr) << name;
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        // The event goes to the window, not to the item, and the scene decides who is under the
        // point. An item covered by another one therefore does not receive its own click. The
        // position is in window coordinates, which is why the centre is mapped to the scene first.
        QTest::mouseClick(in ? in : window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    // Which of the named toggles show as checked, in order.
    std::vector<bool> checkedStates(std::initializer_list<const char*> names,
                                    QQuickWindow* in = nullptr) {
        // Collected into a vector so that a test compares the whole group at once: {true, false}
        // states both that the first is checked and that the second is not.
        std::vector<bool> states;
        for (const char* name : names) {
            states.push_back(property(name, "checked", in).toBool());
        }
        return states;
    }

    // As with visibility, the value takes the ancestors into account, so a control inside a
    // disabled group reads as disabled.
    bool isEnabled(const char* name) { return property(name, "enabled").toBool(); }

    // Doubles as the common check of a state: besides saving the picture, it fails on warnings
    // gathered since the last time the list was emptied, on texts that are hard to read and on
    // items drawn over one another. These are non-fatal expectations, so one bad state does not
    // keep the following ones from being looked at. Without a target it takes the main window.
    void screenshot(const QString& state, QQuickWindow* target = nullptr) {
        QQuickWindow* shown = target ? target : window;
        QDir().mkpath(QStringLiteral(HARBORY_SCREENSHOT_DIR));
        // A first frame lays out what the last change asked for (a list refills its rows while
        // it is polished for a frame), and the rows it let go of are deleted before anything is
        // looked at: on a slow machine no frame may have been drawn since the change.
        shown->grabWindow();
        settle();
        const QImage image = shown->grabWindow();
        EXPECT_FALSE(image.isNull()) << state.toStdString();
        // A run at another scale keeps its own pictures.
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        // The name is the state plus an optional scale: "ready-scanning" becomes
        // ready-scanning.png, and with QT_SCALE_FACTOR set to 2 it becomes
        // ready-scanning-scale2.png.
        image.save(QStringLiteral(HARBORY_SCREENSHOT_DIR "/%1%2.png")
                       .arg(state, scale.isEmpty() ? QString() : QStringLiteral("-scale") + scale));
        // Covers everything since the previous screenshot, or since the fixture was built, so
        // messages from loading the QML are reported with the first state captured.
        EXPECT_TRUE(warnings().isEmpty())
            << state.toStdString() << ": " << warnings().join('\n').toStdString();
        // Emptied after the check so that the next state is not blamed for the same message.
        warnings().clear();
        // Both readability checks look at the items of the live window, not at the saved image, so
        // they have to run before the facts change again.
        const QStringList faint = test::faintTexts(shown);
        EXPECT_TRUE(faint.isEmpty())
            << state.toStdString() << ": " << faint.join('\n').toStdString();
        const QStringList overlaps = test::overlappingItems(shown);
        EXPECT_TRUE(overlaps.isEmpty())
            << state.toStdString() << ": " << overlaps.join('\n').toStdString();
    }

    // The stores and the size cache have their files in here. Declared first, it is destroyed
    // last, after the objects that use those files.
    test::TempDir home;
    SettingsStore settings;
    StatsCache stats;
    DesktopPlatformServices services;
    ChooserBridge chooser;
    // Built from the options above it and read by the screen model and the context below it, so
    // the order of these declarations is also the order in which they depend on one another.
    Exporter exporter;
    ScreenModel screens;
    AppContext context;
    // Declared after the models, so it is destroyed before them even without the explicit reset in
    // the destructor. The live tests replace it with an engine of their own.
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Belongs to the engine and is not deleted here. It is null until load() or a live test sets
    // it, and it dangles once the engine is reset.
    QQuickWindow* window = nullptr;
};

// A reason too long for one line of the activity log.
const std::string longReason =
    "The library folder could not be read: the disk answered with an input/output error while "
    "the file was copied, so the copy was removed and nothing was written to the archive.";

// The visible items with this object name, anywhere below `root`.
void collectVisible(QQuickItem* root, const QString& objectName, std::vector<QQuickItem*>& found) {
    // Many rows share one object name, so a search that returns a single object is not enough. The
    // walk goes depth first and continues below matches and hidden items alike; hidden subtrees
    // add nothing, because isVisible() also takes the ancestors into account.
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == objectName && child->isVisible()) {
            found.push_back(child);
        }
        collectVisible(child, objectName, found);
    }
}

// A sync in the middle of its run, used by many tests, several of which compare exact texts made
// from these numbers. Changing a figure here means changing those texts, including the German
// ones.
ScreenFacts syncing() {
    ScreenFacts facts = test::readyFacts();
    facts.isSyncing = true;
    facts.canSync = false;
    // 1,234 of 5,000 photos is 24.68 percent, and the bytes below stand at exactly 25 percent, so
    // a rounded percentage reads 25% from either pair.
    facts.syncedCount = 1234;
    facts.totalToSync = 5000;
    facts.copiedBytes = 250'000'000;
    facts.totalBytesToSync = 1'000'000'000;
    facts.etaMinutes = 3;
    facts.activeDownloads = {{"IMG_0001.HEIC", 0.42}};
    for (long long i = 0; i < 100; ++i) {
        // Fails the rows with i = 3, 13, 23 up to 93, ten in all, which is the failedCount set
        // below. The names run from IMG_1000.HEIC to IMG_1099.HEIC.
        ActivityItem row = test::item(i, "IMG_" + std::to_string(1000 + i) + ".HEIC", i % 10 == 3);
        if (row.failed) {
            // Row 3 alone gets the reason that needs several lines; the nine other failures keep a
            // short one, so rows of different heights stand in the same list.
            row.errorDetail = i == 3 ? longReason : "Network unreachable";
        } else {
            // Copied rows get a fixed day, so the pictures do not change with the date on which
            // the tests run.
            row.date = Timestamp(Seconds(test::march5));
        }
        facts.recentActivity.push_back(row);
    }
    // More than the 100 rows held above: the log has to say that the other 250 − 100 = 150 are not
    // listed.
    facts.activityLogged = 250;
    facts.failedCount = 10;
    return facts;
}

TEST_F(SmokeTest, OnboardingSteps) {
    ScreenFacts facts;
    // Default facts with the launch check done are what brings up the onboarding; the step set in
    // the loop then picks the page.
    facts.didCompleteLaunchCheck = true;
    load(facts);
    struct Case {
        OnboardingStep step;
        const char* name;
        const char* title;
        const char* button;
    };
    const Case cases[] = {
        {OnboardingStep::welcome, "onboarding-welcome", "Bring your photos home", "Get started"},
        {OnboardingStep::grantPhotos, "onboarding-grant", "Choose your photo folder",
         "Choose folder…"},
        {OnboardingStep::photosDenied, "onboarding-denied", "Harbory can't read that folder",
         "Try again"},
        {OnboardingStep::limitedAccess, "onboarding-limited", "Some folders can't be read",
         "Try again"},
        {OnboardingStep::chooseFolder, "onboarding-folder", "Choose where your archive lives",
         "Choose folder…"},
    };
    for (const Case& c : cases) {
        facts.onboardingStep = c.step;
        show(facts);
        EXPECT_EQ(text("onboardingTitle"), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(text("onboardingPrimary"), QString::fromUtf8(c.button)) << c.name;
        // The second button belongs to the two steps where access is denied or partial. For the
        // three other steps the right-hand side is false, so the same line also proves that the
        // button is absent there.
        EXPECT_EQ(isVisible("onboardingSecondary"),
                  c.step == OnboardingStep::limitedAccess || c.step == OnboardingStep::photosDenied)
            << c.name;
        screenshot(QString::fromLatin1(c.name));
    }
}

// Walks through the kinds of preflight and checks the two things that depend on them, the main
// button and the first figure, then covers a ready screen without a destination and one during a
// scan.
TEST_F(SmokeTest, ReadyInEveryPreflightCase) {
    ScreenFacts facts = test::readyFacts();
    load(facts);
    struct Case {
        const char* name;
        PreflightVariant preflight;
        const char* button;
        const char* firstCard;
    };
    // The first card shows a different count in each case: the whole library on a first run, what
    // is already done on a resume, what is new on an incremental run, and 0 when up to date. The
    // resume figures add up to the same library: 4,000 done and 8,345 left make 12,345, and 4,000
    // / 12,345 is about 0.32. The button writes 1234 without grouping, the card writes 1,234.
    const Case cases[] = {
        {"ready-first-run", PreflightVariant::FirstRun{}, "Sync from Pictures", "12,345"},
        {"ready-resume", PreflightVariant::Resume{4000, 8345, 1'500'000'000, 0.32}, "Continue sync",
         "4,000"},
        {"ready-incremental", PreflightVariant::Incremental{1234, 300'000'000, test::march5},
         "Sync 1234 new", "1,234"},
        {"ready-up-to-date", PreflightVariant::UpToDate{test::march5}, "Check for new photos", "0"},
    };
    for (const Case& c : cases) {
        // The rest of the facts stays as it was, so a difference between two cases comes from the
        // preflight alone.
        facts.preflight = c.preflight;
        show(facts);
        EXPECT_EQ(text("sourceTitle"), "Pictures") << c.name;
        EXPECT_EQ(text("destinationTitle"), "Backup") << c.name;
        EXPECT_EQ(text("mainButton"), QString::fromUtf8(c.button)) << c.name;
        EXPECT_TRUE(isEnabled("mainButton")) << c.name;
        EXPECT_EQ(property("statCard0", "value").toString(), c.firstCard) << c.name;
        EXPECT_TRUE(isVisible("verdictBar")) << c.name;
        screenshot(QString::fromLatin1(c.name));
    }

    // Starts from new facts so that the last preflight of the loop does not reach into this case.
    facts = test::readyFacts();
    // The space verdict is cleared as well, since it describes a destination that no longer exists
    // in these facts.
    facts.destinationPath.reset();
    facts.spaceVerdict.reset();
    facts.canSync = false;
    show(facts);
    EXPECT_EQ(text("destinationTitle"), "Not chosen");
    EXPECT_FALSE(isEnabled("mainButton"));
    EXPECT_FALSE(isVisible("exportReportButton"));
    screenshot(QStringLiteral("ready-no-destination"));

    // No stats yet, and therefore no verdict: this is the screen before the first count of the
    // library is finished. The two scan numbers come back in the text as 1,000 / 4,000.
    facts = test::readyFacts();
    facts.stats.reset();
    facts.spaceVerdict.reset();
    facts.isScanning = true;
    facts.scanTotal = 4000;
    facts.scanScanned = 1000;
    show(facts);
    EXPECT_TRUE(isVisible("scanBox"));
    EXPECT_EQ(text("scanText"), QString::fromUtf8("Calculating library size… 1,000 / 4,000"));
    screenshot(QStringLiteral("ready-scanning"));
}

TEST_F(SmokeTest, NotEnoughSpaceAndConfirmation) {
    ScreenFacts facts = test::readyFacts();
    facts.freeBytes = 1'000'000'000;
    // 2.5 GB to copy against 1 GB free. The second number repeats freeBytes, so the verdict and
    // the facts describe the same disk.
    facts.spaceVerdict = SpaceVerdict::evaluate(2'500'000'000, 1'000'000'000);
    facts.canSync = false;
    load(facts);
    // The main button is hidden here, not merely disabled; the offer to choose another disk stands
    // in its place.
    EXPECT_FALSE(isVisible("mainButton"));
    EXPECT_EQ(text("notEnoughSpaceHeading"), "Not enough space on Backup");
    EXPECT_TRUE(isVisible("chooseAnotherDisk"));
    screenshot(QStringLiteral("ready-not-enough-space"));

    // Plenty of space again, but a folder that has to be confirmed. The main button gives way once
    // more, this time to the confirmation.
    facts = test::readyFacts();
    facts.destinationNeedsConfirmation = true;
    facts.canSync = false;
    show(facts);
    EXPECT_FALSE(isVisible("mainButton"));
    EXPECT_TRUE(isVisible("confirmButton"));
    EXPECT_EQ(text("confirmButton"), "Use this folder");
    screenshot(QStringLiteral("ready-needs-confirmation"));
}

// Shows the same sync running, paused and with its log expanded. The facts are carried from one
// state to the next, so each step names just what changes.
TEST_F(SmokeTest, SyncingPausedAndExpandedLog) {
    ScreenFacts facts = syncing();
    load(facts);
    EXPECT_EQ(text("syncTitle"), QString::fromUtf8("Syncing from Pictures…"));
    EXPECT_EQ(text("syncCounts"), "1,234 / 5,000 photos");
    EXPECT_EQ(text("downloadLine"), QString::fromUtf8("Downloading IMG_0001.HEIC — 42%"));
    EXPECT_EQ(text("pauseButton"), "Pause");
    // While a sync runs, the destination can't be changed from the main screen, so its button is
    // gone.
    EXPECT_FALSE(isVisible("destinationButton"));
    screenshot(QStringLiteral("syncing"));
    // Measured in scene coordinates, so that a shift of any container above the button shows up
    // too. A missing button gives -1, a value no button inside the window has; the text checks
    // around it make sure the button is really there.
    const auto pauseButtonTop = [this] {
        auto* button = qobject_cast<QQuickItem*>(find("pauseButton"));
        return button ? button->mapToScene(QPointF(0, 0)).y() : -1.0;
    };
    const double syncingTop = pauseButtonTop();

    facts.isPaused = true;
    show(facts);
    EXPECT_EQ(text("syncTitle"), "Paused");
    EXPECT_EQ(text("pauseButton"), "Resume");
    // The line is blank but present: a removed item would read as "<missing downloadLine>" and
    // fail here.
    EXPECT_EQ(text("downloadLine"), "");
    // The line's place stays, so the button under the pointer does not move.
    EXPECT_EQ(pauseButtonTop(), syncingTop);
    screenshot(QStringLiteral("syncing-paused"));

    facts.isPaused = false;
    facts.showAllActivity = true;
    show(facts);
    // With the whole log shown, the progress shrinks to a one-line header with names of its own,
    // so the checks move from syncTitle and syncCounts to the compact texts.
    EXPECT_EQ(text("compactText"), QString::fromUtf8("Syncing… 1,234 / 5,000"));
    EXPECT_EQ(text("compactPercent"), "25%");
    EXPECT_EQ(text("failedSegment"), QString::fromUtf8("Failed · 10"));
    // 250 entries logged and 100 handed over leaves 150.
    EXPECT_EQ(text("hiddenText"), QString::fromUtf8("…and 150 more"));
    EXPECT_EQ(checkedStates({"allSegment", "failedSegment"}), (std::vector<bool>{true, false}));
    // A failure's reason is shown whole, on as many lines as it needs.
    std::vector<QQuickItem*> reasons;
    collectVisible(window->contentItem(), QStringLiteral("activityReason"), reasons);
    // Finds the row by its complete text. The property holds the full string even when the drawn
    // text is cut off, so finding it proves nothing about the display yet; the next checks do
    // that.
    const auto whole = std::find_if(reasons.begin(), reasons.end(), [](QQuickItem* reason) {
        return reason->property("text").toString() == QString::fromStdString(longReason);
    });
    ASSERT_NE(whole, reasons.end());
    // Both checks are needed. A single line that runs past its row without eliding also counts as
    // not truncated, so the line count has to show that the text was wrapped.
    EXPECT_FALSE((*whole)->property("truncated").toBool());
    EXPECT_GT((*whole)->property("lineCount").toInt(), 1);
    screenshot(QStringLiteral("syncing-expanded-log"));
}

// A click on a filter segment asks the controller; the segments show only what the controller
// answers, before and after the click.
TEST_F(SmokeTest, FilterSegmentsFollowTheControllerAfterAClick) {
    ScreenFacts facts = syncing();
    facts.showAllActivity = true;
    load(facts);
    const auto segments = {"allSegment", "failedSegment"};
    ASSERT_EQ(checkedStates(segments), (std::vector<bool>{true, false}));

    click("failedSegment");
    EXPECT_EQ(exporter.activity().filter(), ActivityFilter::failed);
    // The pinned screen values still say "all".
    EXPECT_EQ(checkedStates(segments), (std::vector<bool>{true, false}));
    // Again: the controller already holds the value and announces no change.
    click("failedSegment");
    // With no change announced, nothing would come to put right a segment that had toggled itself,
    // so this second click is the harder case.
    EXPECT_EQ(checkedStates(segments), (std::vector<bool>{true, false}));

    // Now the pinned value moves. Had a click overwritten the checked property, its binding would
    // be gone and the segments would no longer follow. Going there, back and there again shows
    // that the binding survives repeated changes.
    facts.activityFilter = ActivityFilter::failed;
    show(facts);
    EXPECT_EQ(checkedStates(segments), (std::vector<bool>{false, true}));
    facts.activityFilter = ActivityFilter::all;
    show(facts);
    EXPECT_EQ(checkedStates(segments), (std::vector<bool>{true, false}));
    facts.activityFilter = ActivityFilter::failed;
    show(facts);
    EXPECT_EQ(checkedStates(segments), (std::vector<bool>{false, true}));

    // The same from the other side: the facts say failed, the click asks for all, the exporter
    // takes it, and the display stays where the facts put it.
    click("allSegment");
    EXPECT_EQ(exporter.activity().filter(), ActivityFilter::all);
    EXPECT_EQ(checkedStates(segments), (std::vector<bool>{false, true}));
    // Checked by hand because this test takes no screenshot, which is where warnings are otherwise
    // looked at.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// The sync screen's and the activity log's controls reach the parts they belong to: Show all and
// Show less set whether the log is shown whole, a key typed sets its search, and Pause and Cancel,
// clicked with no run going on, are refused by the run without a word from QML.
TEST_F(SmokeTest, SyncScreenControlsReachTheirParts) {
    ScreenFacts facts = syncing();
    load(facts);
    // The screen shows a sync because the facts say so, while the exporter has none. That is how
    // these clicks arrive at a run that isn't there.
    click("pauseButton");
    click("cancelButton");
    EXPECT_FALSE(exporter.run().isPaused());
    EXPECT_FALSE(exporter.run().isRunActive());
    click("showAllButton");
    // The exporter has changed, but the pinned facts have not, so the expanded log has to be
    // switched on by hand in the next step.
    EXPECT_TRUE(exporter.activity().showAll());

    facts.showAllActivity = true;
    show(facts);
    // The expanded log has a pause button of its own, separate from the one clicked above.
    click("expandedPauseButton");
    EXPECT_FALSE(exporter.run().isPaused());
    auto* search = qobject_cast<QQuickItem*>(find("activitySearch"));
    ASSERT_NE(search, nullptr);
    // The key below is sent to the window, which hands it to whichever item has the focus.
    search->forceActiveFocus();
    // One key: the field then shows the pinned values again, as the filter's segments do.
    QTest::keyClick(window, 'I');
    settle();
    EXPECT_EQ(exporter.activity().search(), "I");
    click("showLessButton");
    EXPECT_FALSE(exporter.activity().showAll());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// Covers a clean finish, one with failures and one with notes. In CompletionSummary the third
// number is the failed count: 0 hides the retry button and the failure bar, 345 brings up both and
// the text "Retry 345 failed".
TEST_F(SmokeTest, CompletionWithAndWithoutFailures) {
    ScreenFacts facts = test::readyFacts();
    facts.completion = CompletionSummary{12345, 2'500'000'000, 0, "Backup"};
    load(facts);
    EXPECT_EQ(text("completeTitle"), "Sync complete");
    EXPECT_FALSE(isVisible("retryButton"));
    EXPECT_FALSE(isVisible("failureBar"));
    EXPECT_TRUE(isVisible("openArchiveButton"));
    screenshot(QStringLiteral("complete"));

    facts.completion = CompletionSummary{12000, 2'400'000'000, 345, "Backup"};
    show(facts);
    EXPECT_TRUE(isVisible("retryButton"));
    EXPECT_EQ(text("retryButton"), "Retry 345 failed");
    EXPECT_TRUE(isEnabled("retryButton"));
    EXPECT_TRUE(isVisible("failureBar"));
    screenshot(QStringLiteral("complete-with-failures"));

    // What else the run has to say: the library's unreadable parts (named), damaged originals,
    // guessed dates.
    facts.completion =
        CompletionSummary{120,
                          240'000'000,
                          0,
                          "Backup",
                          2,
                          3,
                          {{"/home/ann/Pictures/Private", true, "Permission denied"},
                           {"/home/ann/Pictures/2019/IMG_0042.JPG", false, "Input/output error"}}};
    show(facts);
    // The counts come from the list of unreadable parts: the flag true marks the folder and false
    // the file, hence one of each.
    EXPECT_EQ(text("completionUnreadableNote"),
              "1 folder and 1 file in your library couldn't be read and were not synced.");
    // A folder is written with a slash at its end, so it can be told from a file in the same list.
    EXPECT_EQ(text("completionUnreadable0"), "/home/ann/Pictures/Private/: Permission denied");
    EXPECT_EQ(text("completionNote0"),
              "2 originals in your library are damaged; they were copied as they are.");
    // The second note stands for the three guessed dates; it appears because that number is not
    // zero.
    EXPECT_TRUE(isVisible("completionNote1"));
    screenshot(QStringLiteral("complete-with-notes"));
}

// Opens both secondary windows over one main window and checks their position, their contents and
// how the settings react when a sync begins while they are open.
TEST_F(SmokeTest, SettingsAndAboutWindows) {
    ScreenFacts facts = test::readyFacts();
    load(facts);
    // Calls a function of the QML root by its name. The name is looked up at run time, so renaming
    // it in the QML does not break the build, but the window then never opens.
    QMetaObject::invokeMethod(window, "showSettings");
    QMetaObject::invokeMethod(window, "showAbout");
    settle();
    auto* settingsWindow = window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow"));
    auto* aboutWindow = window->findChild<QQuickWindow*>(QStringLiteral("aboutWindow"));
    ASSERT_NE(settingsWindow, nullptr);
    ASSERT_NE(aboutWindow, nullptr);
    EXPECT_TRUE(property("resetButton", "enabled", settingsWindow).toBool());
    EXPECT_TRUE(property("policyChoice0", "checked", settingsWindow).toBool());
    screenshot(QStringLiteral("settings"), settingsWindow);
    // Each opens over the middle of the main window, so it is on screen whenever that one is.
    for (QQuickWindow* secondary : {settingsWindow, aboutWindow}) {
        // One pixel of tolerance, because halving odd widths in whole pixels can put the two
        // centres one apart.
        EXPECT_NEAR(secondary->geometry().center().x(), window->geometry().center().x(), 1)
            << secondary->objectName().toStdString();
        EXPECT_TRUE(window->geometry().contains(secondary->geometry().topLeft()))
            << secondary->objectName().toStdString();
    }

    facts.isSyncing = true;
    show(facts);
    // Compared with QVariant(false) and not through toBool(), so the check fails if the control is
    // missing instead of taking that for disabled.
    EXPECT_EQ(property("resetButton", "enabled", settingsWindow), QVariant(false));
    EXPECT_EQ(property("policyChoice1", "enabled", settingsWindow), QVariant(false));
    screenshot(QStringLiteral("settings-while-syncing"), settingsWindow);

    EXPECT_EQ(text("aboutVersion", aboutWindow),
              QStringLiteral("Version %1 · for Linux").arg(QStringLiteral(HARBORY_VERSION)));
    // Words that fit another platform and have no place in a text for Linux. The comparison is
    // case-sensitive and finds parts of words, which is why "Mac " has a space at its end: it does
    // not match longer words that merely begin that way.
    for (const char* word : {"iCloud", "Apple", "macOS", "Mac ", "Download", "System Settings"}) {
        EXPECT_FALSE(text("aboutDescription", aboutWindow).contains(QLatin1String(word))) << word;
    }
    screenshot(QStringLiteral("about"), aboutWindow);
}

// A click on a policy choice asks the controller; the choices show only what the controller
// answers, before and after the click.
TEST_F(SmokeTest, PolicyChoicesFollowTheControllerAfterAClick) {
    ScreenFacts facts = test::readyFacts();
    facts.resourcePolicy = ResourcePolicy::both;
    load(facts);
    QMetaObject::invokeMethod(window, "showSettings");
    settle();
    auto* settingsWindow = window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow"));
    ASSERT_NE(settingsWindow, nullptr);
    const auto choices = {"policyChoice0", "policyChoice1", "policyChoice2"};
    ASSERT_EQ(checkedStates(choices, settingsWindow), (std::vector<bool>{true, false, false}));

    click("policyChoice1", settingsWindow);
    EXPECT_EQ(exporter.resourcePolicy(), ResourcePolicy::edited);
    // The pinned screen values still say "both".
    EXPECT_EQ(checkedStates(choices, settingsWindow), (std::vector<bool>{true, false, false}));
    // Again: the controller already holds the value and announces no change.
    click("policyChoice1", settingsWindow);
    EXPECT_EQ(checkedStates(choices, settingsWindow), (std::vector<bool>{true, false, false}));

    // One pinned policy and the checked states expected for the three choices, in the order both,
    // edited, originals.
    struct Step {
        ResourcePolicy policy;
        std::vector<bool> shown;
    };
    // Begins with a change away from both, passes through each policy and ends on edited, so that
    // the last click, on originals, again asks for something the facts do not say.
    const Step steps[] = {
        {ResourcePolicy::edited, {false, true, false}},
        {ResourcePolicy::originals, {false, false, true}},
        {ResourcePolicy::both, {true, false, false}},
        {ResourcePolicy::edited, {false, true, false}},
    };
    for (const Step& step : steps) {
        facts.resourcePolicy = step.policy;
        show(facts);
        EXPECT_EQ(checkedStates(choices, settingsWindow), step.shown) << rawValue(step.policy);
    }

    // The exporter moves to originals while the facts still say edited, so the middle choice stays
    // checked.
    click("policyChoice2", settingsWindow);
    EXPECT_EQ(exporter.resourcePolicy(), ResourcePolicy::originals);
    EXPECT_EQ(checkedStates(choices, settingsWindow), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// The problems a returning user meets, each on the main screen with its action, at the smallest
// window size and in a dark palette as well.
TEST_F(SmokeTest, ProblemsShowOnTheMainScreenWithTheirActions) {
    ScreenFacts facts = test::readyFacts();
    facts.accessGranted = false;
    facts.canSync = false;
    facts.stats.reset();
    facts.spaceVerdict.reset();
    // Without a name for the source, the title below is still expected to read "Pictures", which
    // is the last part of the missing path.
    facts.sourceName.clear();
    facts.libraryProblem =
        LibraryProblem{LibraryProblem::Kind::missing, "/media/disk/Pictures", ""};
    load(facts);
    EXPECT_EQ(text("libraryProblemText"), "Can't find your photo folder at /media/disk/Pictures.");
    EXPECT_TRUE(isVisible("libraryChooseAnother"));
    EXPECT_TRUE(isVisible("libraryTryAgain"));
    EXPECT_EQ(text("sourceTitle"), "Pictures");
    EXPECT_EQ(text("sourceButton"), QString::fromUtf8("Change…"));
    EXPECT_EQ(text("destinationButton"), QString::fromUtf8("Change…"));
    EXPECT_FALSE(isEnabled("mainButton"));
    screenshot(QStringLiteral("problem-library-missing"));

    facts.libraryProblem =
        LibraryProblem{LibraryProblem::Kind::catalogUnreadable, "/home/ann/library.json",
                       "The catalog can't be used: line 2, column 1."};
    // The window shrinks before the new facts arrive, so the longer problem text is laid out at
    // the small size from the start.
    window->resize(720, 520);
    show(facts);
    EXPECT_EQ(text("libraryProblemDetail"), "The catalog can't be used: line 2, column 1.");
    screenshot(QStringLiteral("problem-catalog-small"));

    facts = test::readyFacts();
    // The destination stays chosen but its free space is unknown, and the screen takes that for a
    // disk that can't be reached. The scan is switched on as well, to show that the problem is
    // still named while one is running.
    facts.freeBytes.reset();
    facts.spaceVerdict.reset();
    facts.canSync = false;
    facts.isScanning = true;
    show(facts);
    EXPECT_TRUE(isVisible("destinationProblem"));
    EXPECT_EQ(property("destinationProblem", "text").toString(),
              QString::fromUtf8("Can't reach Backup — reconnect the disk or choose another."));
    EXPECT_FALSE(isEnabled("mainButton"));
    screenshot(QStringLiteral("problem-destination-unreachable"));
}

// A palette of dark colours, as a dark desktop theme gives the application.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf7));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x36));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf7));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf7));
    palette.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa1, 0xa6));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, QColor(0x48, 0x48, 0x4a));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    palette.setColor(QPalette::Light, QColor(0x5a, 0x5a, 0x5e));
    return palette;
}

// A finished check with four findings of different kinds, one of which is not damage. The headline
// and the list therefore have to show different numbers, 3 and 4.
ArchiveCheckState damagedCheck() {
    ArchiveCheckState state;
    state.phase = ArchiveCheckState::Phase::finished;
    state.summary.filesChecked = 12345;
    state.summary.bytesRead = 48'000'000'000;
    const std::pair<VerifyFindingKind, const char*> found[] = {
        {VerifyFindingKind::changed, "same size, other bytes than recorded"},
        {VerifyFindingKind::missing, ""},
        {VerifyFindingKind::truncated, "1,048,576 bytes, recorded 3,145,728"},
        {VerifyFindingKind::unknown, ""},
    };
    int index = 0;
    for (const auto& [kind, detail] : found) {
        VerifyFinding finding;
        finding.kind = kind;
        // The index completes the time in the file name: for index 0 the path ends in
        // 20230714_183010_IMG_4410.HEIC. The time keeps its six digits as long as the index has
        // one.
        finding.relativePath = "2023/2023-07/2023-07-14/20230714_18301" + std::to_string(index) +
                               "_IMG_" + std::to_string(4410 + index) + ".HEIC";
        finding.detail = detail;
        // Only damage is tied to a photo. The unknown file keeps an empty asset id and stays out
        // of damagedAssets, where it would otherwise raise the count in the headline to 4.
        if (isDamage(kind)) {
            finding.assetId = "asset-" + std::to_string(index);
            state.summary.damagedAssets.insert(finding.assetId);
        }
        // Counts each finding by its kind, damage or not, so the counts add up to the length of
        // the list.
        state.summary.counts[kind] += 1;
        state.findings.push_back(finding);
        ++index;
    }
    // Matches the three damaged assets collected in the loop and has to be changed along with
    // them.
    state.markedAssets = 3;
    return state;
}

// "Check archive…" from the main screen: its progress, then what it found and what to do, at
// the smallest and a large window size, in a light and a dark palette.
TEST_F(SmokeTest, CheckArchiveProgressAndResults) {
    ScreenFacts facts = test::readyFacts();
    facts.preflight = PreflightVariant::UpToDate{test::march5};
    load(facts);
    window->resize(720, 520);
    settle();
    EXPECT_TRUE(isVisible("footerCheckArchive"));
    EXPECT_EQ(text("footerCheckArchive"), QString::fromUtf8("Check archive…"));
    screenshot(QStringLiteral("check-archive-ready-small"));

    click("footerCheckArchive");
    auto* check = window->findChild<QQuickWindow*>(QStringLiteral("archiveCheckWindow"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());

    struct Size {
        const char* name;
        int width, height;
    };
    const Size sizes[] = {{"small", 720, 520}, {"large", 1440, 1000}};
    for (bool dark : {false, true}) {
        // The palette belongs to the application, so it reaches the main window and the check
        // window alike.
        QGuiApplication::setPalette(dark ? darkPalette() : QPalette());
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Size& size : sizes) {
            check->resize(size.width, size.height);
            const QString suffix = theme + QLatin1Char('-') + QLatin1String(size.name);

            // A fresh state each time: findings left from the previous round must not appear under
            // a running check.
            facts.archiveCheck = ArchiveCheckState{};
            facts.archiveCheck.phase = ArchiveCheckState::Phase::running;
            // Files done and in total, then bytes done and in total. They come back as "4,321 of
            // 12,345 files · 17 GB of 48 GB", with 1 GB counted as 1,000,000,000 bytes.
            facts.archiveCheck.progress = {4321, 12345, 17'000'000'000, 48'000'000'000};
            facts.canSync = false;
            show(facts);
            EXPECT_EQ(text("archiveCheckTitle", check), QString::fromUtf8("Checking the archive…"));
            EXPECT_EQ(text("archiveCheckProgressText", check),
                      QString::fromUtf8("4,321 of 12,345 files · 17 GB of 48 GB"));
            EXPECT_TRUE(property("archiveCheckCancel", "visible", check).toBool());
            // Looks at the main window, not at the check window: its footer offers no second check
            // while one is running.
            EXPECT_FALSE(isVisible("footerCheckArchive"));
            screenshot(QStringLiteral("check-archive-progress-") + suffix, check);

            facts.archiveCheck = damagedCheck();
            facts.canSync = true;
            show(facts);
            EXPECT_EQ(text("archiveCheckHeadline", check), "3 photos in the archive are damaged.");
            EXPECT_EQ(text("archiveCheckAdvice", check),
                      "Sync to copy them again from your library.");
            EXPECT_TRUE(property("archiveCheckSync", "visible", check).toBool());
            // Four rows against three photos in the headline, because the unknown file is listed
            // without being damage.
            EXPECT_EQ(property("archiveCheckList", "count", check).toInt(), 4);
            screenshot(QStringLiteral("check-archive-damaged-") + suffix, check);

            facts.archiveCheck = ArchiveCheckState{};
            facts.archiveCheck.phase = ArchiveCheckState::Phase::finished;
            facts.archiveCheck.summary.filesChecked = 12345;
            show(facts);
            EXPECT_EQ(text("archiveCheckHeadline", check),
                      "Everything in the archive is intact (12,345 files checked).");
            // With nothing damaged there is nothing to copy again, so the offer to sync has to
            // disappear and the list has to be empty, although both were filled a moment ago.
            EXPECT_FALSE(property("archiveCheckSync", "visible", check).toBool());
            EXPECT_EQ(property("archiveCheckList", "count", check).toInt(), 0);
            screenshot(QStringLiteral("check-archive-intact-") + suffix, check);
        }
    }
    // An empty palette returns the application to its default colours. The dark one would
    // otherwise stay for the tests that follow, since it is not part of the fixture.
    QGuiApplication::setPalette(QPalette());

    facts.archiveCheck = ArchiveCheckState{};
    facts.archiveCheck.phase = ArchiveCheckState::Phase::refused;
    // Handed over as a finished sentence, with no placeholders to fill in.
    facts.archiveCheck.problem = StatusLine::verbatim(
        "Another sync is writing to this archive (harbory-cli, process 1234 on this computer, "
        "since 10:32).");
    show(facts);
    EXPECT_EQ(text("archiveCheckHeadline", check), "The archive wasn't checked.");
    screenshot(QStringLiteral("check-archive-refused"), check);
    check->close();
}

// Three failed rows with a reason long enough to need wrapping, so a list that cut it short would
// show in the picture. failedInLedger is a number of its own and does not follow the rows; keep
// the two equal unless a test wants them to differ.
ScreenFacts withFailures() {
    ScreenFacts facts = test::readyFacts();
    for (int i = 0; i < 3; ++i) {
        LedgerRow row;
        row.id = "asset-" + std::to_string(i);
        row.filename = "IMG_" + std::to_string(200 + i) + ".HEIC";
        row.status = "failed";
        row.error = "The resource \"IMG_" + std::to_string(200 + i) +
                    ".HEIC\" could not be read: Input/output error (errno 5) while reading "
                    "block 42 of the file on the source disk";
        row.creationDate = test::march5;
        row.syncedAt = test::march5 + 3600;
        facts.failedRows.push_back(row);
    }
    facts.failedInLedger = 3;
    return facts;
}

// A ready screen whose library holds a folder and six files it cannot read.
ScreenFacts withUnreadable() {
    ScreenFacts facts = test::readyFacts();
    facts.unreadable.push_back({"/Pictures/Locked", true, "Permission denied"});
    // Six files and the folder make seven entries, more than the five the ready screen names, so
    // its "and 2 more" line is used as well.
    for (int i = 0; i < 6; ++i) {
        facts.unreadable.push_back(
            {"/Pictures/a" + std::to_string(i) + ".jpg", false, "Input/output error"});
    }
    return facts;
}

// The failures list opens from the completion screen, the ready screen and the activity log,
// and shows every row with its whole reason.
TEST_F(SmokeTest, FailuresListFromEveryPlace) {
    ScreenFacts facts = withFailures();
    // Nothing copied and three failed: the title then speaks of items that still couldn't be
    // copied instead of a completed sync.
    facts.completion = CompletionSummary{0, 2'000'000, 3, "Backup"};
    load(facts);
    EXPECT_EQ(text("completeTitle"), "3 items still couldn't be copied");
    EXPECT_TRUE(isVisible("completeShowFailures"));
    screenshot(QStringLiteral("complete-retry-failed"));
    click("completeShowFailures");
    // Looked up once and used to the end of the test. Closing the window hides it without
    // destroying it, so the pointer stays valid and isVisible() tells whether it was opened again.
    auto* failures = window->findChild<QQuickWindow*>(QStringLiteral("failuresWindow"));
    ASSERT_NE(failures, nullptr);
    EXPECT_TRUE(failures->isVisible());
    EXPECT_EQ(text("failuresSummary", failures),
              "3 items didn't copy. The next sync tries them again.");
    EXPECT_EQ(property("failuresList", "count", failures).toInt(), 3);
    screenshot(QStringLiteral("failures-list"), failures);
    failures->close();

    // Without a completion the same facts lead back to the ready screen, with the failed rows
    // still in place.
    facts.completion.reset();
    show(facts);
    EXPECT_EQ(text("readyFailuresText"), "3 items didn't copy.");
    click("readyShowFailures");
    EXPECT_TRUE(failures->isVisible());
    screenshot(QStringLiteral("ready-with-failures"));
    failures->close();

    // Part of the library cannot be read: said and named beside the failures.
    facts.preflight = PreflightVariant::UpToDate{std::nullopt};
    facts.unreadable = {{"/home/ann/Pictures/Private", true, "Permission denied"}};
    show(facts);
    EXPECT_EQ(text("readyUnreadableText"),
              "1 folder in your library can't be read, so it can't be synced.");
    EXPECT_TRUE(isVisible("readyUnreadableDetail"));
    screenshot(QStringLiteral("ready-with-unreadable"));
    facts.unreadable.clear();

    // The new facts hold no failed rows, so the ledger's failures are added for the link in the
    // log to have something to open.
    facts = syncing();
    facts.showAllActivity = true;
    facts.failedRows = withFailures().failedRows;
    facts.failedInLedger = 3;
    show(facts);
    click("logShowFailures");
    EXPECT_TRUE(failures->isVisible());
    failures->close();
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();
}

// The run's progress announces the sync screen only; the other screens are not read again for it,
// and the activity lists refill only when the activity itself changed.
TEST_F(SmokeTest, ProgressAnnouncesOnlyTheSyncScreen) {
    QSignalSpy changed(&screens, &ScreenModel::changed);
    QSignalSpy sync(&screens, &ScreenModel::syncChanged);
    auto* recent = qobject_cast<QAbstractItemModel*>(screens.recentRows());
    ASSERT_NE(recent, nullptr);
    // The list has to start empty, or the single row expected below would prove nothing.
    ASSERT_EQ(recent->rowCount(), 0);

    // Fed straight into the run controller, without a sync and without a Started event before it.
    // No total was announced, and the text below reads 1 / 1 photos.
    exporter.run().handleEvent(ExportEvents::Advanced{1, 100, test::item(1, "IMG_0001.HEIC")});
    EXPECT_EQ(changed.count(), 0);
    // At least one, not exactly one: how often the model announces the same change is left open,
    // while the zero for the other screens is strict.
    EXPECT_GE(sync.count(), 1);
    EXPECT_EQ(recent->rowCount(), 1);
    EXPECT_EQ(screens.sync().value("countsText").toString(), "1 / 1 photos");

    // A change the other screens show still reaches them.
    exporter.activity().setShowAll(true);
    EXPECT_GE(changed.count(), 1);
}

// Each screen is announced only by the parts of the controller it shows: a refused scan (a new
// status line) reaches none of the onboarding, settings, failures or completion; the policy
// reaches the settings only; the library reaches the onboarding but not the settings; the run's
// progress reaches none of them (nor the screen choice), its end the completion and the settings.
TEST_F(SmokeTest, EachScreenIsAnnouncedOnlyByWhatItShows) {
    QSignalSpy changed(&screens, &ScreenModel::changed);
    QSignalSpy onboardingScreen(&screens, &ScreenModel::onboardingChanged);
    QSignalSpy settingsScreen(&screens, &ScreenModel::settingsChanged);
    QSignalSpy failuresScreen(&screens, &ScreenModel::failuresChanged);
    QSignalSpy completionScreen(&screens, &ScreenModel::completionChanged);
    // The order is onboarding, settings, failures, completion. `changed` is kept out of it because
    // it is allowed to fire where these four must stay silent.
    const auto counts = [&] {
        return std::vector<qsizetype>{onboardingScreen.count(), settingsScreen.count(),
                                      failuresScreen.count(), completionScreen.count()};
    };
    const auto clear = [&] {
        for (QSignalSpy* spy :
             {&changed, &onboardingScreen, &settingsScreen, &failuresScreen, &completionScreen}) {
            spy->clear();
        }
    };

    // Makes sure that the scan below is refused. With access granted it would really start, and
    // the four zeros would be about something else.
    ASSERT_FALSE(exporter.library().accessGranted());
    exporter.scan().scanLibrary();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 0, 0}));

    clear();
    // Picks a policy different from the current one, because setting the value already held
    // announces no change.
    const ResourcePolicy other = exporter.resourcePolicy() == ResourcePolicy::both
                                     ? ResourcePolicy::originals
                                     : ResourcePolicy::both;
    exporter.setResourcePolicy(other);
    EXPECT_GE(settingsScreen.count(), 1);
    EXPECT_EQ(onboardingScreen.count(), 0);
    EXPECT_EQ(failuresScreen.count(), 0);
    EXPECT_EQ(screens.resourcePolicy(), QString::fromLatin1(rawValue(other).data()));

    clear();
    exporter.library().acknowledgeWelcome();
    EXPECT_GE(onboardingScreen.count(), 1);
    EXPECT_EQ(settingsScreen.count(), 0);
    EXPECT_EQ(failuresScreen.count(), 0);

    clear();
    RunController& run = exporter.run();
    // Two assets of 200 bytes in all are announced, one is finished and another is half done: the
    // usual traffic of a running sync. None of the three events may wake the other screens.
    run.handleEvent(ExportEvents::Started{2, 200});
    run.handleEvent(ExportEvents::Advanced{1, 100, test::item(1, "IMG_0001.HEIC")});
    run.handleEvent(ExportEvents::AssetProgress{"IMG_0002.HEIC", 0.5});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 0, 0}));

    clear();
    // The end repeats the 2 assets and 200 bytes from the start, with no failures. From here on
    // the completion screen is the one to show, and the settings are told too, since what they
    // allow depends on whether a sync is running.
    run.handleEvent(ExportEvents::Finished{false, std::nullopt, 2, 0, 200});
    EXPECT_GE(completionScreen.count(), 1);
    EXPECT_GE(settingsScreen.count(), 1);
    EXPECT_EQ(onboardingScreen.count(), 0);
    EXPECT_EQ(screens.screen(), "complete");
}

// Closing the window during a sync asks first; keeping on syncing leaves the window open.
TEST_F(SmokeTest, ClosingDuringASyncAsksFirst) {
    load(syncing());
    // The close request is turned down while the facts show a sync, so the window is still visible
    // afterwards and the dialog is open in it.
    window->close();
    settle();
    auto* dialog = window->findChild<QObject*>(QStringLiteral("quitDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(window->isVisible());
    screenshot(QStringLiteral("quit-during-sync"));
    // The same call that dismissing the dialog makes. It leaves both the window and the pinned
    // sync alone.
    QMetaObject::invokeMethod(dialog, "reject");
    settle();
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_TRUE(window->isVisible());
}

// Reset asks first and says what it removes.
TEST_F(SmokeTest, ResetAsksFirst) {
    load(test::readyFacts());
    QMetaObject::invokeMethod(window, "showSettings");
    settle();
    auto* settingsWindow = window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow"));
    ASSERT_NE(settingsWindow, nullptr);
    // A small settings window, so the picture also shows whether the confirmation still fits.
    settingsWindow->resize(460, 420);
    click("resetButton", settingsWindow);
    auto* dialog = settingsWindow->findChild<QObject*>(QStringLiteral("resetDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    // The warning has to name the folder concerned, not just say that something will be removed.
    // The test stops at the question, so nothing is reset.
    EXPECT_TRUE(text("resetWarning", settingsWindow).contains("/media/disk/Backup"));
    screenshot(QStringLiteral("reset-confirmation"), settingsWindow);
}

// Qt's own folder dialog (the one used when the desktop offers none): it answers with the folder
// the user opened, not a folder inside it, also when that folder is empty or was typed in.
TEST_F(SmokeTest, FolderDialogAnswersWithTheOpenedFolder) {
    DesktopDialogs dialogs(chooser);
    // Forces Qt's own dialog, which is made of widgets that the test can find and type into; a
    // native one belongs to the desktop and can't be driven like that.
    dialogs.setNativeAllowed(false);
    // The two subfolders are there as wrong answers: a dialog that picks an entry of the open
    // folder would return 2017 instead of Pictures.
    const std::filesystem::path pictures = home.path() / "Pictures";
    std::filesystem::create_directories(pictures / "2017");
    std::filesystem::create_directories(pictures / "2018");
    const std::filesystem::path empty = home.path() / "Empty";
    std::filesystem::create_directories(empty);

    struct Case {
        std::filesystem::path startAt;
        std::filesystem::path typed;
    };
    // In turn: a folder with subfolders accepted as it is, an empty one where no entry can be
    // selected, and a path typed while another folder is open.
    const Case cases[] = {{pictures, {}}, {empty, {}}, {home.path(), pictures}};
    for (const Case& c : cases) {
        std::optional<std::filesystem::path> answer;
        // The call returns before there is an answer. The callback writes into `answer`, a local
        // of this round, so the dialog has to be finished before the round ends.
        services.chooseFolder(
            {"Choose", "Choose the folder", c.startAt},
            [&](std::optional<std::filesystem::path> chosen) { answer = chosen; });
        QFileDialog* dialog = dialogs.openDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        settle();
        // The object name of the input line inside QFileDialog, not one given by this program.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Without a typed path the line keeps what the dialog put there, because that is what a
        // user meets who opens a folder and presses Return.
        if (!c.typed.empty()) {
            name->setText(QString::fromStdString(c.typed.string()));
        }
        QTest::keyClick(name, Qt::Key_Return);
        settle();
        const std::filesystem::path expected = c.typed.empty() ? c.startAt : c.typed;
        // An empty value means either that the callback never ran or that it reported no choice;
        // neither counts as an answer here.
        ASSERT_TRUE(answer.has_value()) << expected;
        EXPECT_EQ(*answer, expected);
        EXPECT_EQ(dialogs.openDialog(), nullptr);
    }
}

// The real controller, not pinned: a catalog library and an empty destination remembered from
// an earlier session, the launch check run by the window, then the sync started and finished
// through the window's own button.
TEST_F(SmokeTest, SyncsACatalogLibraryThroughTheMainButton) {
    test::CatalogFolder catalog;
    nlohmann::json assets = nlohmann::json::array();
    for (int i = 0; i < 6; ++i) {
        const std::string name = "IMG_" + std::to_string(100 + i) + ".JPG";
        // The dates start at 2021-03-01 00:00 UTC and go up by 86,400 seconds, one day, so the six
        // photos fall on 1 to 6 March.
        assets.push_back({{"id", "asset-" + std::to_string(i)},
                          {"creationDate", 1614556800.0 + 86400.0 * i},
                          {"modificationDate", 1614556800.0 + 86400.0 * i},
                          {"mediaType", 1},
                          {"resources", {catalog.resource(1, name, test::patternBytes(4000))}}});
    }
    catalog.writeCatalog({{"name", "Family photos"},
                          {"authorization", 3},
                          {"authorizationAfterRequest", 3},
                          {"assets", assets}});
    const std::filesystem::path destination = home.path() / "Archive";
    std::filesystem::create_directories(destination);
    AppSettings saved;
    saved.libraryBookmark = FolderBookmark::create(catalog.catalogPath());
    saved.destinationBookmark = FolderBookmark::create(destination);
    ASSERT_TRUE(saved.libraryBookmark && saved.destinationBookmark);
    // Saved before the second Exporter is built from the same store, so that it finds both folders
    // as if an earlier session had chosen them.
    settings.save(saved);

    // A controller beside the fixture's own, which stays idle. The screen model made for it gets
    // no facts pinned, so the window shows what really happens.
    Exporter live(services, options());
    ScreenModel liveScreens(&live);
    AppContext liveContext(&live, &liveScreens, &chooser, true);
    // Repeats the steps of load() without calling it, since load() would pin facts on the
    // fixture's model.
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine->load(QUrl(QStringLiteral("qrc:/Harbory/qml/Main.qml")));
    ASSERT_EQ(engine->rootObjects().size(), 1);
    window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // All three conditions are needed: the right screen, a button that takes the click,
            // and no scan still changing the numbers.
            return liveScreens.screen() == "ready" && isEnabled("mainButton") &&
                   !live.scan().isScanning();
        },
        20000))
        << liveScreens.screen().toStdString() << " " << live.status();
    EXPECT_EQ(text("sourceTitle"), "Family photos");
    EXPECT_EQ(text("mainButton"), "Sync from Family photos");
    screenshot(QStringLiteral("live-ready"));

    auto* button = qobject_cast<QQuickItem*>(find("mainButton"));
    ASSERT_NE(button, nullptr);
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());

    // Waits for the screen rather than for the run, so the step from the finished run to the
    // completion screen is covered too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveScreens.screen() == "complete"; }, 30000))
        << liveScreens.screen().toStdString() << " " << live.status();
    EXPECT_EQ(text("completeTitle"), "Sync complete");
    EXPECT_EQ(property("completionStat0", "value").toString(), "6");
    EXPECT_FALSE(isVisible("retryButton"));
    screenshot(QStringLiteral("live-complete"));
    // The live context, model and exporter are locals and go at the end of this function, before
    // the fixture's destructor runs. The engine whose QML reads from them has to go first.
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A new user with the keyboard only: Enter through the welcome, the folder chooser answered by
// typing the path and Return, the same for the destination, Enter starts the sync, and the
// completion screen is reached without a single click.
TEST_F(SmokeTest, OnboardingToAFinishedSyncWithTheKeyboardOnly) {
    // A folder of photos whose name has an "&" in it.
    const std::filesystem::path library = home.path() / "Porto & the Algarve";
    std::filesystem::create_directories(library);
    const std::filesystem::path data = HARBORY_CORE_TEST_DATA_DIR;
    // Real image files in three formats, so the folder is read as an ordinary photo folder and not
    // through a catalog. Their number is the count expected on the completion screen.
    for (const char* name : {"exif-date.jpg", "gradient.png", "grid-120x100.heic"}) {
        std::filesystem::copy_file(data / name, library / name);
    }
    const std::filesystem::path destination = home.path() / "Archive";
    std::filesystem::create_directories(destination);

    DesktopDialogs dialogs(chooser);
    dialogs.setNativeAllowed(false);
    // Nothing was saved to the settings here, so this controller starts as it does for a new user.
    Exporter live(services, options());
    ScreenModel liveScreens(&live);
    AppContext liveContext(&live, &liveScreens, &chooser, true);
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine->load(QUrl(QStringLiteral("qrc:/Harbory/qml/Main.qml")));
    ASSERT_EQ(engine->rootObjects().size(), 1);
    window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    ASSERT_NE(window, nullptr);
    // Without an active window no item has the active focus, and the Enter keys below would reach
    // no button.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Answers the folder dialog the way a person at the keyboard would. It waits for the dialog
    // first, because it opens some time after the key that asked for it, and at the end checks
    // that it is gone, so the next call can't take the old one for the new.
    const auto answerDialog = [&](const std::filesystem::path& folder) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.openDialog() != nullptr; }, 10000));
        QFileDialog* dialog = dialogs.openDialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        settle();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Selects the text already in the line, so the typed path replaces it instead of being
        // added to it.
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(folder.string()));
        QTest::keyClick(name, Qt::Key_Return);
        settle();
        EXPECT_EQ(dialogs.openDialog(), nullptr);
    };

    ASSERT_TRUE(QTest::qWaitFor([&] { return liveScreens.screen() == "onboarding"; }, 10000));
    // Welcome, then the folder step: Enter presses the step's own button each time.
    const QString welcome = text("onboardingPrimary");
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    // Enter has to have moved the onboarding on; otherwise the next key would press the welcome
    // button again.
    ASSERT_NE(text("onboardingPrimary"), welcome);
    // Asks the model which action the primary button stands for. It is a better sign of the
    // current step than the button's text, as both folder steps say "Choose folder…".
    const auto primaryAction = [&] {
        return liveScreens.onboarding().value(QStringLiteral("primaryAction")).toString();
    };
    // The desktop gives the focus back to the main window when a dialog closes.
    const auto backToWindow = [&] {
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
    };
    ASSERT_EQ(primaryAction(), "library.requestPhotosAccess");
    QTest::keyClick(window, Qt::Key_Return);
    answerDialog(library);
    // The library is taken in after the dialog has closed, so the next step is awaited and not
    // expected at once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return primaryAction() == "destination.chooseDestination"; }, 10000))
        << primaryAction().toStdString();
    backToWindow();
    QTest::keyClick(window, Qt::Key_Return);
    answerDialog(destination);
    backToWindow();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return liveScreens.screen() == "ready" && isEnabled("mainButton") &&
                   !live.scan().isScanning();
        },
        20000))
        << liveScreens.screen().toStdString() << " " << live.status();
    // The name's "&" is doubled, so the button shows it instead of taking it for a mnemonic.
    EXPECT_EQ(text("mainButton"), "Sync from Porto && the Algarve");
    // No item is focused by the test: the ready screen itself has to let Enter start the sync.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveScreens.screen() == "complete"; }, 30000))
        << liveScreens.screen().toStdString() << " " << live.status();
    EXPECT_EQ(property("completionStat0", "value").toString(), "3");
    screenshot(QStringLiteral("keyboard-complete"));
    // As in the other live test, the QML goes before the local objects it reads from.
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The window's shortcuts: Ctrl+, opens Settings, F10 opens the menu where the keyboard chooses
// "About Harbory", and Esc and Ctrl+W close each of those windows again.
TEST_F(SmokeTest, ShortcutsOpenAndCloseTheSecondaryWindows) {
    load(test::readyFacts());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Both windows exist from the start and are merely hidden, so they can be looked up before a
    // shortcut opens them.
    auto* settingsWindow = window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow"));
    auto* aboutWindow = window->findChild<QQuickWindow*>(QStringLiteral("aboutWindow"));
    ASSERT_NE(settingsWindow, nullptr);
    ASSERT_NE(aboutWindow, nullptr);

    const auto openSettings = [&] {
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        settle();
    };
    // The keys go to the main window, because the menu opens inside it. One step down from the
    // freshly opened menu has to land on the About entry, so a new entry above it changes this
    // sequence.
    const auto openAbout = [&] {
        QTest::keyClick(window, Qt::Key_F10);
        settle();
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        settle();
    };
    // How to open a window, which one should appear, and the key combination that should close it
    // again.
    struct Case {
        const char* name;
        std::function<void()> open;
        QQuickWindow* shown;
        QKeyCombination close;
    };
    const Case cases[] = {
        {"settings, Esc", openSettings, settingsWindow, QKeyCombination(Qt::Key_Escape)},
        {"settings, Ctrl+W", openSettings, settingsWindow,
         QKeyCombination(Qt::ControlModifier, Qt::Key_W)},
        {"about, Ctrl+W", openAbout, aboutWindow, QKeyCombination(Qt::ControlModifier, Qt::Key_W)},
        // Again: the menu opens a second time after it was used from the keyboard.
        {"about again, Esc", openAbout, aboutWindow, QKeyCombination(Qt::Key_Escape)},
    };
    for (const Case& c : cases) {
        c.open();
        ASSERT_TRUE(c.shown->isVisible()) << c.name;
        // The closing shortcut belongs to the secondary window and works while that window is the
        // active one.
        c.shown->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.shown)) << c.name;
        QTest::keyClick(c.shown, c.close.key(), c.close.keyboardModifiers());
        settle();
        EXPECT_FALSE(c.shown->isVisible()) << c.name;
        // Hands the activation back, since the next case starts with a shortcut of the main
        // window.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
}

// A lone Alt opens the menu every time: again after Esc or Alt closed it (the focus is then
// no longer on the screen), but not when Alt was held for another key.
TEST_F(SmokeTest, LoneAltOpensTheMenuEveryTime) {
    load(test::readyFacts());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QObject* menu = window->findChild<QObject*>(QStringLiteral("appMenu"));
    ASSERT_NE(menu, nullptr);
    // Waits before it reads, so the checks below may follow directly after a key.
    const auto menuOpen = [&] {
        settle();
        return menu->property("visible").toBool();
    };
    // Press and release are sent separately, with nothing in between: that is what makes it a lone
    // Alt.
    const auto alt = [&] {
        QTest::keyPress(window, Qt::Key_Alt);
        QTest::keyRelease(window, Qt::Key_Alt);
    };

    alt();
    EXPECT_TRUE(menuOpen()) << "the first Alt";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(menuOpen()) << "Esc";
    alt();
    EXPECT_TRUE(menuOpen()) << "Alt after Esc";
    // The third Alt finds the menu open and has to close it, so the key toggles instead of opening
    // twice.
    alt();
    EXPECT_FALSE(menuOpen()) << "Alt while the menu is open";
    alt();
    EXPECT_TRUE(menuOpen()) << "Alt after Alt";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(menuOpen());

    // Alt held for another key is no lone Alt.
    QTest::keyPress(window, Qt::Key_Alt);
    // The F arrives between the press and the release of Alt, so the release no longer counts as a
    // lone Alt and the menu stays shut.
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_Alt);
    EXPECT_FALSE(menuOpen()) << "Alt+F";
    // Shows that the key combination left no trace: the next lone Alt works again.
    alt();
    EXPECT_TRUE(menuOpen()) << "Alt after Alt+F";

    // After the menu was used from the keyboard (About, closed again with Esc).
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(menuOpen());
    auto* aboutWindow = window->findChild<QQuickWindow*>(QStringLiteral("aboutWindow"));
    ASSERT_NE(aboutWindow, nullptr);
    ASSERT_TRUE(aboutWindow->isVisible());
    aboutWindow->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(aboutWindow));
    QTest::keyClick(aboutWindow, Qt::Key_Escape);
    settle();
    ASSERT_FALSE(aboutWindow->isVisible());
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The focus has been in the menu, in another window and back by now, which is the longest way
    // round before an Alt in this test.
    alt();
    EXPECT_TRUE(menuOpen()) << "Alt after the menu opened About";
    QTest::keyClick(window, Qt::Key_Escape);
}

// Every screen at the smallest window and a large one, in a light and a dark palette: besides
// the QML warnings, each text must read at 4.5:1 against what is under it and nothing may be
// drawn over anything else.
TEST_F(SmokeTest, EveryScreenReadsInLightAndDarkAtEachSize) {
    // Holds a function and not finished facts, so each pass through the palettes and sizes starts
    // from facts that nothing has touched.
    struct State {
        const char* name;
        std::function<ScreenFacts()> facts;
    };
    // Returns a function for one onboarding step. The step is captured by value because the
    // argument is gone by the time the inner function runs.
    const auto onboardingAt = [](OnboardingStep step) {
        return [step] {
            ScreenFacts facts;
            facts.didCompleteLaunchCheck = true;
            facts.onboardingStep = step;
            return facts;
        };
    };
    const State states[] = {
        {"welcome", onboardingAt(OnboardingStep::welcome)},
        {"grant", onboardingAt(OnboardingStep::grantPhotos)},
        {"limited", onboardingAt(OnboardingStep::limitedAccess)},
        {"ready",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.preflight = PreflightVariant::Incremental{1234, 300'000'000, test::march5};
             return facts;
         }},
        {"ready-unreadable",
         [] {
             // Puts the most on one ready screen: unreadable parts, failures and a long status
             // line together. That is where texts are most likely to run into each other at the
             // small size.
             ScreenFacts facts = withUnreadable();
             facts.preflight = PreflightVariant::Incremental{1234, 300'000'000, test::march5};
             facts.failedInLedger = 3;
             // A sentence with placeholders and its values kept apart, so that it can be
             // translated first and filled in afterwards. %1 becomes Backup and %2 the number.
             facts.status = StatusLine{"Lost the connection to %1. Reconnect the disk and re-run "
                                       "to continue — %2 downloaded so far.",
                                       {std::string("Backup"), 1234LL}};
             return facts;
         }},
        {"not-enough-space",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.freeBytes = 1'000'000'000;
             facts.spaceVerdict = SpaceVerdict::evaluate(2'500'000'000, 1'000'000'000);
             facts.canSync = false;
             return facts;
         }},
        {"library-missing",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.accessGranted = false;
             facts.canSync = false;
             facts.stats.reset();
             facts.spaceVerdict.reset();
             facts.libraryProblem =
                 LibraryProblem{LibraryProblem::Kind::missing, "/media/disk/Pictures", ""};
             return facts;
         }},
        {"with-failures", withFailures},
        {"syncing", syncing},
        {"paused",
         [] {
             ScreenFacts facts = syncing();
             facts.isPaused = true;
             return facts;
         }},
        {"expanded-log",
         [] {
             ScreenFacts facts = syncing();
             facts.showAllActivity = true;
             return facts;
         }},
        {"complete",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.completion = CompletionSummary{12345, 2'500'000'000, 0, "Backup"};
             return facts;
         }},
        {"complete-failures",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.completion = CompletionSummary{12000, 2'400'000'000, 345, "Backup"};
             return facts;
         }},
    };
    struct Size {
        const char* name;
        QSize size;
    };
    const Size sizes[] = {{"small", {720, 520}}, {"large", {1440, 900}}};
    load(test::readyFacts());
    // The window opens no larger than the screen, also where a scale of 2 leaves little room.
    const QSize available = window->screen()->availableSize();
    EXPECT_LE(window->width(), available.width());
    EXPECT_LE(window->height(), available.height());
    for (bool dark : {false, true}) {
        // The palette changes while the window is open, so the screens also have to follow a
        // switch of the desktop theme.
        QGuiApplication::setPalette(dark ? darkPalette() : QPalette());
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Size& size : sizes) {
            window->resize(size.size);
            for (const State& state : states) {
                // Thirteen states in two sizes and two palettes make 52 pictures, each with the
                // checks that screenshot() brings along.
                show(state.facts());
                screenshot(QStringLiteral("read-%1-%2-%3")
                               .arg(QLatin1String(state.name), theme, QLatin1String(size.name)));
            }
        }
        // Returns to a plain ready screen, so the settings are shown in their ordinary state
        // whichever entry comes last in the list above.
        show(test::readyFacts());
        QMetaObject::invokeMethod(window, "showSettings");
        QMetaObject::invokeMethod(window, "showAbout");
        settle();
        for (const char* name : {"settingsWindow", "aboutWindow"}) {
            auto* secondary = window->findChild<QQuickWindow*>(QString::fromLatin1(name));
            ASSERT_NE(secondary, nullptr) << name;
            screenshot(QStringLiteral("read-%1-%2").arg(QLatin1String(name), theme), secondary);
            // Closed again so that the next palette begins with the main window alone.
            secondary->close();
        }
    }
    QGuiApplication::setPalette(QPalette());
}

// In German: the built-in translation is found for the locale and every screen shows its texts
// translated, from QML and from the presenters, with German plural forms for counted texts;
// also the controller's own texts: the remaining time, sizes and dates, the unreadable parts, a
// status line and the last automatic sync (the time zone is UTC, set in main). The longer German
// texts must read and fit like the English ones, in light and dark, small and large.
TEST_F(SmokeTest, EveryScreenSpeaksGerman) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // Set before the window is loaded, because numbers, dates and sizes are formatted with the
    // default locale. It applies to the whole process and is put back at the end.
    QLocale::setDefault(german);
    // Has to live as long as the window shows translated texts, so the engine is reset before this
    // object goes out of scope.
    const Translations translations(german);
    ASSERT_TRUE(translations.found());
    UnattendedOutcome automatic;
    // Today at 09:12, so that the line can say "heute 09:12" on whatever day the test runs.
    automatic.finishedAt = QDateTime(QDate::currentDate(), QTime(9, 12)).toSecsSinceEpoch();
    automatic.status = UnattendedOutcome::Status::ended;
    automatic.newCount = 14;
    UnattendedOutcomeFile::save(UnattendedOutcomeFile::defaultURL(), automatic);
    // The other tests' ready screens show no automatic sync.
    const std::shared_ptr<void> forgetAutomatic(nullptr, [](void*) {
        // This runs when the test leaves its scope, also after a failed assertion: a shared_ptr
        // calls its deleter even when it holds a null pointer, which a unique_ptr would not do.
        // The error code keeps a file that is already gone from throwing.
        std::error_code ignored;
        std::filesystem::remove(UnattendedOutcomeFile::defaultURL(), ignored);
    });
    // The context was built with the fixture, before the file above was written, so it has to be
    // told to read again.
    QMetaObject::invokeMethod(context.automation(), "refresh");
    ScreenFacts welcome;
    welcome.didCompleteLaunchCheck = true;
    load(welcome);

    struct Case {
        const char* name;
        std::function<ScreenFacts()> facts;
        const char* objectName;
        const char* expected;
    };
    // Each entry names a state, one object in it and its exact German text. Together they cover
    // fixed texts, plurals, grouping with a dot, the decimal comma and filled-in placeholders, so
    // a failing entry shows which of these is broken.
    const Case cases[] = {
        {"welcome", [&] { return welcome; }, "onboardingTitle", "Holen Sie Ihre Fotos nach Hause"},
        {"welcome button", [&] { return welcome; }, "onboardingPrimary", "Los geht’s"},
        {"ready", [] { return test::readyFacts(); }, "mainButton", "Aus Pictures synchronisieren"},
        {"ready footer", [] { return test::readyFacts(); }, "exportReportButton",
         "Bericht exportieren …"},
        {"ready, one failure",
         [] {
             ScreenFacts facts = withFailures();
             // Three rows remain in the facts, but the sentence goes by this number, so 1 brings
             // out the singular form.
             facts.failedInLedger = 1;
             return facts;
         },
         "readyFailuresText", "1 Objekt wurde nicht kopiert."},
        {"ready, failures", withFailures, "readyFailuresText", "3 Objekte wurden nicht kopiert."},
        {"syncing", syncing, "pauseButton", "Anhalten"},
        {"syncing counts", syncing, "syncCounts", "1.234 / 5.000 Fotos"},
        {"syncing, minutes left", syncing, "etaText", "noch etwa 3 Minuten"},
        {"syncing, hours left",
         [] {
             ScreenFacts facts = syncing();
             // 61 minutes split into 1 hour and 1 minute, both in the singular.
             facts.etaMinutes = 61;
             return facts;
         },
         "etaText", "noch etwa 1 Stunde 1 Minute"},
        {"syncing, bytes",
         [] {
             ScreenFacts facts = syncing();
             // 1,250,000,000 bytes read as 1,25 GB and the total as 12,5 GB: decimal units, a
             // comma, and no trailing zero.
             facts.copiedBytes = 1'250'000'000;
             facts.totalBytesToSync = 12'500'000'000;
             return facts;
         },
         "syncBytes", "1,25 GB von 12,5 GB"},
        {"ready, sizes and dates",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.preflight = PreflightVariant::Incremental{1234, 300'000'000, test::march5};
             return facts;
         },
         "sourceSubtitle", "12.345 Objekte · 2,5 GB · zuletzt synchronisiert: 5. März"},
        {"ready, unreadable", withUnreadable, "readyUnreadableText",
         "1 Ordner und 6 Dateien in Ihrer Bibliothek können nicht gelesen und deshalb nicht "
         "synchronisiert werden."},
        {"ready, unreadable list", withUnreadable, "readyUnreadableDetail",
         "/Pictures/Locked/: Permission denied\n/Pictures/a0.jpg: Input/output error\n"
         "/Pictures/a1.jpg: Input/output error\n/Pictures/a2.jpg: Input/output error\n"
         "/Pictures/a3.jpg: Input/output error\n… und 2 weitere"},
        {"ready, status line",
         [] {
             ScreenFacts facts = test::readyFacts();
             // The template is the English source text and the key to the translation. The 1234 is
             // passed as a number and not as text, so it can come out as 1.234 in German.
             facts.status = StatusLine{"Ran out of space on %1. Free some up and re-run to "
                                       "continue — %2 downloaded so far.",
                                       {std::string("Backup"), 1234LL}};
             return facts;
         },
         "statusLine",
         "Kein Platz mehr auf Backup. Schaffen Sie Platz und starten Sie erneut, um fortzusetzen "
         "– bisher 1.234 heruntergeladen."},
        {"ready, last automatic sync", [] { return test::readyFacts(); }, "lastAutomaticSync",
         "Letzte automatische Synchronisierung: heute 09:12, 14 neue Fotos"},
        {"expanded log",
         [] {
             ScreenFacts facts = syncing();
             facts.showAllActivity = true;
             return facts;
         },
         "compactText", "Synchronisierung … 1.234 / 5.000"},
        {"some folders unreadable",
         [&] {
             ScreenFacts facts = welcome;
             facts.onboardingStep = OnboardingStep::limitedAccess;
             return facts;
         },
         "onboardingSecondary", "Ohne sie fortfahren"},
        {"complete",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.completion = CompletionSummary{12345, 2'500'000'000, 0, "Backup"};
             return facts;
         },
         "openArchiveButton", "Archiv öffnen"},
        {"complete subtitle",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.completion = CompletionSummary{12345, 2'500'000'000, 0, "Backup"};
             return facts;
         },
         "completeSubtitle", "Ihre Fotos sind jetzt nach Datum geordnet in Ihrem Archiv:"},
        {"complete, failures",
         [] {
             ScreenFacts facts = test::readyFacts();
             // Nothing copied and a failed count above a thousand: the title needs the plural and
             // the grouping at once.
             facts.completion = CompletionSummary{0, 2'000'000, 1345, "Backup"};
             return facts;
         },
         "completeTitle", "1.345 Objekte konnten weiterhin nicht kopiert werden"},
    };
    for (const Case& c : cases) {
        show(c.facts());
        EXPECT_EQ(text(c.objectName), QString::fromUtf8(c.expected)) << c.name;
    }
    // The window still shows the last case of the loop, the completion with failures, so a new
    // case at the end of the list changes this picture.
    screenshot(QStringLiteral("german-complete-failures"));
    ScreenFacts complete = test::readyFacts();
    complete.completion = CompletionSummary{12345, 2'500'000'000, 0, "Backup"};
    show(complete);
    EXPECT_EQ(property("completionStat0", "value").toString(), "12.345");
    EXPECT_EQ(property("completionStat1", "value").toString(), "2,5 GB");

    struct State {
        const char* name;
        std::function<ScreenFacts()> facts;
    };
    const State states[] = {
        {"syncing",
         [] {
             ScreenFacts facts = syncing();
             // 125 minutes give 2 hours and 5 minutes, so both parts are in the plural and the
             // text is longer than with 61.
             facts.etaMinutes = 125;
             return facts;
         }},
        {"ready",
         [] {
             ScreenFacts facts = withUnreadable();
             facts.preflight = PreflightVariant::Incremental{1234, 300'000'000, test::march5};
             facts.failedInLedger = 3;
             facts.status = StatusLine{"Lost the connection to %1. Reconnect the disk and re-run "
                                       "to continue — %2 downloaded so far.",
                                       {std::string("Backup"), 1234LL}};
             return facts;
         }},
        {"complete",
         [] {
             ScreenFacts facts = test::readyFacts();
             facts.completion = CompletionSummary{
                 12000, 2'400'000'000, 345, "Backup", 2, 3, withUnreadable().unreadable};
             return facts;
         }},
    };
    for (const bool dark : {false, true}) {
        QGuiApplication::setPalette(dark ? darkPalette() : QPalette());
        for (const QSize size : {QSize(720, 520), QSize(1440, 900)}) {
            window->resize(size);
            // Three crowded states in two sizes and two palettes make twelve pictures; the longer
            // words have to pass the same contrast and overlap checks as the English ones.
            for (const State& state : states) {
                show(state.facts());
                screenshot(QStringLiteral("german-%1-%2-%3")
                               .arg(QLatin1String(state.name),
                                    dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                    size.width() == 720 ? QStringLiteral("small")
                                                        : QStringLiteral("large")));
            }
        }
    }
    QGuiApplication::setPalette(QPalette());

    QMetaObject::invokeMethod(window, "showSettings");
    settle();
    auto* settingsWindow = window->findChild<QQuickWindow*>(QStringLiteral("settingsWindow"));
    ASSERT_NE(settingsWindow, nullptr);
    EXPECT_EQ(text("resetButton", settingsWindow), QString::fromUtf8("Fortschritt zurücksetzen …"));
    EXPECT_EQ(settingsWindow->title(), "Einstellungen");
    screenshot(QStringLiteral("german-settings"), settingsWindow);
    settingsWindow->close();
    // The window goes first, while the translation and the German locale it was built with still
    // exist. The locale then returns to the one main() set, which the English texts of the other
    // tests rely on.
    engine.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The readability check itself, on small scenes whose answer is known: a faint text is found on
// the window, on a fill painted under it and through an ancestor's opacity, a readable one is
// not; items drawn over one another are found, items side by side or clipped away are not.
TEST(ReadabilityCheckTest, FindsFaintTextsAndOverlapsInKnownScenes) {
    // `items` is QML placed inside a small white window; the two numbers are how many faint texts
    // and how many overlaps the checks should report.
    struct Case {
        const char* name;
        const char* items;
        int faint;
        int overlapping;
    };
    // The contrast ratios lie well on either side of 4.5:1. #999999 on white has about 2.8, white
    // on #1c62b9 about 6, and #333333 on black about 1.7. Black at an opacity of 0.3 turns into a
    // light grey on white, with a ratio of about 2.1, though the text's own colour is black.
    const Case cases[] = {
        {"grey on white", R"(Text { text: "grey"; color: "#999999" })", 1, 0},
        {"black on white", R"(Text { text: "black"; color: "black" })", 0, 0},
        {"white on a dark fill",
         R"(Rectangle { width: 100; height: 40; color: "#1c62b9"
                Text { text: "on fill"; color: "white" } })",
         0, 0},
        {"dark grey on a black fill",
         R"(Rectangle { width: 100; height: 40; color: "black"
                Text { text: "on fill"; color: "#333333" } })",
         1, 0},
        {"faded by its parent",
         R"(Item { width: 100; height: 40; opacity: 0.3
                Text { text: "faded"; color: "black" } })",
         1, 0},
        {"disabled text is left alone",
         R"(Item { width: 100; height: 40; enabled: false
                Text { text: "off"; color: "#cccccc" } })",
         0, 0},
        {"two texts on one place",
         R"(Text { text: "first"; color: "black" }
            Text { y: 4; text: "second"; color: "black" })",
         0, 1},
        {"side by side",
         R"(Row { Text { text: "first"; color: "black" } Text { text: "second"; color: "black" } })",
         0, 0},
        {"one clipped away",
         R"(Item { width: 200; height: 20; clip: true
                Text { y: 30; text: "hidden"; color: "black" } }
            Text { y: 30; text: "shown"; color: "black" })",
         0, 0},
    };
    for (const Case& c : cases) {
        // A new engine and window for each scene, so that no item of the previous one can be
        // counted.
        QQmlApplicationEngine engine;
        engine.loadData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Window\n"
                                          "Window { width: 200; height: 100; visible: true; "
                                          "color: \"white\"\n") +
                        QByteArray(c.items) + "\n}");
        // A snippet with a mistake in it creates no window and is caught here, before its zero
        // findings could pass for a good result.
        ASSERT_EQ(engine.rootObjects().size(), 1) << c.name;
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr) << c.name;
        QCoreApplication::processEvents();
        EXPECT_EQ(test::faintTexts(window).size(), c.faint)
            << c.name << ": " << test::faintTexts(window).join('\n').toStdString();
        EXPECT_EQ(test::overlappingItems(window).size(), c.overlapping)
            << c.name << ": " << test::overlappingItems(window).join('\n').toStdString();
    }
}

} // namespace
} // namespace harbory

// Prepares the process in the order Qt needs: environment and time zone first, then the drawing
// backend, the application, the locale and the message handler.
int main(int argc, char** argv) {
    // Stands in for the user's home, so default locations that follow these variables lead into a
    // temporary folder. Declared before the application, it is removed after it.
    harbory::test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    // Read when the application object is built, so setting it later would have no effect. With it
    // the tests need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    // Makes the C library take over the new TZ value before anything converts a date.
    tzset();
    // Has to be chosen before the first window sets up its scene graph. Software rendering needs
    // no graphics driver.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Installed after the application object exists, so messages from starting up the platform are
    // not collected. It stays in place for all tests of the process.
    qInstallMessageHandler(harbory::collectWarnings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
