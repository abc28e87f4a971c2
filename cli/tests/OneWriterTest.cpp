// One writer per archive, proven with real harbory-cli processes: a second sync is refused at
// once with the first one's details and leaves the archive alone, a killed sync never blocks the
// next one, and a destination that overlaps the library folder is refused before anything runs.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/ArchiveLock.h"
#include "core/SQLiteLedgerStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Waits until a writer holds the archive; none after a minute (a stuck child).
std::optional<ArchiveLock::Holder> waitForWriter(const fs::path& archive) {
    // 6000 rounds of 10 ms add up to the minute.
    for (int i = 0; i < 6000; ++i) {
        // A holder without a process id does not count yet, because callers compare that id with
        // the text of the refusal.
        if (auto holder = ArchiveLock::holderOf(archive); holder && holder->pid > 0) {
            return holder;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Lists paths relative to the folder and sorts them, since directory iteration has no defined
// order. Anything that is not a directory is included, so a stray temporary file breaks an exact
// comparison.
std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.push_back(entry.path().lexically_relative(folder));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(OneWriter, ASecondSyncIsRefusedAndTheFirstOneFinishesIntact) {
    test::TempDir home;
    test::ScopedTimeZone zone("UTC0"); // the children run in UTC too
    // Slow downloads keep the first sync writing while the second one starts.
    const auto catalog = test::writeCatalog(home / "library", 3, 1, 1'000).string();
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    // Separate homes leave the catalog and the archive as what the two processes share, so the
    // refusal must come from the archive.
    fs::create_directories(home / "first");
    fs::create_directories(home / "second");

    test::CliProcess first({"sync", "--library", catalog, "--destination", archive.string()},
                           home / "first");
    // The second process may start once the first is known to hold the archive. Without this wait
    // either of them could win.
    const auto holder = waitForWriter(archive);
    // Fatal because holder is dereferenced below; the child's error output explains why it never
    // got as far as writing.
    ASSERT_TRUE(holder) << first.err();
    EXPECT_EQ(holder->program, "harbory-cli");

    test::CliProcess second({"sync", "--library", catalog, "--destination", archive.string()},
                            home / "second");
    ASSERT_EQ(second.wait(), ExitStatus::failed) << second.out();
    // The expected text is built from the holder read above, so the refusal must name the same
    // process and start time. The next check pins the wording itself, which this one would not
    // notice changing.
    EXPECT_EQ(second.err(), ArchiveLock::busySentence(*holder, ArchiveLock::hostName()) + "\n");
    EXPECT_THAT(second.err(),
                StartsWith("Another sync is writing to this archive (harbory-cli, "
                           "process " +
                           std::to_string(holder->pid) + " on this computer, since "));
    EXPECT_THAT(second.out(), Not(HasSubstr("Syncing")));

    ASSERT_EQ(first.wait(), ExitStatus::ended) << first.err();
    EXPECT_THAT(first.out(), HasSubstr("Sync complete: 4 downloaded"));
    // Every file once, under its own name, whole.
    const std::string day = "2023/2023-07/2023-07-15/";
    // Seven entries: the ledger, the lock file and five media files for four assets, the last
    // being a Live Photo. The lock file stays after the sync ends, while a leftover -wal or
    // partial download would show up here. The list must be in sorted order to match filesUnder.
    EXPECT_EQ(filesUnder(archive),
              (std::vector<fs::path>{
                  ".harbory-ledger.sqlite", ".harbory-lock", day + "20230715_143012_IMG_1000.JPG",
                  day + "20230715_153012_IMG_1001.JPG", day + "20230715_163012_IMG_1002.JPG",
                  day + "20230715_173012_IMG_1003.JPG", day + "20230715_173012_IMG_1003.MOV"}));
    EXPECT_EQ(test::readFile(archive / (day + "20230715_173012_IMG_1003.MOV")),
              test::mediaFixture("h264-faststart.mov"));
    // Runs after the first sync has ended and reads the archive back, so damage done by the
    // refused process would show.
    test::CliProcess check({"verify", "--destination", archive.string()}, home / "second");
    EXPECT_EQ(check.wait(), ExitStatus::ended) << check.out();
}

TEST(OneWriter, AKilledSyncNeverBlocksTheNextOne) {
    test::TempDir home;
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    // The long delay keeps the first sync busy when the signal arrives. The second catalog has the
    // same make-up but no delay, so the follow-up run finishes quickly.
    const auto slow = test::writeCatalog(home / "slow", 3, 1, 20'000).string();
    const auto fast = test::writeCatalog(home / "fast", 3, 1).string();
    {
        test::CliProcess first({"sync", "--library", slow, "--destination", archive.string()},
                               home.path());
        ASSERT_TRUE(waitForWriter(archive)) << first.err();
        // SIGKILL cannot be caught, so the process gets no chance to release the archive itself.
        first.signal(SIGKILL);
        // A death by signal is reported as 128 plus the signal number, here 128 + 9 = 137.
        ASSERT_EQ(first.wait(), 128 + SIGKILL);
    }
    EXPECT_FALSE(ArchiveLock::holderOf(archive));
    test::CliProcess next({"sync", "--library", fast, "--destination", archive.string()},
                          home.path());
    ASSERT_EQ(next.wait(), ExitStatus::ended) << next.err();
    // Leaves the number of downloads open, because it depends on how far the killed sync got.
    EXPECT_THAT(next.out(), HasSubstr("Sync complete: "));
    EXPECT_THAT(next.out(), HasSubstr(", 0 failed."));
}

TEST(OneWriter, ADestinationOverlappingTheLibraryFolderIsRefused) {
    test::TempDir home;
    const fs::path pictures = home / "Pictures";
    fs::create_directories(pictures / "Archive");
    test::writeFile(pictures / "IMG_0001.JPG", test::mediaFixture("no-exif.jpg"));
    struct Case {
        const char* name;
        fs::path destination;
        fs::path library;
        std::string message;
    };
    // Covers both directions of overlap as well as equal folders. In the last case the destination
    // is the parent, so the message is the other way round: the library is inside the destination.
    const Case cases[] = {
        {"the library itself", pictures, pictures, "is your photo library's own folder"},
        {"inside the library", pictures / "Archive", pictures, "is inside your photo library"},
        {"holding the library", home.path(), pictures, "is inside the destination"},
    };
    for (const Case& c : cases) {
        // Preflight has to refuse as well, or it would announce a sync that cannot start.
        for (const char* command : {"sync", "preflight"}) {
            test::CliProcess process(
                {command, "--library", c.library.string(), "--destination", c.destination.string()},
                home.path());
            EXPECT_EQ(process.wait(), ExitStatus::failed) << c.name << " " << command;
            EXPECT_THAT(process.err(), HasSubstr(c.message)) << c.name << " " << command;
            EXPECT_FALSE(fs::exists(c.destination / SQLiteLedgerStore::fileName)) << c.name;
            // No lock file either: the overlap is found before the archive is claimed.
            EXPECT_FALSE(fs::exists(c.destination / ArchiveLock::fileName)) << c.name;
        }
    }
    EXPECT_TRUE(fs::is_empty(pictures / "Archive"));
}

} // namespace
} // namespace harbory::cli
