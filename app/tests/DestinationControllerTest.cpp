// The destination sub-controller on its own, with scripted platform services, a disk whose free
// space the test sets, and an owner whose "busy" the test switches: what each action refuses,
// which signals a choice, a restore and a disk coming back send, and in which order.
#include "app/DestinationController.h"

#include "app/tests/ScriptedPlatformServices.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

class DestinationControllerTest : public ::testing::Test {
protected:
    DestinationControllerTest() {
        fs::create_directories(archive);
        fs::create_directories(library);
    }
    ~DestinationControllerTest() override { pool.waitForDone(); }

    std::unique_ptr<DestinationController> make() {
        DiskProbe disk;
        disk.freeBytes = [this](const fs::path&) -> std::optional<std::int64_t> {
            const long long free = freeBytes;
            return free < 0 ? std::nullopt : std::optional<std::int64_t>(free);
        };
        disk.name = [](const fs::path&) { return std::string("Backup disk"); };
        DestinationController::Context context;
        context.busy = [this] { return busy.load(); };
        context.syncing = [this] { return syncing.load(); };
        context.libraryLocation = [this] { return std::optional<fs::path>(library); };
        // No poll: the tests read the disk again when they mean to.
        return std::make_unique<DestinationController>(platform, disk, pool, context,
                                                       std::chrono::hours(1));
    }

    // Chooses `folder` and waits until it is the destination and its safety check is over.
    void choose(DestinationController& destination, const fs::path& folder) {
        platform.folderAnswers.push_back(folder);
        destination.chooseDestination();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return destination.folder() == folder && !destination.destinationSafetyChecking();
            },
            20000));
    }

    test::TempDir dir;
    fs::path archive = dir / "Archive";
    fs::path library = dir / "Pictures";
    test::ScriptedPlatformServices platform;
    QThreadPool pool;
    std::atomic<long long> freeBytes{5'000'000};
    std::atomic<bool> busy{false};
    std::atomic<bool> syncing{false};
};

TEST_F(DestinationControllerTest, AChoiceAnnouncesEachValueThenTheAppliedFolder) {
    auto destination = make();
    std::vector<std::string> order;
    const auto record = [&](const char* name) {
        return [&order, name] { order.emplace_back(name); };
    };
    QObject::connect(destination.get(), &DestinationController::destinationURLChanged,
                     record("url"));
    QObject::connect(destination.get(), &DestinationController::destinationNameChanged,
                     record("name"));
    QObject::connect(destination.get(), &DestinationController::freeBytesChanged, record("free"));
    QObject::connect(destination.get(), &DestinationController::folderApplied,
                     [&](bool chosen) { order.emplace_back(chosen ? "chosen" : "restored"); });
    QObject::connect(destination.get(), &DestinationController::destinationApplied,
                     record("applied"));
    QSignalSpy changed(destination.get(), &DestinationController::changed);

    choose(*destination, archive);
    // The safety check's start sits between the values and the announcement.
    const std::vector<std::string> expected{"url", "name", "free", "chosen", "applied"};
    EXPECT_EQ(order, expected);
    // Every value, the check's start (two values) and its answer (two values).
    EXPECT_EQ(changed.count(), 7);
    EXPECT_EQ(destination->destinationName(), "Backup disk");
    EXPECT_EQ(destination->freeBytes(), 5'000'000);
    EXPECT_EQ(destination->destinationURL(),
              QUrl::fromLocalFile(QString::fromStdString(archive.string())));
    EXPECT_EQ(destination->bookmarkToSave(), test::ScriptedPlatformServices::bookmarkFor(archive));

    // The saved bookmark is what a new controller restores, announced as restored.
    auto next = make();
    next->setSavedBookmark(destination->bookmarkToSave());
    QSignalSpy applied(next.get(), &DestinationController::folderApplied);
    QSignalSpy chosenApplied(next.get(), &DestinationController::destinationApplied);
    bool done = false;
    next->restoreSavedDestination([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_EQ(next->folder(), archive);
    ASSERT_EQ(applied.count(), 1);
    EXPECT_FALSE(applied[0][0].toBool());
    EXPECT_EQ(chosenApplied.count(), 0);
}

// Each action checks for itself whether it may act now; a screen's disabled button is not the
// guard.
TEST_F(DestinationControllerTest, ActionsRefuseWhatTheirStateForbids) {
    auto destination = make();
    QSignalSpy changed(destination.get(), &DestinationController::changed);
    QSignalSpy refused(destination.get(), &DestinationController::refused);

    busy = true;
    platform.folderAnswers.push_back(archive);
    destination->chooseDestination();
    destination->useDestination(archive);
    QTest::qWait(50);
    EXPECT_TRUE(platform.foldersShown.empty());
    EXPECT_EQ(destination->folder(), std::nullopt);
    EXPECT_EQ(changed.count(), 0);
    platform.folderAnswers.clear();

    // Nothing to confirm, nothing to open, no disk to read.
    busy = false;
    destination->confirmDestination();
    destination->openArchive();
    destination->refreshFreeBytes();
    QTest::qWait(50);
    EXPECT_TRUE(platform.openedFolders.empty());
    EXPECT_EQ(changed.count(), 0);

    // A folder inside the library is refused with the reason; nothing changes.
    const fs::path inside = library / "Archive";
    fs::create_directories(inside);
    platform.folderAnswers.push_back(inside);
    destination->chooseDestination();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, 20000));
    EXPECT_FALSE(refused[0][0].toString().isEmpty());
    EXPECT_EQ(destination->folder(), std::nullopt);

    // A folder holding other files asks first; while busy, the confirmation is refused.
    std::ofstream(archive / "notes.txt") << "mine";
    choose(*destination, archive);
    ASSERT_TRUE(destination->destinationNeedsConfirmation());
    busy = true;
    destination->confirmDestination();
    QTest::qWait(100);
    EXPECT_TRUE(destination->destinationNeedsConfirmation());
    EXPECT_FALSE(fs::exists(archive / SQLiteLedgerStore::fileName));

    busy = false;
    QSignalSpy confirmed(destination.get(), &DestinationController::confirmed);
    destination->confirmDestination();
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmed.count() == 1; }, 20000));
    EXPECT_FALSE(destination->destinationNeedsConfirmation());
    EXPECT_TRUE(fs::exists(archive / SQLiteLedgerStore::fileName));
}

// A choice whose disk read lands after a run started is dropped: the run keeps its folder.
TEST_F(DestinationControllerTest, AChoiceLandingDuringARunIsDropped) {
    auto destination = make();
    platform.onBookmark = [this] { busy = true; };
    QSignalSpy applied(destination.get(), &DestinationController::folderApplied);
    platform.folderAnswers.push_back(archive);
    destination->chooseDestination();
    pool.waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(destination->folder(), std::nullopt);
}

// A disk that was away is noticed by the poll (not during a sync), named again and announced as
// back, so its owner reads it again.
TEST_F(DestinationControllerTest, ADiskComingBackIsAnnouncedOnce) {
    freeBytes = -1;
    auto destination = make();
    choose(*destination, archive);
    ASSERT_EQ(destination->freeBytes(), std::nullopt);
    QSignalSpy reconnected(destination.get(), &DestinationController::reconnected);
    QSignalSpy read(destination.get(), &DestinationController::freeSpaceRead);

    freeBytes = 7'000;
    syncing = true;
    destination->pollDestination();
    pool.waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(destination->freeBytes(), std::nullopt);

    syncing = false;
    destination->pollDestination();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.count() == 1; }, 20000));
    EXPECT_EQ(destination->freeBytes(), 7'000);
    EXPECT_EQ(reconnected.count(), 1);

    // The same free space again changes nothing, but is still told as read: a stop message
    // may be settled by it. Another figure changes the free space, and is no second return.
    QSignalSpy changedFree(destination.get(), &DestinationController::freeBytesChanged);
    destination->refreshFreeBytes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.count() == 2; }, 20000));
    EXPECT_EQ(changedFree.count(), 0);
    freeBytes = 6'000;
    destination->refreshFreeBytes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.count() == 3; }, 20000));
    EXPECT_EQ(changedFree.count(), 1);
    EXPECT_EQ(destination->freeBytes(), 6'000);
    EXPECT_EQ(reconnected.count(), 1);
}

} // namespace
} // namespace harbory
