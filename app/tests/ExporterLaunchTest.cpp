/*
 * Builds an Exporter from saved settings, launches it against a scripted catalog and checks the
 * access, onboarding and scan state that results. The settings carry the library and destination
 * bookmarks, and the catalog's JSON carries the assets and the authorization number, so a test
 * prepares these before it calls make() and launch(). Later tests change the number, the policy or
 * the chooser's answer and follow the effect through the library controller to the scan. Much of
 * that work ends after the call returns, so the tests wait for a condition or settle before they
 * look.
 */
#include "app/Diagnostics.h"
#include "app/tests/ControllerFixture.h"

namespace harbory {
namespace {

using test::waitFor;
namespace fs = std::filesystem;

// Parsing with exceptions turned off gives a discarded value for text that is not valid JSON,
// instead of throwing. A caller therefore has to check is_array() before it indexes the result.
nlohmann::json readDiagnostics() {
    return nlohmann::json::parse(test::readFile(Diagnostics::folder() / Diagnostics::fileName),
                                 nullptr, false);
}

class ExporterLaunchTest : public test::ControllerFixture {};

TEST_F(ExporterLaunchTest, StartsFromTheSettingsWithoutTouchingTheLibrary) {
    Exporter& exporter = make();
    EXPECT_EQ(exporter.resourcePolicy(), ResourcePolicy::both);
    EXPECT_EQ(exporter.destination().savedBookmark(), std::nullopt);
    EXPECT_TRUE(exporter.scan().preflight().is<PreflightVariant::FirstRun>());
    EXPECT_EQ(exporter.onboardingStep(), OnboardingStep::welcome);
    EXPECT_EQ(exporter.library().authState(), AuthState::notDetermined);
    EXPECT_FALSE(exporter.run().isRunActive());
    // Building the Exporter reads the settings but opens no library; that is left to launch().
    EXPECT_EQ(openedLibrary, nullptr);
    EXPECT_EQ(Exporter::current(), &exporter);

    // Saved before the second make() and checked without a launch(), so these values can only have
    // been read while the Exporter was being built.
    settingsStore.save({ResourcePolicy::edited, test::ScriptedPlatformServices::bookmarkFor("/x")});
    Exporter& second = make();
    EXPECT_EQ(second.resourcePolicy(), ResourcePolicy::edited);
    EXPECT_EQ(second.destination().savedBookmark(),
              test::ScriptedPlatformServices::bookmarkFor("/x"));
}

TEST_F(ExporterLaunchTest, LaunchWithoutSavedDestinationOrLibrary) {
    Exporter& exporter = make();
    // The spy is connected before launch(), because the signal comes during that call. It has to
    // come even when there is no library to open, or whatever waits for the launch check would
    // wait for good.
    QSignalSpy completed(&exporter.library(), &LibraryController::didCompleteLaunchCheckChanged);
    launch();
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(exporter.destination().folder(), std::nullopt);
    EXPECT_EQ(exporter.library().authState(), AuthState::notDetermined);
    EXPECT_FALSE(exporter.library().accessGranted());
    EXPECT_EQ(exporter.scan().stats(), std::nullopt);
    EXPECT_EQ(exporter.onboardingStep(), OnboardingStep::welcome);
}

TEST_F(ExporterLaunchTest, LaunchRestoresTheDestinationAndScans) {
    useCatalog(catalogJson(3));
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    launch();
    ASSERT_EQ(exporter.destination().folder(), destinationFolder);
    EXPECT_EQ(exporter.destination().destinationName(), "Archive");
    EXPECT_TRUE(exporter.destination().freeBytes().has_value());
    EXPECT_EQ(exporter.status(), "");
    EXPECT_TRUE(exporter.library().accessGranted());
    EXPECT_EQ(exporter.library().authState(), AuthState::authorized);
    ASSERT_TRUE(exporter.scan().stats().has_value());
    EXPECT_EQ(exporter.scan().stats()->totalAssets, 3);
    EXPECT_EQ(exporter.scan().remainingCount(), 3);
    // Each catalog asset counts 1000 bytes unless the test gives another size, so three assets
    // make 3000. With nothing synced yet, the remaining and the needed bytes are both the whole
    // library.
    EXPECT_EQ(exporter.scan().remainingBytesValue(), 3000);
    EXPECT_EQ(exporter.onboardingStep(), OnboardingStep::ready);
    EXPECT_TRUE(exporter.canSync());
    EXPECT_EQ(exporter.neededBytes(), 3000);
}

TEST_F(ExporterLaunchTest, EachAuthorizationStatusGivesItsState) {
    // One authorization number and the state it must lead to. Number 1 is folded into denied
    // together with 2, and 7, which has no meaning of its own here, must also end as denied and
    // not as access.
    struct Case {
        long raw;
        AuthState state;
        bool granted;
        OnboardingStep step;
    };
    const Case cases[] = {
        {0, AuthState::notDetermined, false, OnboardingStep::welcome},
        // A library chosen before that now refuses: its problem, not the first-run steps.
        {1, AuthState::denied, false, OnboardingStep::photosDenied},
        {2, AuthState::denied, false, OnboardingStep::photosDenied},
        {3, AuthState::authorized, true, OnboardingStep::chooseFolder},
        {4, AuthState::limited, true, OnboardingStep::limitedAccess},
        {7, AuthState::denied, false, OnboardingStep::photosDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        useCatalog(catalogJson(2, c.raw));
        // No destination is saved in this test, so a granted library stops at chooseFolder and not
        // at ready. Limited access has its own step, which comes before the choice of a folder.
        Exporter& exporter = make();
        launch();
        EXPECT_EQ(exporter.library().authState(), c.state);
        EXPECT_EQ(exporter.library().accessGranted(), c.granted);
        // With access, the first scan starts at once.
        EXPECT_EQ(exporter.scan().stats().has_value(), c.granted);
        EXPECT_EQ(exporter.onboardingStep(), c.step);
        // A refusal is a problem to show, but a library not yet asked is not: 1, 2 and 7 give a
        // problem, while 0 gives none although access is missing there too.
        EXPECT_EQ(exporter.library().libraryProblem().has_value(), !c.granted && c.raw != 0);
    }
}

TEST_F(ExporterLaunchTest, RequestShowsTheLibraryChooserAndGrantsAccess) {
    // Only the catalog file is written; no bookmark is saved for it, so launch() has no library to
    // open and the status stays notDetermined. The number 0 is what the library says before the
    // request and 3 what it answers to it.
    catalog.writeCatalog(catalogJson(2, 0, 3));
    // The file holds every entry of this process; this test's are the last three.
    const auto earlier = readDiagnostics();
    // Entries of earlier tests shift the indexes below. With five already there, this test's three
    // are at 5, 6 and 7 and the size must be 8. An unreadable file counts as having none.
    const std::size_t first = earlier.is_array() ? earlier.size() : 0;
    Exporter& exporter = make();
    launch();
    EXPECT_EQ(exporter.library().authState(), AuthState::notDetermined);

    // The answer is queued before the request, as the scripted chooser takes it from this list;
    // with an empty list the chooser counts as dismissed.
    platform.folderAnswers.push_back(catalog.catalogPath());
    exporter.library().requestPhotosAccess();
    ASSERT_TRUE(waitFor([&] { return exporter.library().accessGranted(); }));
    settle();
    EXPECT_TRUE(exporter.library().didAttemptPhotosRequest());
    EXPECT_EQ(exporter.library().authState(), AuthState::authorized);
    ASSERT_EQ(platform.foldersShown.size(), 1u);
    EXPECT_EQ(platform.foldersShown[0].prompt, "Choose");
    // The settings are written in the background, so loading them without this wait could still
    // give the state from before the choice.
    exporter.waitForSavedSettings();
    EXPECT_EQ(settingsStore.load().libraryBookmark,
              test::ScriptedPlatformServices::bookmarkFor(catalog.catalogPath()));
    ASSERT_TRUE(exporter.scan().stats().has_value());
    EXPECT_EQ(exporter.scan().stats()->totalAssets, 2);

    // Three access calls, in order, each with sorted keys.
    const auto entries = readDiagnostics();
    ASSERT_TRUE(entries.is_array());
    ASSERT_EQ(entries.size(), first + 3);
    EXPECT_EQ(entries[first]["message"], "refreshAuthStatus");
    EXPECT_EQ(entries[first]["raw"], 0);
    EXPECT_EQ(entries[first + 1]["message"], "requestPhotosAccess.before");
    EXPECT_EQ(entries[first + 2]["message"], "requestAuthorization.callback");
    EXPECT_EQ(entries[first + 2]["raw"], 3);
    EXPECT_EQ(entries[first + 2]["meaning"], "0=notDet 1=restricted 2=denied 3=auth 4=limited");
}

TEST_F(ExporterLaunchTest, DismissedChooserAndRefusedRequest) {
    catalog.writeCatalog(catalogJson(2, 0, 2));
    Exporter& exporter = make();
    launch();

    exporter.library().requestPhotosAccess(); // no answer scripted: dismissed
    // Nothing is expected to happen, so there is no condition to wait for. The short wait runs the
    // event loop and gives a wrong change the chance to show.
    QTest::qWait(20);
    EXPECT_EQ(exporter.library().authState(), AuthState::notDetermined);
    EXPECT_FALSE(exporter.library().accessGranted());
    EXPECT_EQ(settingsStore.load().libraryBookmark, std::nullopt);

    // This time a folder is chosen but the library answers the request with 2, so choosing a
    // library does not by itself give access.
    platform.folderAnswers.push_back(catalog.catalogPath());
    exporter.library().requestPhotosAccess();
    // Waits for the denied state and not for missing access, which is already true before the
    // request and would end the wait at once.
    ASSERT_TRUE(waitFor([&] { return exporter.library().authState() == AuthState::denied; }));
    EXPECT_FALSE(exporter.library().accessGranted());
    EXPECT_EQ(exporter.onboardingStep(), OnboardingStep::photosDenied);
}

TEST_F(ExporterLaunchTest, LimitedAccessScansAndIsAcknowledged) {
    useCatalog(catalogJson(2, 4));
    Exporter& exporter = make();
    launch();
    EXPECT_TRUE(exporter.library().accessGranted());
    EXPECT_TRUE(exporter.scan().stats().has_value());
    EXPECT_EQ(exporter.onboardingStep(), OnboardingStep::limitedAccess);
    // Accepting changes only the onboarding: access was granted and the scan done before it. No
    // destination is saved, so the next step is choosing one.
    QSignalSpy accepted(&exporter.library(), &LibraryController::limitedAcceptedChanged);
    exporter.library().acceptLimitedAccess();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(exporter.onboardingStep(), OnboardingStep::chooseFolder);
}

TEST_F(ExporterLaunchTest, AChangeOfStatusRescansOrWaitsForTheRun) {
    useCatalog(catalogJson(2, 4));
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    launch();
    ASSERT_TRUE(exporter.scan().stats().has_value());

    // Limited → authorized while idle: a full scan starts at once.
    catalog.writeCatalog(catalogJson(2, 3));
    // The library has to have taken in the rewritten file before the refresh. Otherwise the
    // refresh would still read 4, find no change and start no scan.
    ASSERT_TRUE(waitFor([&] { return openedLibrary->authorizationStatus() == 3; }));
    // Counted through the signal: a continuation whose task has already finished runs at once,
    // so a small library's scan may start and end inside the call.
    QSignalSpy scanStarts(&exporter.scan(), &ScanController::isScanningChanged);
    exporter.library().refreshAuthStatus();
    EXPECT_TRUE(waitFor([&] { return scanStarts.count() >= 1; }));
    settle();

    // Authorized → limited during a run: the scan waits until the run has ended.
    catalog.writeCatalog(catalogJson(2, 4));
    ASSERT_TRUE(waitFor([&] { return openedLibrary->authorizationStatus() == 4; }));
    // The library already says 4, but the controller learns of it only through the refresh below.
    // The run therefore starts under the old status and the change reaches the controller while it
    // is active.
    exporter.run().startSync();
    exporter.library().refreshAuthStatus();
    ASSERT_TRUE(waitFor([&] { return exporter.scan().pendingFullRescan(); }));
    EXPECT_FALSE(exporter.scan().isScanning());
    // Connected while the scan is still held back, so whatever it counts belongs to the scan that
    // the end of the run lets go.
    QSignalSpy scanning(&exporter.scan(), &ScanController::isScanningChanged);
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isSyncing(); }));
    EXPECT_FALSE(exporter.scan().pendingFullRescan());
    EXPECT_GE(scanning.count(), 1);
    settle();
}

TEST_F(ExporterLaunchTest, PolicyChangesAreSavedAndRescanned) {
    useCatalog(catalogJson(2));
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    launch();
    // The file's text is kept to show that setting the same policy again does not write the
    // settings.
    const std::string before = test::readFile(settingsStore.url());

    QSignalSpy changed(&exporter, &Exporter::resourcePolicyChanged);
    QSignalSpy scanning(&exporter.scan(), &ScanController::isScanningChanged);
    // This is the policy already in force. The signal is still emitted, but there is no scan and
    // no save, since the remaining work cannot have changed.
    exporter.setResourcePolicy(ResourcePolicy::both);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(scanning.count(), 0);
    EXPECT_EQ(test::readFile(settingsStore.url()), before);

    exporter.setResourcePolicyName("originals");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_GE(scanning.count(), 1); // the scan may already have ended, as above
    exporter.waitForSavedSettings();
    // A policy change saves the settings as a whole, so both bookmarks are checked too: losing one
    // would make the next launch forget the library or the destination.
    const AppSettings saved = settingsStore.load();
    EXPECT_EQ(saved.resourcePolicy, ResourcePolicy::originals);
    EXPECT_EQ(saved.destinationBookmark,
              test::ScriptedPlatformServices::bookmarkFor(destinationFolder));
    EXPECT_EQ(saved.libraryBookmark,
              test::ScriptedPlatformServices::bookmarkFor(catalog.catalogPath()));
    settle();
}

} // namespace
} // namespace harbory
