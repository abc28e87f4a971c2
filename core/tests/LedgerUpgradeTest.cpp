// Ledgers of every earlier format (committed fixtures, see data/make_ledger_fixtures.py) opened by
// this version, and the ledgers a read-write open must refuse.
#include "core/LedgerError.h"
#include "core/LedgerSchema.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/ScopedTmpfs.h"
#include "core/tests/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::schemaOf;
using test::TempDir;
using testing::HasSubstr;

// A done photo with one file and nothing else known.
ExportedAsset photo(const std::string& id, const std::string& path, std::int64_t bytes = 0) {
    ExportedAsset asset;
    asset.id = id;
    asset.filename = id;
    asset.relativePath = path;
    asset.bytes = bytes;
    asset.kind = "photo";
    return asset;
}

// Ends in a slash, so a file name can be appended directly to get the path a row holds.
const std::string day = "2019/2019-06/2019-06-24/";

// The flag picks the expected values: a ledger without the later columns never stored a width, a
// kind or paired paths, so the upgrade has to fill in defaults for them.
struct Fixture {
    const char* file;
    bool hasLaterColumns;
};

// These carry user_version 0 although their tables and indexes differ, so the number alone doesn't
// tell an upgrade what is already there.
const Fixture fixtures[] = {
    {"ledger-v0-eight-columns.sqlite", false},
    {"ledger-v0-all-columns.sqlite", true},
    {"ledger-v0-path-indexes.sqlite", true},
};

// Gives every test its own archive folder. The loops inside a test reuse that folder and install
// one ledger after another at the same path.
class LedgerUpgradeTest : public ::testing::Test {
protected:
    fs::path ledger() const { return dir_.path() / SQLiteLedgerStore::fileName; }
    // Works on a copy, so the committed file stays as it is. Overwriting is needed because
    // copy_file throws when the target exists. Only the main file is replaced, so connections to
    // the previous ledger have to be closed first: a leftover -wal would belong to another
    // database.
    void install(const char* fixture) {
        fs::copy_file(fs::path(HARBORY_TEST_DATA_DIR) / fixture, ledger(),
                      fs::copy_options::overwrite_existing);
    }
    // An open for writing runs the upgrade before it returns, so refusals and failed upgrades
    // surface here as exceptions. When the result isn't kept, the store lives only until the end
    // of the statement.
    std::unique_ptr<SQLiteLedgerStore> open(bool readOnly = false) {
        return SQLiteLedgerStore::openIn(dir_.path(), readOnly);
    }

    TempDir dir_;
};

TEST_F(LedgerUpgradeTest, EveryEarlierFormatIsUpgradedWithItsRowsKept) {
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        install(fixture.file);
        auto store = open();

        // A second connection looks at the file directly, so the checks don't depend on how the
        // store itself reads its tables.
        RawDatabase raw(ledger());
        EXPECT_EQ(raw.query("PRAGMA user_version;"), std::to_string(LedgerSchema::latestVersion()));
        // The exact list also shows that no other index with this prefix is left over. SQLite's
        // own index for a text primary key is named sqlite_autoindex_..., so the pattern passes
        // over it.
        EXPECT_EQ(raw.query("SELECT name FROM sqlite_master WHERE type='index' AND name LIKE "
                            "'assets_%' ORDER BY name;"),
                  "assets_alternate_path_folded\nassets_edited_paired_path_folded\n"
                  "assets_edited_path_folded\nassets_paired_path_folded\n"
                  "assets_relative_path_folded");
        // The upgrade creates the digest table but puts nothing in it for files archived earlier.
        EXPECT_EQ(raw.query("SELECT count(*) FROM file_digests;"), "0");
        EXPECT_EQ(raw.query("SELECT name FROM sqlite_master WHERE type='index' AND name LIKE "
                            "'file_digests_%' ORDER BY name;"),
                  "file_digests_asset_id\nfile_digests_content");

        EXPECT_EQ(store->counts(), (LedgerCounts{2, 1}));
        // The two done rows add up: 5,000,000 bytes for the live photo and 2,048 for the other.
        EXPECT_EQ(store->doneBytes(), 5'002'048);
        EXPECT_EQ(store->metaInt("completed_total"), 3);
        EXPECT_EQ(store->metaInt("last_synced_at"), 1700000002);
        const auto rows = store->rows();
        // An ASSERT, because the lines below index into the list and would read past its end if
        // rows were missing.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].id, "L1/003"); // no date sorts first
        EXPECT_EQ(rows[0].error, "The disk was full.");
        const LedgerRow& live = rows[1];
        EXPECT_EQ(live.relativePath, day + "20190624_210125_IMG_6789.HEIC");
        EXPECT_EQ(live.bytes, 5'000'000);
        if (fixture.hasLaterColumns) {
            EXPECT_EQ(live.width, 4032);
            EXPECT_TRUE(live.isLive);
            EXPECT_EQ(live.albums, std::vector<std::string>{"Trips/2019"});
            EXPECT_EQ(live.editedPairedRelativePath, day + "20190624_210125_IMG_6789_edited.MOV");
        } else {
            EXPECT_EQ(live.width, 0);
            EXPECT_EQ(live.kind, "photo");
            EXPECT_EQ(live.pairedRelativePath, std::nullopt);
        }

        // The collision test now ignores ASCII case, in old rows too.
        EXPECT_TRUE(store->isPathTaken(day + "20190624_210140_IMG_7000.JPG", "new"));
        EXPECT_TRUE(store->isPathTaken(day + "20190624_210140_img_7000.jpg", "new"));
        // The path belongs to L1/002, and an asset never collides with itself. Without that
        // exception, exporting the same asset again would be pushed to a new name.
        EXPECT_FALSE(store->isPathTaken(day + "20190624_210140_IMG_7000.JPG", "L1/002"));

        // Files recorded before digests were kept are listed without them.
        const auto files = store->archivedFiles();
        // Two done rows give two files where the ledger knows one path for each. With the later
        // columns, the paired, edited and alternate paths are listed as files of their own, which
        // brings the total to six.
        ASSERT_EQ(files.size(), fixture.hasLaterColumns ? 6u : 2u);
        for (const ArchivedFile& file : files) {
            // Holds even for the eight-column ledger, where a done row has a byte total and a
            // single path: that total is not handed on as the size of the file.
            EXPECT_EQ(file.bytes, std::nullopt) << file.relativePath;
            EXPECT_EQ(file.digest, std::nullopt) << file.relativePath;
        }

        // The upgraded file takes new rows with digests; a second open changes nothing.
        ExportedAsset asset;
        asset.id = "new";
        asset.relativePath = day + "20190624_220000_IMG_8000.JPG";
        asset.bytes = 3;
        asset.kind = "photo";
        // A file entry names its path, the asset it belongs to, its size and its digest. Path and
        // size repeat what the asset says about itself.
        asset.files = {{asset.relativePath, "new", 3, std::string(32, 'a')}};
        store->markDone(asset, 1700000100);
        store->close();
        const std::string schema = schemaOf(ledger());
        // The reopened store is a temporary that is closed again when this statement ends, before
        // the schema is read for the comparison.
        EXPECT_EQ(open()->archivedFiles().back().digest, std::string(32, 'a'));
        EXPECT_EQ(schemaOf(ledger()), schema);
    }
}

TEST_F(LedgerUpgradeTest, ReadOnlyOpenReadsAnEarlierFormatWithoutUpgradingIt) {
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        install(fixture.file);
        // The raw bytes are compared rather than the schema, so a changed header field or a
        // rewritten page would show as well.
        const std::string before = test::readFile(ledger());
        {
            // The inner scope closes the store before the file is read again, so a write made on
            // closing would be noticed too.
            auto store = open(true);
            EXPECT_EQ(store->counts(), (LedgerCounts{2, 1}));
            EXPECT_EQ(store->metaInt("completed_total"), 3);
            // The same 6 and 2 as after an upgrade: reading has to cope with path columns that
            // aren't there instead of adding them.
            EXPECT_EQ(store->archivedFiles().size(), fixture.hasLaterColumns ? 6u : 2u);
            if (fixture.hasLaterColumns) {
                EXPECT_TRUE(store->isPathTaken(day + "20190624_210140_IMG_7000.JPG", "new"));
            }
        }
        EXPECT_EQ(test::readFile(ledger()), before);
    }
}

TEST_F(LedgerUpgradeTest, FailedUpgradeLeavesTheFileAsItWas) {
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        install(fixture.file);
        {
            // Something of that name that is not a table: the step that indexes it fails after
            // the earlier statements of the upgrade already ran.
            RawDatabase raw(ledger());
            raw.exec("CREATE VIEW file_digests AS SELECT 1 AS asset_id;");
        }
        // Snapshots are taken once the view is in place, since that is the state to return to.
        // Bytes alone would prove that nothing changed, but the schema and the rows tell what did
        // when the test fails.
        const std::string schema = schemaOf(ledger());
        const std::string rows = RawDatabase(ledger()).query("SELECT * FROM assets ORDER BY id;");
        const std::string bytes = test::readFile(ledger());

        try {
            open();
            // ADD_FAILURE records the miss and carries on, so the file is still compared below and
            // the remaining ledgers still get their turn.
            ADD_FAILURE() << "the upgrade did not fail";
        } catch (const LedgerError& error) {
            EXPECT_EQ(error.kind(), LedgerError::Kind::message);
            EXPECT_THAT(error.what(), HasSubstr("could not be brought up to this version's "
                                                "format and was left as it was: "));
            // The general sentence ends in a colon and SQLite's own reason follows it. Checking
            // that reason shows the upgrade failed at the planned step and not somewhere earlier.
            EXPECT_THAT(error.what(), HasSubstr("views may not be indexed"));
        }

        EXPECT_EQ(schemaOf(ledger()), schema);
        RawDatabase raw(ledger());
        // The number has to be rolled back together with the statements. Had it moved on alone, a
        // later open could take the half-upgraded ledger for a finished one.
        EXPECT_EQ(raw.query("PRAGMA user_version;"), "0");
        EXPECT_EQ(raw.query("SELECT * FROM assets ORDER BY id;"), rows);
        EXPECT_EQ(test::readFile(ledger()), bytes);
    }
}

TEST_F(LedgerUpgradeTest, LedgerOfANewerVersionIsRefusedUntouched) {
    // The change is SQL run on a fresh eight-column ledger, and the flag says whether an open for
    // writing has to decline the result.
    struct Case {
        const char* name;
        const char* change;
        bool refused;
    };
    // What matters is whether this code could still write correct rows. Version 99 is above the
    // latest known. A NOT NULL column without a default would make every insert fail that doesn't
    // name it. A column with a default does no harm, because SQLite fills it in.
    const Case cases[] = {
        {"higher version", "PRAGMA user_version=99;", true},
        {"required column unknown here",
         "ALTER TABLE assets ADD COLUMN checksum TEXT NOT NULL DEFAULT 'x';"
         "CREATE TABLE t AS SELECT * FROM assets; DROP TABLE assets;"
         "CREATE TABLE assets (id TEXT PRIMARY KEY, filename TEXT NOT NULL DEFAULT '',"
         " creation_date REAL, relative_path TEXT NOT NULL DEFAULT '', bytes INTEGER NOT NULL"
         " DEFAULT 0, status TEXT NOT NULL, error TEXT, synced_at REAL, checksum TEXT NOT NULL);"
         "INSERT INTO assets SELECT id, filename, creation_date, relative_path, bytes, status,"
         " error, synced_at, checksum FROM t; DROP TABLE t;",
         true},
        {"unknown column with a default", "ALTER TABLE assets ADD COLUMN note TEXT DEFAULT '';",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install("ledger-v0-eight-columns.sqlite");
        // SQLite can't add a NOT NULL column without a default to an existing table. The second
        // case therefore adds it with one, copies the rows aside and rebuilds the table with the
        // bare constraint.
        RawDatabase(ledger()).exec(c.change);
        const std::string bytes = test::readFile(ledger());
        if (!c.refused) {
            // Opening alone wouldn't prove much: the insert shows that a row can be written
            // without mentioning the unknown column.
            EXPECT_NO_THROW(open()->markDone(photo("n", "p/n"), 1));
            continue;
        }
        try {
            open();
            ADD_FAILURE() << "opened for writing";
        } catch (const LedgerError& error) {
            EXPECT_EQ(error.kind(), LedgerError::Kind::newerVersion);
            EXPECT_THAT(error.what(), HasSubstr("was written by a newer version of Harbory"));
            EXPECT_THAT(error.what(), HasSubstr(ledger().string()));
        }
        // The refusal has to come before the first write, so not even the version number or the
        // journal mode may have changed.
        EXPECT_EQ(test::readFile(ledger()), bytes);
        // Reading stays possible: the report and the preflight still see what it holds.
        EXPECT_EQ(open(true)->counts(), (LedgerCounts{2, 1}));
    }
}

TEST(LedgerReadOnlyDisk, WritingIsRefusedAndReadingWorks) {
    TempDir dir;
    // Mounts a small file system of its own on this folder, so it can be switched to read-only
    // without touching the rest of the machine.
    test::ScopedTmpfs disk(dir.path() / "disk");
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    const fs::path archive = dir.path() / "disk";
    {
        auto store = SQLiteLedgerStore::openIn(archive, false);
        ExportedAsset asset = photo("a", "2020/a.jpg", 5);
        asset.files = {{"2020/a.jpg", "a", 5, std::string(32, 'b')}};
        store->markDone(asset, 1);
        store->setMeta("completed_total", 1);
    } // closed cleanly: no -wal or -shm is left beside it
    ASSERT_FALSE(fs::exists(archive / ".harbory-ledger.sqlite-shm"));
    ASSERT_TRUE(disk.remount(true));

    try {
        SQLiteLedgerStore::openIn(archive, false);
        ADD_FAILURE() << "opened for writing on a read-only disk";
    } catch (const LedgerError& error) {
        EXPECT_EQ(error.kind(), LedgerError::Kind::readOnly);
        EXPECT_THAT(error.what(), HasSubstr("mounted read-only"));
        EXPECT_THAT(error.what(), HasSubstr(archive.string()));
    }

    auto reader = SQLiteLedgerStore::openIn(archive, true);
    // A ledger in WAL mode needs its -shm file, and on this disk it can't be created. SQLite's
    // immutable mode reads without one, and since the log was folded in on closing, nothing is
    // missed.
    EXPECT_TRUE(reader->isImmutable());
    EXPECT_EQ(reader->counts(), (LedgerCounts{1, 0}));
    EXPECT_EQ(reader->metaInt("completed_total"), 1);
    EXPECT_EQ(reader->donePaths().size(), 1u);
    EXPECT_EQ(reader->archivedFiles(),
              (std::vector<ArchivedFile>{{"2020/a.jpg", "a", 5, std::string(32, 'b')}}));
    // The report goes to the parent folder, which lies outside the mount and can still be written.
    reader->exportCSV(dir.path() / "report.csv");
    EXPECT_THAT(test::readFile(dir.path() / "report.csv"), HasSubstr("done,a,,2020/a.jpg"));
    // A write through the reader has to raise an error rather than be dropped silently.
    EXPECT_THROW(reader->markDone(photo("b", "b"), 2), LedgerError);
}

TEST(LedgerReadOnlyDisk, ReadingSeesWritesStillInTheLog) {
    TempDir dir;
    test::ScopedTmpfs disk(dir.path() / "disk");
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    const fs::path archive = dir.path() / "disk";
    {
        // A disk that went read-only under a live writer (an error remount, or the copy of one)
        // keeps the log and its index. Open files would keep the remount from happening, so the
        // writer's files are copied while it holds them.
        const fs::path live = dir.path() / "live";
        fs::create_directory(live);
        auto writer = SQLiteLedgerStore::openIn(live, false);
        writer->markDone(photo("a", "a.jpg"), 1);
        // Copying has to happen before the writer's scope ends: the last connection to close folds
        // the log into the main file and deletes both side files. The ASSERT makes sure they were
        // really there, or the test would prove nothing.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const std::string name = std::string(SQLiteLedgerStore::fileName) + suffix;
            ASSERT_TRUE(fs::exists(live / name)) << name;
            fs::copy_file(live / name, archive / name);
        }
    }
    ASSERT_TRUE(disk.remount(true));
    // The plain read-only open reads the log too, so the last writes are seen.
    auto reader = SQLiteLedgerStore::openIn(archive, true);
    // With the -shm file present the ordinary read-only open works. Immutable mode would ignore
    // the log and could miss the row for "a".
    EXPECT_FALSE(reader->isImmutable());
    EXPECT_TRUE(reader->isDone("a"));
}

// Runs `body` in a child process as the unprivileged user "nobody" (uid 65534): root may write
// to any file, so permission refusals only show for another user. Answers the child's exit code.
template <typename Body> int asNobody(Body body) {
    // The child works on a copy of the parent's memory: the body can read what it captured, but
    // its changes and any test failures recorded there never reach the parent. Only the exit code
    // comes back.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process is no longer root and may not
        // change it. Code 100 lies outside the range the bodies return, so a failed switch can't
        // be mistaken for their result.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code. It answers -1, so a crash can't pass for the 0
    // that means success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LedgerPermissions, ReadOnlyFileOrFolderIsRefusedForWriting) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    struct Case {
        const char* name;
        fs::perms folder;
        fs::perms file;
        const char* wording;
    };
    // Each case puts up exactly one obstacle: a protected file in an open folder, or a writable
    // file in a protected folder. The second matters because SQLite has to create its -wal and
    // -shm files beside the ledger.
    const Case cases[] = {
        {"read-only file", fs::perms::all,
         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, "is read-only"},
        {"folder not writable",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
             fs::perms::others_read | fs::perms::others_exec,
         fs::perms::all, "There is no permission to write to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The other user has to pass through this folder to reach the archive. If it stayed
        // closed, the opens would fail for a reason unrelated to the case.
        fs::permissions(dir.path(), fs::perms::all);
        const fs::path archive = dir.path() / "archive";
        fs::create_directory(archive);
        // Written as root while the permissions are still open. The temporary store closes at the
        // end of the statement, before they are narrowed.
        SQLiteLedgerStore::openIn(archive, false)->markDone(photo("a", "a.jpg"), 1);
        fs::permissions(archive / SQLiteLedgerStore::fileName, c.file);
        fs::permissions(archive, c.folder);
        const std::string bytes = test::readFile(archive / SQLiteLedgerStore::fileName);

        // The exit code tells the outcomes apart: 0 for the expected refusal, 1 if the ledger
        // opened, 2 for a LedgerError of the wrong kind or wording, 3 for another exception.
        const int refused = asNobody([&] {
            try {
                SQLiteLedgerStore::openIn(archive, false);
                return 1;
            } catch (const LedgerError& error) {
                const bool worded = std::string(error.what()).find(c.wording) != std::string::npos;
                return error.kind() == LedgerError::Kind::readOnly && worded ? 0 : 2;
            } catch (...) {
                return 3;
            }
        });
        EXPECT_EQ(refused, 0);
        // The same user must still be able to read: 0 means the row was found, 1 that it was
        // missing, 2 that the open or the query threw.
        const int read = asNobody([&] {
            try {
                return SQLiteLedgerStore::openIn(archive, true)->isDone("a") ? 0 : 1;
            } catch (...) {
                return 2;
            }
        });
        EXPECT_EQ(read, 0);
        EXPECT_EQ(test::readFile(archive / SQLiteLedgerStore::fileName), bytes);
    }
}

} // namespace
} // namespace harbory
