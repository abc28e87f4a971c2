#include "app/tests/ControllerFixture.h"
#include "core/ArchiveLock.h"
#include "core/SQLiteLedgerStore.h"

#include <condition_variable>
#include <mutex>
#include <sys/mount.h>
#include <unistd.h>

namespace harbory {
namespace {

using test::waitFor;
namespace fs = std::filesystem;

class ExporterDestinationTest : public test::ControllerFixture {
protected:
    // Every value the needs-confirmation flag was given, in order.
    std::vector<bool> confirmations;

    Exporter& makeWatched() {
        Exporter& exporter = make();
        QObject::connect(
            &exporter.destination(), &DestinationController::destinationNeedsConfirmationChanged,
            &exporter, [this, &exporter] {
                confirmations.push_back(exporter.destination().destinationNeedsConfirmation());
            });
        return exporter;
    }
};

TEST_F(ExporterDestinationTest, ChoosingAFolderSavesItAndChecksIt) {
    useCatalog(catalogJson(2));
    Exporter& exporter = makeWatched();
    launch();
    ASSERT_TRUE(exporter.library().accessGranted());
    const std::string statusBefore = exporter.status();

    test::writeFile(destinationFolder / "holiday.jpg", "x");
    platform.folderAnswers.push_back(destinationFolder);
    exporter.destination().chooseDestination();
    ASSERT_EQ(platform.foldersShown.size(), 1u);
    EXPECT_EQ(platform.foldersShown[0].prompt, "Choose");
    EXPECT_EQ(platform.foldersShown[0].message,
              "Choose the folder where Harbory will save your photo archive");
    // Its disk is read off this thread first.
    ASSERT_TRUE(waitFor([&] { return exporter.destination().folder() == destinationFolder; }));
    EXPECT_EQ(exporter.destination().destinationName(), "Archive");
    // The check runs off this thread and may already be over on a busy machine; either way the
    // folder is not yet one to sync into.
    EXPECT_TRUE(exporter.destination().destinationSafetyChecking() ||
                exporter.destination().destinationNeedsConfirmation());
    EXPECT_FALSE(exporter.canSync());
    exporter.waitForSavedSettings();
    EXPECT_EQ(settingsStore.load().destinationBookmark,
              test::ScriptedPlatformServices::bookmarkFor(destinationFolder));

    ASSERT_TRUE(waitFor([&] { return !exporter.destination().destinationSafetyChecking(); }));
    EXPECT_TRUE(exporter.destination().destinationNeedsConfirmation());
    EXPECT_FALSE(exporter.canSync());
    EXPECT_EQ(exporter.status(), statusBefore);

    exporter.destination().confirmDestination();
    // The ledger is created off the main thread.
    ASSERT_TRUE(waitFor([&] { return !exporter.destination().destinationNeedsConfirmation(); }));
    EXPECT_TRUE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));
    // The remaining work is recomputed in the background after the confirmation.
    EXPECT_TRUE(waitFor([&] { return exporter.canSync(); }));
}

TEST_F(ExporterDestinationTest, FoldersThatNeedNoConfirmation) {
    Exporter& exporter = makeWatched();
    const fs::path hiddenOnly = dir / "HiddenOnly";
    fs::create_directories(hiddenOnly);
    test::writeFile(hiddenOnly / ".DS_Store", "x");
    const fs::path archive = dir / "OldArchive";
    fs::create_directories(archive);
    test::writeFile(archive / "photo.jpg", "x");
    SQLiteLedgerStore::openIn(archive, false)->close();

    platform.folderAnswers.push_back(hiddenOnly);
    exporter.destination().chooseDestination();
    ASSERT_TRUE(waitFor([&] { return !exporter.destination().destinationSafetyChecking(); }));
    EXPECT_FALSE(exporter.destination().destinationNeedsConfirmation());

    // A folder with a ledger is an archive already: decided at once, without a look inside.
    platform.folderAnswers.push_back(archive);
    exporter.destination().chooseDestination();
    EXPECT_FALSE(exporter.destination().destinationSafetyChecking());
    EXPECT_FALSE(exporter.destination().destinationNeedsConfirmation());
    settle();
    for (bool value : confirmations) {
        EXPECT_FALSE(value);
    }
}

TEST_F(ExporterDestinationTest, ALateSafetyResultIsDropped) {
    Exporter& exporter = makeWatched();
    const fs::path busy = dir / "Busy";
    fs::create_directories(busy);
    test::writeFile(busy / "document.txt", "x");
    const fs::path empty = dir / "Empty";
    fs::create_directories(empty);

    // The second choice happens before the first folder's look can come back.
    platform.folderAnswers.push_back(busy);
    platform.folderAnswers.push_back(empty);
    exporter.destination().chooseDestination();
    exporter.destination().chooseDestination();
    ASSERT_TRUE(waitFor([&] { return !exporter.destination().destinationSafetyChecking(); }));
    QTest::qWait(50);
    EXPECT_EQ(exporter.destination().folder(), empty);
    EXPECT_FALSE(exporter.destination().destinationNeedsConfirmation());
    for (bool value : confirmations) {
        EXPECT_FALSE(value) << "the busy folder's result was applied";
    }
}

TEST_F(ExporterDestinationTest, DismissedChooserChangesNothing) {
    Exporter& exporter = make();
    QSignalSpy changed(&exporter.destination(), &DestinationController::destinationURLChanged);
    exporter.destination().chooseDestination();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(exporter.destination().folder(), std::nullopt);
    EXPECT_FALSE(fs::exists(settingsStore.url()));
}

// The destination's disk is not there at launch: it stays the destination without free space
// (the screens say so) however long the launch scan takes, and comes back by itself once the
// folder is there again, with its ledger read.
TEST_F(ExporterDestinationTest, UnreachableSavedDestinationComesBackByItself) {
    useCatalog(catalogJson(3));
    const fs::path unplugged = dir / "Unplugged" / "Photos";
    saveDestinationBookmark(unplugged);
    pollInterval = std::chrono::milliseconds(20);
    Exporter& exporter = make();
    launch();
    EXPECT_EQ(exporter.destination().folder(), unplugged);
    EXPECT_EQ(exporter.destination().freeBytes(), std::nullopt);
    EXPECT_FALSE(exporter.canSync());
    QTest::qWait(100);
    EXPECT_EQ(exporter.destination().freeBytes(), std::nullopt);

    // The disk is mounted again, with an archive holding one failure.
    fs::create_directories(unplugged);
    {
        auto store = SQLiteLedgerStore::openIn(unplugged, false);
        store->markFailed("asset-9", "IMG_9.JPG", std::nullopt, 10, "Input/output error", 1.0);
    }
    ASSERT_TRUE(waitFor([&] { return exporter.destination().freeBytes().has_value(); }));
    ASSERT_TRUE(waitFor([&] { return exporter.scan().failedRows().size() == 1; }));
    EXPECT_EQ(exporter.scan().failedInLedger(), 1);
    EXPECT_EQ(exporter.scan().failedRows()[0].error, "Input/output error");
    EXPECT_TRUE(waitFor([&] { return exporter.canSync(); }));
}

// A look at the disk asked for while another is on its way (space freed just after that one
// read the disk) is not dropped: the figure and a stop message it settles follow the disk.
TEST_F(ExporterDestinationTest, ALookAskedForDuringAnotherReadsTheDiskAgain) {
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t free = 5'000'000;
    bool hold = false;
    bool held = false;
    diskProbe.freeBytes = [&](const fs::path&) -> std::optional<std::int64_t> {
        std::unique_lock lock(mutex);
        const std::int64_t read = free;
        if (hold) {
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !hold; });
        }
        return read;
    };
    diskProbe.name = [](const fs::path&) { return std::string("Backup"); };
    useCatalog(catalogJson(2));
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    launch();
    ASSERT_EQ(exporter.destination().freeBytes(), 5'000'000);

    {
        std::lock_guard lock(mutex);
        hold = true;
    }
    exporter.destination().pollDestination();
    {
        // The first look has read the old figure; then space is freed and a look asked for.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return held; }));
        free = 9'000'000;
    }
    exporter.destination().pollDestination();
    {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
    EXPECT_TRUE(waitFor([&] { return exporter.destination().freeBytes() == 9'000'000; }))
        << exporter.destination().freeBytes().value_or(-1);
}

TEST_F(ExporterDestinationTest, UnresolvableBookmarkRestoresNothing) {
    saveDestinationBookmark(destinationFolder);
    platform.resolveFails = true;
    Exporter& exporter = make();
    launch();
    EXPECT_EQ(exporter.destination().folder(), std::nullopt);
    EXPECT_EQ(exporter.status(), "");
}

TEST_F(ExporterDestinationTest, AFolderChosenDuringTheRestoreStays) {
    saveDestinationBookmark(destinationFolder);
    const fs::path chosen = dir / "Chosen";
    fs::create_directories(chosen);
    Exporter& exporter = make();
    bool restored = false;
    exporter.destination().restoreSavedDestination([&] { restored = true; });
    platform.folderAnswers.push_back(chosen);
    exporter.destination().chooseDestination();
    // The chosen folder's disk is read off the main thread too: either may land first.
    ASSERT_TRUE(waitFor([&] { return restored && exporter.destination().folder() == chosen; }));
    settle();
    EXPECT_EQ(exporter.destination().folder(), chosen);
}

TEST_F(ExporterDestinationTest, OpenArchiveNeedsADestination) {
    Exporter& exporter = make();
    exporter.destination().openArchive();
    EXPECT_TRUE(platform.openedFolders.empty());
    platform.folderAnswers.push_back(destinationFolder);
    exporter.destination().chooseDestination();
    ASSERT_TRUE(waitFor([&] { return exporter.destination().folder().has_value(); }));
    exporter.destination().openArchive();
    EXPECT_EQ(platform.openedFolders, std::vector<fs::path>{destinationFolder});
    settle();
}

// Confirming a folder creates the ledger, a write: with another writer holding the archive it
// writes nothing and says who is in the way.
TEST_F(ExporterDestinationTest, ConfirmingWaitsForNoOtherWriter) {
    useCatalog(catalogJson(2));
    Exporter& exporter = makeWatched();
    launch();
    test::writeFile(destinationFolder / "holiday.jpg", "x");
    platform.folderAnswers.push_back(destinationFolder);
    exporter.destination().chooseDestination();
    ASSERT_TRUE(waitFor([&] { return exporter.destination().destinationNeedsConfirmation(); }));

    {
        const ArchiveLock other = ArchiveLock::acquire(destinationFolder, "harbory-cli", 0);
        exporter.destination().confirmDestination();
        ASSERT_TRUE(waitFor([&] { return !exporter.status().empty(); }));
        EXPECT_EQ(exporter.status().rfind("Another sync is writing to this archive", 0), 0u)
            << exporter.status();
        EXPECT_FALSE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));
        EXPECT_TRUE(exporter.destination().destinationNeedsConfirmation());
        EXPECT_FALSE(exporter.canSync());
    }

    exporter.destination().confirmDestination();
    ASSERT_TRUE(waitFor([&] { return !exporter.destination().destinationNeedsConfirmation(); }));
    EXPECT_TRUE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));
    settle();
}

// An archive on a read-only disk still shows what its ledger holds.
TEST_F(ExporterDestinationTest, AReadOnlyArchiveShowsItsSummary) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const fs::path disk = dir / "Disk";
    fs::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        fs::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    {
        auto ledger = SQLiteLedgerStore::openIn(disk, false);
        ledger->markFailed("asset-1", "IMG_1.JPG", 1614556800.0, 1000, "couldn't read it",
                           1700000000.0);
        ledger->close();
    }
    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    useCatalog(catalogJson(2));
    Exporter& exporter = make();
    launch();
    QSignalSpy applied(&exporter.scan(), &ScanController::ledgerSummaryApplied);
    platform.folderAnswers.push_back(disk);
    exporter.destination().chooseDestination();
    ASSERT_TRUE(waitFor([&] { return applied.count() > 0; }));
    EXPECT_EQ(exporter.scan().failedInLedger(), 1);
    ASSERT_EQ(exporter.scan().failedRows().size(), 1u);
    EXPECT_EQ(exporter.scan().failedRows()[0].error, "couldn't read it");
    settle();
}

} // namespace
} // namespace harbory
