// The folder index on its own: what survives a reopen, how files are found again, which rows a
// finished listing drops, and what happens to index files it cannot read or use as they are.
#include "engine/photos/FolderIndex.h"

#include "core/tests/RawDatabase.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;

const FileStamp stampA{.device = 7,
                       .inode = 100,
                       .size = 1234,
                       .modifiedNs = 1'700'000'000'123,
                       .changedNs = 1'700'000'000'456};
const FileStamp stampB{.device = 7,
                       .inode = 200,
                       .size = 99,
                       .modifiedNs = 1'600'000'000'000,
                       .changedNs = 1'600'000'000'000};

// Every column written: a zoned capture time from a sidecar, a place, a rating, a duration.
IndexedFile fullEntry() {
    IndexedFile entry;
    entry.digest = "ab12";
    entry.contentHash = "0f1e";
    entry.facts.captureTime = CaptureTime{
        .wallClock = 1689431412.5, .utcOffset = -7 * 3600, .source = DateSource::sidecar};
    entry.facts.pixelWidth = 4032;
    entry.facts.pixelHeight = 3024;
    entry.facts.latitude = 37.7858;
    entry.facts.longitude = -122.4064;
    entry.facts.rating = 0;
    entry.facts.durationSeconds = 2.75;
    entry.headerOnly = true;
    return entry;
}

// Nothing optional: no capture time, place, rating or duration.
IndexedFile bareEntry() {
    IndexedFile entry;
    entry.digest = "cd34";
    return entry;
}

// A local reading without an offset, from the file's name.
IndexedFile localTimeEntry() {
    IndexedFile entry = bareEntry();
    entry.facts.captureTime = CaptureTime{
        .wallClock = 1600000000, .utcOffset = std::nullopt, .source = DateSource::fileName};
    return entry;
}

class FolderIndexTest : public ::testing::Test {
protected:
    fs::path file() const { return dir_.path() / "index.sqlite"; }

    test::TempDir dir_;
};

TEST_F(FolderIndexTest, EntriesSurviveAReopenAsTheyWereWritten) {
    const std::vector<std::pair<std::string, IndexedFile>> entries = {
        {"full.jpg", fullEntry()}, {"bare.jpg", bareEntry()}, {"local.jpg", localTimeEntry()}};
    {
        FolderIndex index(file(), "/photos");
        FileStamp stamp = stampA;
        for (const auto& [path, entry] : entries) {
            index.remember(path, stamp, entry);
            ++stamp.inode;
        }
    }
    FolderIndex index(file(), "/photos");
    FileStamp stamp = stampA;
    for (const auto& [path, entry] : entries) {
        EXPECT_EQ(index.find(path, stamp), entry) << path;
        ++stamp.inode;
    }
}

TEST_F(FolderIndexTest, ChangedStampsAreNotAnsweredAndMovedFilesAreFoundByInode) {
    {
        FolderIndex index(file(), "/photos");
        index.remember("a/one.jpg", stampA, fullEntry());
    }
    FolderIndex index(file(), "/photos");
    FileStamp grown = stampA;
    ++grown.size;
    FileStamp touched = stampA;
    ++touched.modifiedNs;
    // Rewritten in place with its size and modification time put back: only the inode's change
    // time moved.
    FileStamp rewritten = stampA;
    ++rewritten.changedNs;
    EXPECT_EQ(index.find("a/one.jpg", grown), std::nullopt);
    EXPECT_EQ(index.find("a/one.jpg", touched), std::nullopt);
    EXPECT_EQ(index.find("a/one.jpg", rewritten), std::nullopt);
    EXPECT_EQ(FolderIndex(file(), "/elsewhere").find("a/one.jpg", stampA), std::nullopt)
        << "another root's entries are not this root's";

    // Renaming the file itself moves its change time as an edit in place does: it is read again.
    // A folder moved or renamed leaves its files' change times as they were.
    EXPECT_EQ(index.find("b/one.jpg", rewritten), std::nullopt) << "renamed, perhaps edited too";
    EXPECT_EQ(index.find("c/one.jpg", stampA), fullEntry()) << "its folder moved";
    index.finish();
    EXPECT_EQ(RawDatabase(file()).query("SELECT path FROM files ORDER BY path;"), "c/one.jpg");
}

// A media file listed from its metadata alone is remembered without digests; they are learned
// later, by another index of the same file, only for the version of the file the entry describes.
TEST_F(FolderIndexTest, EntriesWithoutDigestsAreKeptMovedAndLearnedForTheirVersionOnly) {
    IndexedFile undigested = fullEntry();
    undigested.digest.clear();
    undigested.contentHash.clear();
    {
        FolderIndex index(file(), "/photos");
        index.remember("a/one.jpg", stampA, undigested);
        index.remember("a/two.jpg", stampB, undigested);
    }
    {
        FolderIndex index(file(), "/photos");
        EXPECT_EQ(index.find("a/one.jpg", stampA), undigested) << "found again as it was";
        EXPECT_EQ(index.find("moved/two.jpg", stampB), undigested) << "its folder moved";
    }
    {
        FolderIndex learner(file(), "/photos");
        FileStamp rewritten = stampA;
        ++rewritten.changedNs;
        learner.learn("a/one.jpg", rewritten, "aaaa", "bbbb");
        learner.learn("moved/two.jpg", stampB, "cccc", "dddd");
        learner.learn("nowhere.jpg", stampA, "eeee", "ffff");
    }
    FolderIndex index(file(), "/photos");
    EXPECT_EQ(index.find("a/one.jpg", stampA), undigested) << "another version was read";
    IndexedFile learned = undigested;
    learned.digest = "cccc";
    learned.contentHash = "dddd";
    EXPECT_EQ(index.find("moved/two.jpg", stampB), learned) << "facts kept, digests added";
    EXPECT_EQ(RawDatabase(file()).query("SELECT count(*) FROM files;"), "3")
        << "learning adds no entry";
}

TEST_F(FolderIndexTest, FinishDropsOnlyTheUnseenEntriesOfItsRoot) {
    {
        FolderIndex photos(file(), "/photos");
        photos.remember("kept.jpg", stampA, bareEntry());
        photos.remember("gone.jpg", stampB, bareEntry());
    }
    FolderIndex(file(), "/other").remember("theirs.jpg", stampB, bareEntry());
    {
        // A listing that stopped early never calls finish: nothing is dropped.
        FolderIndex photos(file(), "/photos");
        EXPECT_TRUE(photos.find("kept.jpg", stampA));
    }
    EXPECT_EQ(RawDatabase(file()).query("SELECT count(*) FROM files;"), "3");
    {
        FolderIndex photos(file(), "/photos");
        EXPECT_TRUE(photos.find("kept.jpg", stampA));
        photos.remember("new.jpg", FileStamp{.device = 7, .inode = 300}, bareEntry());
        photos.finish();
    }
    EXPECT_EQ(RawDatabase(file()).query("SELECT root, path FROM files ORDER BY root, path;"),
              "/other|theirs.jpg\n/photos|kept.jpg\n/photos|new.jpg");
}

TEST_F(FolderIndexTest, ListingThatWritesNothingKeepsWhatItSawAndDropsTheRest) {
    {
        FolderIndex photos(file(), "/photos");
        photos.remember("2023/a.jpg", stampA, fullEntry());
        photos.remember("2023/b.jpg", stampB, bareEntry());
        photos.remember("2024/c.jpg", FileStamp{.device = 7, .inode = 300}, bareEntry());
    }
    FolderIndex(file(), "/other").remember("2023/a.jpg", stampB, bareEntry());
    {
        // Everything seen: everything stays.
        FolderIndex photos(file(), "/photos");
        EXPECT_EQ(photos.find("2023/a.jpg", stampA), fullEntry());
        EXPECT_EQ(photos.find("2023/b.jpg", stampB), bareEntry());
        EXPECT_EQ(photos.find("2023/a.jpg", stampA), fullEntry()) << "asked twice, answered twice";
        EXPECT_TRUE(photos.find("2024/c.jpg", FileStamp{.device = 7, .inode = 300}));
        photos.finish();
    }
    EXPECT_EQ(RawDatabase(file()).query("SELECT count(*) FROM files;"), "4");
    {
        // One file and one whole folder gone, nothing written.
        FolderIndex photos(file(), "/photos");
        EXPECT_EQ(photos.find("2023/b.jpg", stampB), bareEntry());
        photos.finish();
    }
    EXPECT_EQ(RawDatabase(file()).query("SELECT root, path FROM files ORDER BY root, path;"),
              "/other|2023/a.jpg\n/photos|2023/b.jpg");
}

// An index of another layout is a cache nobody can read here: it is started over, and the
// listing reads the files again.
TEST_F(FolderIndexTest, IndexOfAnotherLayoutIsStartedOver) {
    struct Case {
        const char* label;
        const char* setup;
    };
    const Case cases[] = {
        {"first layout (capture instants)",
         "CREATE TABLE files (root TEXT NOT NULL, path TEXT NOT NULL, device INTEGER NOT NULL, "
         "inode INTEGER NOT NULL, size INTEGER NOT NULL, modified_ns INTEGER NOT NULL, "
         "digest TEXT NOT NULL, creation_date REAL, pixel_width INTEGER NOT NULL, "
         "pixel_height INTEGER NOT NULL, latitude REAL, longitude REAL, rating INTEGER, "
         "duration REAL, generation INTEGER NOT NULL, PRIMARY KEY (root, path));"
         "INSERT INTO files VALUES ('/photos', 'old.jpg', 7, 100, 1234, 1700000000123, 'ab12', "
         "1689431412, 1, 1, NULL, NULL, NULL, NULL, 1);"
         "PRAGMA user_version=1;"},
        {"a newer program's layout",
         "CREATE TABLE files (root TEXT NOT NULL, path TEXT NOT NULL, added TEXT NOT NULL, "
         "PRIMARY KEY (root, path));"
         "INSERT INTO files VALUES ('/photos', 'old.jpg', 'x');"
         "PRAGMA user_version=99;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(file());
        RawDatabase(file()).exec(c.setup);
        {
            FolderIndex index(file(), "/photos");
            EXPECT_EQ(index.find("old.jpg", stampA), std::nullopt);
            index.remember("new.jpg", stampB, fullEntry());
        }
        EXPECT_EQ(RawDatabase(file()).query("PRAGMA user_version;"), "6");
        EXPECT_EQ(RawDatabase(file()).query("SELECT path FROM files;"), "new.jpg");
        EXPECT_EQ(FolderIndex(file(), "/photos").find("new.jpg", stampB), fullEntry());
    }
}

// An index written before change times were kept still answers its files, without reading
// them again, and from then on a change of the change time alone is seen.
TEST_F(FolderIndexTest, RowsFromBeforeChangeTimesTakeTheFilesOnTheirFirstMatch) {
    RawDatabase(file()).exec(
        "CREATE TABLE files (root TEXT NOT NULL, path TEXT NOT NULL, device INTEGER NOT NULL, "
        "inode INTEGER NOT NULL, size INTEGER NOT NULL, modified_ns INTEGER NOT NULL, "
        "digest TEXT NOT NULL, capture_wall REAL, capture_offset INTEGER, capture_source TEXT, "
        "pixel_width INTEGER NOT NULL, pixel_height INTEGER NOT NULL, latitude REAL, "
        "longitude REAL, rating INTEGER, duration REAL, generation INTEGER NOT NULL, "
        "PRIMARY KEY (root, path));"
        "CREATE INDEX files_by_inode ON files (root, device, inode, size, modified_ns);"
        "INSERT INTO files VALUES ('/photos', 'kept.jpg', 7, 100, 1234, 1700000000123, 'cd34', "
        "NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, NULL, 1);"
        "INSERT INTO files VALUES ('/photos', 'moved.jpg', 7, 200, 99, 1600000000000, 'cd34', "
        "NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, NULL, 1);"
        "PRAGMA user_version=2;");
    {
        FolderIndex index(file(), "/photos");
        EXPECT_EQ(index.find("kept.jpg", stampA), bareEntry());
        EXPECT_EQ(index.find("elsewhere/moved.jpg", stampB), bareEntry()) << "by inode";
    }
    EXPECT_EQ(RawDatabase(file()).query("PRAGMA user_version;"), "6");
    EXPECT_EQ(RawDatabase(file()).query("SELECT changed_ns FROM files WHERE path = 'kept.jpg';"),
              std::to_string(stampA.changedNs));

    FolderIndex index(file(), "/photos");
    FileStamp rewritten = stampA;
    ++rewritten.changedNs;
    EXPECT_EQ(index.find("kept.jpg", rewritten), std::nullopt);
    EXPECT_EQ(index.find("kept.jpg", stampA), bareEntry());
    EXPECT_EQ(index.find("elsewhere/moved.jpg", stampB), bareEntry());
}

// XMP sidecars read before their rating counted are read again; media files keep their rows.
TEST_F(FolderIndexTest, UpgradeForgetsXmpSidecarsOnly) {
    const FileStamp xmpA{.device = 7, .inode = 401, .size = 10, .modifiedNs = 1};
    const FileStamp xmpB{.device = 7, .inode = 402, .size = 10, .modifiedNs = 1};
    {
        FolderIndex index(file(), "/photos");
        index.remember("a/IMG_1.CR2", stampA, fullEntry());
        index.remember("a/IMG_1.CR2.xmp", xmpA, bareEntry());
        index.remember("a/IMG_2.XMP", xmpB, bareEntry());
        index.remember("a/IMG_1.json", stampB, bareEntry());
        index.finish();
    }
    RawDatabase(file()).exec("PRAGMA user_version=3;");
    FolderIndex index(file(), "/photos");
    EXPECT_EQ(index.find("a/IMG_1.CR2", stampA), fullEntry());
    EXPECT_EQ(index.find("a/IMG_1.json", stampB), bareEntry());
    EXPECT_EQ(index.find("a/IMG_1.CR2.xmp", xmpA), std::nullopt);
    EXPECT_EQ(index.find("a/IMG_2.XMP", xmpB), std::nullopt);
}

// A file that cannot serve as the index leaves the listing working from memory and is left as
// it was.
TEST_F(FolderIndexTest, UnusableFileIsLeftAloneAndTheListingIsAnsweredFromMemory) {
    const fs::path folder = dir_.path() / "a folder";
    fs::create_directory(folder);
    const fs::path text = dir_.path() / "notes.txt";
    const std::string notes(4096, 'n');
    test::writeFile(text, notes);

    for (const fs::path& path : {folder, text}) {
        SCOPED_TRACE(path.filename().string());
        FolderIndex index(path, "/photos");
        EXPECT_EQ(index.find("a.jpg", stampA), std::nullopt);
        index.remember("a.jpg", stampA, fullEntry());
        EXPECT_EQ(index.find("a.jpg", stampA), fullEntry());
        EXPECT_EQ(index.find("moved/a.jpg", stampA), fullEntry());
        index.finish();
        EXPECT_EQ(index.find("a.jpg", stampA), fullEntry());
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(test::readFile(text), notes);
}

} // namespace
} // namespace harbory
