// The library sub-controller on its own, with scripted platform services, catalog libraries and
// an owner whose "a run reads the library" the test switches: what each action refuses, what it
// announces to its owner and in which order, and a library that can't be read and comes back.
#include "app/LibraryController.h"

#include "app/tests/ScriptedPlatformServices.h"
#include "core/tests/TestSupport.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace harbory {
namespace {

namespace fs = std::filesystem;

nlohmann::json emptyCatalog(long authorization, long afterRequest) {
    return {{"name", "Family photos"},
            {"authorization", authorization},
            {"authorizationAfterRequest", afterRequest},
            {"assets", nlohmann::json::array()}};
}

class LibraryControllerTest : public ::testing::Test {
protected:
    ~LibraryControllerTest() override { pool.waitForDone(); }

    std::unique_ptr<LibraryController> make() {
        auto open = [](const std::string& location) -> std::shared_ptr<PhotoLibrary> {
            return std::make_shared<CatalogLibrary>(location);
        };
        return std::make_unique<LibraryController>(platform, open, pool,
                                                   [this] { return running.load(); });
    }

    test::CatalogFolder catalog;
    test::ScriptedPlatformServices platform;
    QThreadPool pool;
    std::atomic<bool> running{false};
};

// Each action checks for itself whether it may act now; a screen's disabled button is not the
// guard.
TEST_F(LibraryControllerTest, ActionsRefuseWhatTheirStateForbids) {
    catalog.writeCatalog(emptyCatalog(0, 3));
    auto library = make();
    QSignalSpy changed(library.get(), &LibraryController::changed);

    running = true;
    platform.folderAnswers.push_back(catalog.catalogPath());
    library->requestPhotosAccess();
    library->chooseLibrary();
    library->retryLibrary();
    QTest::qWait(50);
    EXPECT_TRUE(platform.foldersShown.empty());
    EXPECT_FALSE(library->didAttemptPhotosRequest());
    EXPECT_EQ(changed.count(), 0);
    platform.folderAnswers.clear();
    running = false;

    // Only a library that answered "limited" has something to accept.
    library->acceptLimitedAccess();
    EXPECT_FALSE(library->limitedAccepted());
    EXPECT_FALSE(library->accessGranted());
    EXPECT_EQ(changed.count(), 0);

    // No location confirmed yet: not determined, answered at once.
    bool done = false;
    library->refreshAuthStatus([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(library->authState(), AuthState::notDetermined);
    EXPECT_FALSE(library->accessGranted());
}

// A chosen library announces its choice, its bookmark (to be saved) and the granted request, in
// that order; the owner grants access. A status read that grants says whether it changed.
TEST_F(LibraryControllerTest, AChoiceAnnouncesItselfInOrder) {
    catalog.writeCatalog(emptyCatalog(0, 3));
    auto library = make();
    std::vector<std::string> order;
    const auto record = [&](const char* name) {
        return [&order, name] { order.emplace_back(name); };
    };
    QObject::connect(library.get(), &LibraryController::choiceStarted, record("choice"));
    QObject::connect(library.get(), &LibraryController::photoLibraryReplaced, record("replaced"));
    QObject::connect(library.get(), &LibraryController::bookmarkChanged, record("bookmark"));
    QObject::connect(library.get(), &LibraryController::requestGranted, [&] {
        order.emplace_back("granted");
        library->markAccessGranted();
    });
    QSignalSpy applied(library.get(), &LibraryController::accessGrantedApplied);

    platform.folderAnswers.push_back(catalog.catalogPath());
    library->requestPhotosAccess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->accessGranted(); }, 20000));
    const std::vector<std::string> expected{"replaced", "choice", "bookmark", "replaced",
                                            "granted"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(library->didAttemptPhotosRequest());
    EXPECT_EQ(library->authState(), AuthState::authorized);
    EXPECT_EQ(library->sourceName(), "Family photos");
    EXPECT_EQ(library->bookmark(),
              test::ScriptedPlatformServices::bookmarkFor(catalog.catalogPath()));
    ASSERT_EQ(platform.foldersShown.size(), 1u);

    // The same library read again: granted, unchanged, and the library object is kept.
    QSignalSpy granted(library.get(), &LibraryController::statusGranted);
    QSignalSpy replaced(library.get(), &LibraryController::photoLibraryReplaced);
    bool done = false;
    library->refreshAuthStatus([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_EQ(granted.count(), 1);
    EXPECT_FALSE(granted[0][0].toBool());
    EXPECT_EQ(replaced.count(), 0);
}

// A confirmed library whose catalog is gone says why and grants nothing; once it is back, a
// retry reads it again and the problem goes.
TEST_F(LibraryControllerTest, AMissingLibraryIsAProblemUntilItIsBack) {
    auto library = make();
    const fs::path location = catalog.path() / "moved.json";
    library->setBookmark(test::ScriptedPlatformServices::bookmarkFor(location));
    QSignalSpy problems(library.get(), &LibraryController::libraryProblemChanged);
    bool done = false;
    library->refreshAuthStatus([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(library->libraryProblem().has_value());
    EXPECT_EQ(library->libraryProblem()->location, location);
    EXPECT_FALSE(library->accessGranted());
    EXPECT_EQ(library->photoLibrary(), nullptr);
    EXPECT_EQ(problems.count(), 1);

    catalog.writeCatalog(emptyCatalog(3, 3));
    fs::rename(catalog.catalogPath(), location);
    library->retryLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->accessGranted(); }, 20000));
    EXPECT_FALSE(library->libraryProblem().has_value());
    EXPECT_NE(library->photoLibrary(), nullptr);
    EXPECT_EQ(problems.count(), 2);
}

} // namespace
} // namespace harbory
