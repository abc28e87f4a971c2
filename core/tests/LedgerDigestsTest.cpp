// The ledger's per-file facts (byte counts and content digests beside the assets table), its
// case-blind collision test, and the report's refusal to overwrite the ledger.
#include "core/ContentHash.h"
#include "core/LedgerError.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::TempDir;
using testing::HasSubstr;

// A done photo with one file and nothing else known.
ExportedAsset photo(const std::string& id, const std::string& path, std::int64_t bytes = 0) {
    // The files list stays empty, so marking this asset done brings no digest and no byte count
    // for a single file.
    ExportedAsset asset;
    asset.id = id;
    asset.filename = id;
    asset.relativePath = path;
    asset.bytes = bytes;
    asset.kind = "photo";
    return asset;
}

// An xxh3-128 digest has 128 bits, which is 32 hex digits, so these have the length of real ones
// while being easy to tell apart.
const std::string digestA(32, 'a');
const std::string digestB(32, 'b');
const std::string digestC(32, 'c');

// A live photo: primary and paired video, each with its own bytes and digest.
ExportedAsset livePhoto(const std::string& id, const std::string& stem) {
    ExportedAsset asset;
    asset.id = id;
    asset.filename = stem + ".HEIC";
    asset.relativePath = "2021/" + stem + ".HEIC";
    asset.pairedRelativePath = "2021/" + stem + ".MOV";
    // The asset's total is the sum of its two files, 100 for the photo and 200 for the video.
    asset.bytes = 300;
    asset.kind = "photo";
    asset.isLive = true;
    asset.files = {{asset.relativePath, id, 100, digestA},
                   {*asset.pairedRelativePath, id, 200, digestB}};
    return asset;
}

class LedgerDigestsTest : public ::testing::Test {
protected:
    // Tests open this same file through RawDatabase next to the store, to see or alter rows the
    // store's own methods do not expose.
    fs::path ledger() const { return dir_.path() / SQLiteLedgerStore::fileName; }
    std::unique_ptr<SQLiteLedgerStore> open(bool readOnly = false) {
        return SQLiteLedgerStore::openIn(dir_.path(), readOnly);
    }

    TempDir dir_;
};

TEST_F(LedgerDigestsTest, MarkDoneRecordsEachFileWithTheAlgorithmNamed) {
    auto store = open();
    store->markDone(livePhoto("a", "IMG_1"), 1700000000);
    EXPECT_EQ(store->archivedFiles(), (std::vector<ArchivedFile>{
                                          {"2021/IMG_1.HEIC", "a", 100, digestA},
                                          {"2021/IMG_1.MOV", "a", 200, digestB},
                                      }));
    // Read straight from the table because archivedFiles() does not return the algorithm or the
    // time. Both rows carry the time passed to markDone, stored as a real number, hence the ".0".
    EXPECT_EQ(RawDatabase(ledger()).query("SELECT relative_path, asset_id, bytes, algorithm, "
                                          "recorded_at FROM file_digests ORDER BY 1;"),
              "2021/IMG_1.HEIC|a|100|xxh3-128|1700000000.0\n"
              "2021/IMG_1.MOV|a|200|xxh3-128|1700000000.0");
}

TEST_F(LedgerDigestsTest, MarkDoneReplacesTheAssetsEarlierFiles) {
    auto store = open();
    store->markDone(livePhoto("a", "IMG_1"), 1);

    // Written again without its video, under a new name for the photo, and with a file that is
    // none of its paths (never recorded) and one whose content is unknown.
    ExportedAsset again = livePhoto("a", "IMG_1");
    // The three changes cover the ways a path can leave or join an asset: renamed, dropped and
    // newly added. None of the old rows may survive them.
    again.relativePath = "2021/IMG_1 (2).HEIC";
    again.pairedRelativePath.reset();
    again.editedRelativePath = "2021/IMG_1_edited.HEIC";
    again.files = {{"2021/IMG_1 (2).HEIC", "a", 111, digestC},
                   {"2021/elsewhere.HEIC", "a", 5, digestA},
                   {"2021/IMG_1_edited.HEIC", "a", std::nullopt, std::nullopt}};
    store->markDone(again, 2);

    // The edited file is listed although nothing is known about its content, because the list
    // follows the asset's paths. The elsewhere file is missing for the same reason, despite its
    // digest.
    EXPECT_EQ(store->archivedFiles(),
              (std::vector<ArchivedFile>{
                  {"2021/IMG_1 (2).HEIC", "a", 111, digestC},
                  {"2021/IMG_1_edited.HEIC", "a", std::nullopt, std::nullopt},
              }));
    // One row is left, for the renamed photo: the edited file has no facts to store, and the rows
    // for the old photo name and the video are gone.
    EXPECT_EQ(RawDatabase(ledger()).query("SELECT count(*) FROM file_digests;"), "1");
}

TEST_F(LedgerDigestsTest, MarkDoneWritesRowAndDigestsTogetherOrNotAtAll) {
    auto store = open();
    store->markDone(livePhoto("a", "IMG_1"), 1);
    // The trigger lets the .HEIC row in and aborts on the .MOV row. Without one transaction around
    // the whole write, the photo's new digest could stay behind.
    RawDatabase(ledger()).exec("CREATE TRIGGER refuse BEFORE INSERT ON file_digests "
                               "WHEN NEW.relative_path LIKE '%.MOV' "
                               "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");

    ExportedAsset changed = livePhoto("a", "IMG_1");
    changed.bytes = 999;
    // Element 0 is the .HEIC, the file the trigger accepts, so a partial write would show up as
    // digestC.
    changed.files[0].digest = digestC;
    try {
        store->markDone(changed, 2);
        FAIL() << "the write succeeded";
    } catch (const LedgerError& error) {
        EXPECT_STREQ(error.what(), "write failed: injected failure");
    }
    // Neither the row nor the first file's digest changed; the ledger still takes writes.
    EXPECT_EQ(store->doneByteSize("a"), 300);
    // The .HEIC comes first in the list, so this is the digest that a partial write would have
    // changed.
    EXPECT_EQ(store->archivedFiles().front().digest, digestA);
    // Without its video this asset does not set off the trigger, which is still in place. Its
    // success shows that the failed write left no transaction open.
    ExportedAsset other = livePhoto("b", "IMG_2");
    other.pairedRelativePath.reset();
    other.files.pop_back();
    EXPECT_NO_THROW(store->markDone(other, 3));
    EXPECT_TRUE(store->isDone("b"));
}

TEST_F(LedgerDigestsTest, ArchivedFilesListsDoneAssetsOnlyWithTheirOwnDigests) {
    auto store = open();
    store->markDone(livePhoto("a", "IMG_1"), 1);
    store->markDone(livePhoto("b", "IMG_2"), 1);
    // Turns b from done to failed after its digests were stored, so those rows exist but must not
    // be listed.
    store->markFailed("b", "IMG_2.HEIC", std::nullopt, 0, "gone", 2);
    // A done asset with an empty path has no file to list.
    ExportedAsset noPath = photo("c", "");
    store->markDone(noPath, 3);
    {
        // The inner block ends the raw connection's life before the store reads the altered rows.
        RawDatabase raw(ledger());
        // A digest by another algorithm cannot be compared; its byte count still can.
        raw.exec(
            "UPDATE file_digests SET algorithm='sha-256' WHERE relative_path='2021/IMG_1.MOV';");
        // A row left by an asset that held the path before says nothing about the file now.
        raw.exec("UPDATE file_digests SET asset_id='old' WHERE relative_path='2021/IMG_1.HEIC';");
    }
    // The two edits lose different amounts. A row owned by another asset is ignored whole, so the
    // .HEIC has neither size nor digest. A row with another algorithm loses just its digest, so
    // the .MOV keeps its 200 bytes.
    EXPECT_EQ(store->archivedFiles(), (std::vector<ArchivedFile>{
                                          {"2021/IMG_1.HEIC", "a", std::nullopt, std::nullopt},
                                          {"2021/IMG_1.MOV", "a", 200, std::nullopt},
                                      }));
    store->close();
    // Reading from a closed store gives an empty list and no error, unlike recordDigests(), which
    // throws.
    EXPECT_TRUE(store->archivedFiles().empty());
}

// How an unchanged file of an asset that became a new one is found in the archive: by digest
// and byte count together, among files a done asset still lists with its own digest row.
TEST_F(LedgerDigestsTest, ArchivedFilesWithFindsOnlyFilesStillRecordedWithThoseBytes) {
    auto store = open();
    store->markDone(livePhoto("a", "IMG_1"), 1);
    store->markDone(livePhoto("b", "IMG_2"), 2);
    store->markDone(livePhoto("c", "IMG_3"), 3);
    store->markFailed("c", "IMG_3.HEIC", std::nullopt, 0, "gone", 4);
    RawDatabase(ledger()).exec(
        "UPDATE file_digests SET algorithm='sha-256' WHERE relative_path='2021/IMG_2.HEIC';");

    const struct {
        const char* name;
        std::string digest;
        std::int64_t bytes;
        std::vector<std::string> expected;
    } cases[] = {
        {"the video of both done assets, oldest first",
         digestB,
         200,
         {"2021/IMG_1.MOV", "2021/IMG_2.MOV"}},
        {"same digest, other size", digestB, 201, {}},
        {"another algorithm's digest is never compared", digestA, 100, {"2021/IMG_1.HEIC"}},
        {"unknown bytes", digestC, 100, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store->archivedFilesWith(c.digest, c.bytes), c.expected) << c.name;
    }

    // A path taken over by another asset, whose row no longer lists it, is not offered.
    RawDatabase(ledger()).exec("UPDATE assets SET paired_path=NULL WHERE id='a';");
    EXPECT_EQ(store->archivedFilesWith(digestB, 200), std::vector<std::string>{"2021/IMG_2.MOV"});
    EXPECT_EQ(RawDatabase(ledger()).query("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                          "AND name='file_digests_content';"),
              "1");
    store->close();
    EXPECT_TRUE(store->archivedFilesWith(digestB, 200).empty());
}

TEST_F(LedgerDigestsTest, RecordDigestsFillsOnlyFilesOfDoneAssets) {
    auto store = open();
    ExportedAsset old = livePhoto("a", "IMG_1");
    old.files.clear(); // written before digests were kept
    store->markDone(old, 1);
    store->markDone(livePhoto("b", "IMG_2"), 1);
    store->markFailed("b", "IMG_2.HEIC", std::nullopt, 0, "gone", 2);

    // The last entry names the same path as the first and comes after it, so if it were not
    // ignored the .HEIC would end with 1 byte and digestA. An empty asset id is accepted and
    // filled in from the ledger, while a wrong one is not.
    store->recordDigests({
        {"2021/IMG_1.HEIC", "a", 100, digestC},
        {"2021/IMG_1.MOV", "", 200, digestC},       // owner taken from the ledger
        {"2021/IMG_2.HEIC", "b", 100, digestC},     // a failed asset's path: ignored
        {"2021/unknown.HEIC", "a", 1, digestC},     // not in the ledger: ignored
        {"2021/IMG_1.HEIC", "someone", 1, digestA}, // names another asset: ignored
    });
    EXPECT_EQ(store->archivedFiles(), (std::vector<ArchivedFile>{
                                          {"2021/IMG_1.HEIC", "a", 100, digestC},
                                          {"2021/IMG_1.MOV", "a", 200, digestC},
                                      }));

    auto reader = open(true);
    // A store opened read-only refuses to record, even though the same entry would be accepted by
    // the writing one.
    EXPECT_THROW(reader->recordDigests({{"2021/IMG_1.HEIC", "a", 100, digestA}}), LedgerError);
    store->close();
    try {
        // Even an empty list must throw once the store is closed, so the check for an open store
        // has to come before any shortcut for having nothing to write.
        store->recordDigests({});
        FAIL() << "recorded on a closed store";
    } catch (const LedgerError& error) {
        EXPECT_EQ(error.kind(), LedgerError::Kind::notOpen);
    }
}

TEST_F(LedgerDigestsTest, ArchivedFileSizesAreThoseOfDoneAssetsFilesOrNoneWhenOneIsUnknown) {
    auto store = open();
    EXPECT_EQ(store->archivedFileSizes(), std::vector<std::int64_t>{});
    store->markDone(livePhoto("a", "IMG_1"), 1); // files of 100 and 200 bytes
    ExportedAsset same = livePhoto("b", "IMG_2");
    same.files[1].bytes = 50;
    store->markDone(same, 1);
    store->markDone(livePhoto("c", "IMG_3"), 1);
    store->markFailed("c", "IMG_3.HEIC", std::nullopt, 0, "gone", 2); // no longer counts
    EXPECT_EQ(store->archivedFileSizes(), (std::vector<std::int64_t>{50, 100, 200}));

    // An asset recorded before byte counts were kept: any size may be in the archive.
    ExportedAsset old = photo("d", "2020/old.JPG", 9);
    store->markDone(old, 1);
    EXPECT_EQ(store->archivedFileSizes(), std::nullopt);
    store->recordDigests({{"2020/old.JPG", "d", 9, digestC}});
    EXPECT_EQ(store->archivedFileSizes(), (std::vector<std::int64_t>{9, 50, 100, 200}));

    store->close();
    EXPECT_EQ(store->archivedFileSizes(), std::nullopt);
}

TEST_F(LedgerDigestsTest, RecordingUnderALastingIdentifierDropsTheProvisionalOnesFailure) {
    auto store = open();
    store->markFailed("provisional", "IMG_1.HEIC", std::nullopt, 300, "unreadable", 1, 4, 3,
                      "photo", true, AssetFacts{DateSource::embedded, std::nullopt});
    store->markDone(livePhoto("other", "IMG_9"), 1);
    store->markFailed("other", "IMG_9.HEIC", std::nullopt, 0, "changed", 2);

    ExportedAsset lasting = livePhoto("lasting", "IMG_1");
    lasting.supersededId = "provisional";
    store->recordAll({LedgerEntry{lasting, {}}}, 3);
    // A done row is never dropped for it, whatever it says.
    ExportedAsset another = livePhoto("another", "IMG_2");
    another.supersededId = "lasting";
    store->markDone(another, 4);

    EXPECT_EQ(store->counts().failed, 1); // "other" only
    EXPECT_TRUE(store->isDone("lasting"));
    EXPECT_TRUE(store->isDone("another"));
    EXPECT_EQ(RawDatabase(ledger()).query("SELECT id, status FROM assets ORDER BY 1;"),
              "another|done\nlasting|done\nother|failed");
    EXPECT_EQ(RawDatabase(ledger()).query(
                  "SELECT count(*) FROM asset_facts WHERE asset_id='provisional';"),
              "0");
}

TEST_F(LedgerDigestsTest, PathsThatDifferOnlyInASCIICaseCollide) {
    auto store = open();
    store->markDone(livePhoto("a", "IMG_7000"), 1);
    ExportedAsset accented = photo("e", "2021/été.jpg");
    store->markDone(accented, 1);

    struct Case {
        const char* path;
        const char* excluding;
        bool taken;
    };
    // "2021/éTé.JPG" collides with "2021/été.jpg" because T and JPG fold while é is unchanged;
    // "2021/ÉTÉ.jpg" does not, since É and é stay different. The second argument is the asset
    // asking, whose own paths never count against it. An empty path is never taken.
    const Case cases[] = {
        {"2021/IMG_7000.HEIC", "x", true},  {"2021/img_7000.heic", "x", true},
        {"2021/Img_7000.mov", "x", true},                                 // the paired path
        {"2021/IMG_7000.heic", "a", false},                               // the asset's own name
        {"2021/IMG_7001.HEIC", "x", false}, {"2021/ÉTÉ.jpg", "x", false}, // only ASCII letters fold
        {"2021/éTé.JPG", "x", true},        {"", "x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store->isPathTaken(c.path, c.excluding), c.taken) << c.path;
    }
}

TEST_F(LedgerDigestsTest, ReportNeverReplacesTheLedgerOrItsCompanions) {
    auto store = open();
    store->markDone(livePhoto("a", "IMG_1"), 1);
    fs::create_directory(dir_.path() / "sub");
    fs::create_directory(dir_.path() / "elsewhere");
    // Both links have harmless names ending in .csv, so a check of the name alone would let them
    // through. The hard link has no target to follow either; it is recognised as the ledger by
    // being the same file on disk.
    fs::create_symlink(ledger(), dir_.path() / "elsewhere" / "link.csv");
    fs::create_hard_link(ledger(), dir_.path() / "elsewhere" / "hard.csv");

    const std::string name(SQLiteLedgerStore::fileName);
    // The targets reach the ledger by different routes: its own name and the three companion
    // names, a spelling in capitals, a detour through "..", and the two links. Each must be
    // refused with the same message.
    const fs::path targets[] = {
        ledger(),
        dir_.path() / (name + "-wal"),
        dir_.path() / (name + "-shm"),
        dir_.path() / (name + "-journal"), // not there now, but SQLite would read it
        dir_.path() / ".HARBORY-LEDGER.SQLITE",
        dir_.path() / "sub" / ".." / name,
        dir_.path() / "elsewhere" / "link.csv",
        dir_.path() / "elsewhere" / "hard.csv",
    };
    const std::string ledgerBytes = test::readFile(ledger());
    // Read while the store is open, because in WAL mode SQLite removes the log when the last
    // connection closes.
    const std::string logBytes = test::readFile(dir_.path() / (name + "-wal"));
    for (const fs::path& target : targets) {
        try {
            store->exportCSV(target);
            // ADD_FAILURE records the failure and goes on, so one accepted target does not hide
            // the rest.
            ADD_FAILURE() << "wrote the report over " << target;
        } catch (const LedgerError& error) {
            EXPECT_THAT(error.what(), HasSubstr("that file is part of the archive's ledger"))
                << target;
        }
    }
    EXPECT_EQ(test::readFile(ledger()), ledgerBytes);
    EXPECT_EQ(test::readFile(dir_.path() / (name + "-wal")), logBytes);
    // The refusal must come before anything is created, since SQLite could take a stray file of
    // this name for a rollback journal.
    EXPECT_FALSE(fs::exists(dir_.path() / (name + "-journal")));
    // A report written to a temporary file and renamed into place would have replaced the link
    // with a regular file and left the ledger's bytes unchanged, so the comparison above would not
    // notice.
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "elsewhere" / "link.csv"));
    EXPECT_TRUE(store->isDone("a"));

    // Beside the ledger, any other name is fine.
    store->exportCSV(dir_.path() / "report.csv");
    // The refusal covers particular files, not the ledger's folder, and the store can still export
    // after the refused attempts.
    EXPECT_THAT(test::readFile(dir_.path() / "report.csv"), HasSubstr("2021/IMG_1.HEIC"));
}

} // namespace
} // namespace harbory
