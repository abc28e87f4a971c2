/*
 * Exercises a ledger kept in an SQLite file, both through its store class and through a raw
 * connection that prepares the file or looks at what was really written. Each test gets its own
 * temporary folder, and opening the store twice there gives two connections to the same file.
 * Assets go in as done or failed, and the tests then ask for rows, counts, sizes and paths. A
 * row's status drives most answers: a failed row keeps its recorded facts but no longer counts as
 * done or blocks its paths. On an unusable or closed ledger the queries tested here answer neutral
 * values, while recording an asset or exporting a report throws.
 */
#include "core/SQLiteLedgerStore.h"

#include "core/LedgerError.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::schemaOf;
using test::TempDir;

// Compared character by character, because sqlite_master keeps the text of a CREATE TABLE
// statement as it was written, line breaks and indentation included. The first eight columns are
// those of the oldest layout in these tests; the rest follow in the order in which the upgrade
// appends them.
constexpr const char* currentAssetsTable = "CREATE TABLE assets (\n"
                                           "    id TEXT PRIMARY KEY,\n"
                                           "    filename TEXT NOT NULL DEFAULT '',\n"
                                           "    creation_date REAL,\n"
                                           "    relative_path TEXT NOT NULL DEFAULT '',\n"
                                           "    bytes INTEGER NOT NULL DEFAULT 0,\n"
                                           "    status TEXT NOT NULL,\n"
                                           "    error TEXT,\n"
                                           "    synced_at REAL,\n"
                                           "    width INTEGER NOT NULL DEFAULT 0,\n"
                                           "    height INTEGER NOT NULL DEFAULT 0,\n"
                                           "    kind TEXT NOT NULL DEFAULT 'photo',\n"
                                           "    is_live INTEGER NOT NULL DEFAULT 0,\n"
                                           "    paired_path TEXT,\n"
                                           "    edited_path TEXT,\n"
                                           "    alternate_path TEXT,\n"
                                           "    is_hidden INTEGER NOT NULL DEFAULT 0,\n"
                                           "    is_favorite INTEGER NOT NULL DEFAULT 0,\n"
                                           "    latitude REAL,\n"
                                           "    longitude REAL,\n"
                                           "    albums TEXT,\n"
                                           "    edited_paired_path TEXT\n"
                                           ")";

// The collision test's indexes on the folded paths, one per path column, and the digest table;
// they sort between the two specified tables.
const std::string pathIndexLines =
    "index|assets_alternate_path_folded|CREATE INDEX assets_alternate_path_folded ON assets "
    "(lower(alternate_path))\n"
    "index|assets_edited_paired_path_folded|CREATE INDEX assets_edited_paired_path_folded ON "
    "assets (lower(edited_paired_path))\n"
    "index|assets_edited_path_folded|CREATE INDEX assets_edited_path_folded ON assets "
    "(lower(edited_path))\n"
    "index|assets_paired_path_folded|CREATE INDEX assets_paired_path_folded ON assets "
    "(lower(paired_path))\n"
    "index|assets_relative_path_folded|CREATE INDEX assets_relative_path_folded ON assets "
    "(lower(relative_path))\n"
    "table|file_digests|CREATE TABLE file_digests (\n"
    "    relative_path TEXT PRIMARY KEY,\n"
    "    asset_id TEXT NOT NULL,\n"
    "    bytes INTEGER,\n"
    "    algorithm TEXT,\n"
    "    digest TEXT,\n"
    "    recorded_at REAL NOT NULL\n"
    ")\n"
    "index|file_digests_asset_id|CREATE INDEX file_digests_asset_id ON file_digests (asset_id)\n"
    "index|file_digests_content|CREATE INDEX file_digests_content ON file_digests (digest, "
    "bytes)\n";

// Sorted by name, the facts table comes before `assets`.
const std::string factsTableLines = "table|asset_facts|CREATE TABLE asset_facts (\n"
                                    "    asset_id TEXT PRIMARY KEY,\n"
                                    "    date_source TEXT,\n"
                                    "    warning TEXT,\n"
                                    "    recorded_at REAL NOT NULL\n"
                                    ")\n";

// The meta table, then (by name) the sidecar table and the primary keys' indexes.
const std::string metaTableLines =
    "table|ledger_meta|CREATE TABLE ledger_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)\n"
    "table|sidecar_files|CREATE TABLE sidecar_files (\n"
    "    relative_path TEXT PRIMARY KEY,\n"
    "    asset_id TEXT NOT NULL,\n"
    "    describes_path TEXT NOT NULL,\n"
    "    source_name TEXT NOT NULL,\n"
    "    source_version TEXT,\n"
    "    is_current INTEGER NOT NULL,\n"
    "    bytes INTEGER NOT NULL,\n"
    "    algorithm TEXT,\n"
    "    digest TEXT,\n"
    "    recorded_at REAL NOT NULL\n"
    ")\n"
    "index|sidecar_files_asset_id|CREATE INDEX sidecar_files_asset_id ON sidecar_files "
    "(asset_id)\n"
    "index|sqlite_autoindex_asset_facts_1|NULL\n"
    "index|sqlite_autoindex_assets_1|NULL\n"
    "index|sqlite_autoindex_file_digests_1|NULL\n"
    "index|sqlite_autoindex_ledger_meta_1|NULL\n"
    "index|sqlite_autoindex_sidecar_files_1|NULL";

// An asset with all five path fields set and values picked to expose lossy storage. The size
// exceeds a signed 32-bit integer (2,147,483,647), the date has a fraction, the longitude is
// negative, and the album titles hold a slash, quotes and non-ASCII letters.
ExportedAsset fullAsset() {
    ExportedAsset asset;
    asset.id = "A1/L0/001";
    asset.filename = "IMG_0001.HEIC";
    // 12:30:12.5 UTC on 15 July 2023, in step with the 20230715_123012 in the paths below.
    asset.creationDate = 1689424212.5;
    asset.relativePath = "2023/2023-07/2023-07-15/20230715_123012_IMG_0001.HEIC";
    asset.bytes = 3'456'789'012;
    asset.width = 4032;
    asset.height = 3024;
    asset.kind = "photo";
    asset.isLive = true;
    asset.pairedRelativePath = "2023/2023-07/2023-07-15/20230715_123012_IMG_0001.MOV";
    asset.editedRelativePath = "2023/2023-07/2023-07-15/20230715_123012_IMG_0001_edited.HEIC";
    asset.alternateRelativePath = "2023/2023-07/2023-07-15/20230715_123012_IMG_0001.DNG";
    asset.editedPairedRelativePath = "2023/2023-07/2023-07-15/20230715_123012_IMG_0001_edited.MOV";
    asset.isHidden = true;
    asset.isFavorite = true;
    asset.latitude = 48.8584;
    asset.longitude = -2.2945;
    asset.albums = {"Trips/2023", "Say \"cheese\"", "Été"};
    return asset;
}

// An asset with just its primary path: the four other paths and the albums stay unset. Without a
// date it is stored as undated, which affects its place in date order.
ExportedAsset simpleAsset(const std::string& id, const std::string& path, std::int64_t bytes,
                          std::optional<double> date = std::nullopt) {
    ExportedAsset asset;
    asset.id = id;
    asset.filename = id + ".JPG";
    asset.creationDate = date;
    asset.relativePath = path;
    asset.bytes = bytes;
    asset.kind = "photo";
    return asset;
}

// GoogleTest builds a new fixture object for each test, so no ledger is carried over from one test
// to the next.
class SQLiteLedgerStoreTest : public ::testing::Test {
protected:
    // Spelled out rather than taken from the store, so that a changed file name is noticed; the
    // first test compares it with SQLiteLedgerStore::fileName.
    fs::path ledgerFile() const { return dir_.path() / ".harbory-ledger.sqlite"; }
    // Each call opens a separate connection. The caller owns it, and a result that is not kept is
    // closed at the end of the statement.
    std::unique_ptr<SQLiteLedgerStore> open(bool readOnly = false) {
        return SQLiteLedgerStore::openIn(dir_.path(), readOnly);
    }

    // Outlives the stores and raw connections of a test, since those are locals of the test body
    // and are destroyed before the fixture's members.
    TempDir dir_;
};

TEST_F(SQLiteLedgerStoreTest, NewLedgerHasExactSchemaInWalMode) {
    auto store = open();
    EXPECT_EQ(ledgerFile().filename(), SQLiteLedgerStore::fileName);
    // The pieces are joined in the order of sqlite_master's names: "asset_facts" comes before
    // "assets" because '_' sorts before 's', then the assets_ indexes, file_digests, ledger_meta,
    // sidecar_files and the automatic indexes.
    EXPECT_EQ(schemaOf(ledgerFile()), factsTableLines + "table|assets|" + currentAssetsTable +
                                          "\n" + pathIndexLines + metaTableLines);
    RawDatabase db(ledgerFile());
    // WAL mode is recorded in the database file itself, so a separate connection can see what the
    // store has set.
    EXPECT_EQ(db.query("PRAGMA journal_mode;"), "wal");
}

TEST_F(SQLiteLedgerStoreTest, ReopeningAnUpToDateLedgerKeepsSchemaAndRows) {
    // The store is a temporary, so its connection is closed before the schema is read and the
    // ledger is opened again.
    open()->markDone(fullAsset(), 1700000000);
    const std::string schema = schemaOf(ledgerFile());

    auto again = open(); // every migration fails with a duplicate column here
    EXPECT_EQ(schemaOf(ledgerFile()), schema);
    EXPECT_TRUE(again->isDone("A1/L0/001"));
}

TEST_F(SQLiteLedgerStoreTest, LedgerWithOriginalEightColumnsIsUpgradedInPlace) {
    {
        // The inner scope closes this connection before the store opens the file and upgrades it.
        RawDatabase old(ledgerFile());
        old.exec("CREATE TABLE assets (\n"
                 "    id TEXT PRIMARY KEY,\n"
                 "    filename TEXT NOT NULL DEFAULT '',\n"
                 "    creation_date REAL,\n"
                 "    relative_path TEXT NOT NULL DEFAULT '',\n"
                 "    bytes INTEGER NOT NULL DEFAULT 0,\n"
                 "    status TEXT NOT NULL,\n"
                 "    error TEXT,\n"
                 "    synced_at REAL\n"
                 ");");
        // The values are positional and must follow the eight columns above: here a dated row that
        // is done, next a failed one with no date and an empty path.
        old.exec("INSERT INTO assets VALUES ('old-1', 'IMG_1.JPG', 1500000000, "
                 "'2017/2017-07/2017-07-14/20170714_024000_IMG_1.JPG', 2048, 'done', NULL, "
                 "1600000000);");
        old.exec("INSERT INTO assets VALUES ('old-2', 'IMG_2.JPG', NULL, '', 0, 'failed', "
                 "'The disk was full.', 1600000001);");
    }

    auto store = open();

    // ALTER TABLE ADD COLUMN appends each definition to the stored statement. An upgraded table
    // therefore reads ", width INTEGER ..." after the old last line and never gets the text of a
    // new ledger, although the columns and their order are the same.
    EXPECT_EQ(schemaOf(ledgerFile()), factsTableLines +
                                          "table|assets|CREATE TABLE assets (\n"
                                          "    id TEXT PRIMARY KEY,\n"
                                          "    filename TEXT NOT NULL DEFAULT '',\n"
                                          "    creation_date REAL,\n"
                                          "    relative_path TEXT NOT NULL DEFAULT '',\n"
                                          "    bytes INTEGER NOT NULL DEFAULT 0,\n"
                                          "    status TEXT NOT NULL,\n"
                                          "    error TEXT,\n"
                                          "    synced_at REAL\n"
                                          ", width INTEGER NOT NULL DEFAULT 0"
                                          ", height INTEGER NOT NULL DEFAULT 0"
                                          ", kind TEXT NOT NULL DEFAULT 'photo'"
                                          ", is_live INTEGER NOT NULL DEFAULT 0"
                                          ", paired_path TEXT"
                                          ", edited_path TEXT"
                                          ", alternate_path TEXT"
                                          ", is_hidden INTEGER NOT NULL DEFAULT 0"
                                          ", is_favorite INTEGER NOT NULL DEFAULT 0"
                                          ", latitude REAL"
                                          ", longitude REAL"
                                          ", albums TEXT"
                                          ", edited_paired_path TEXT)\n" +
                                          pathIndexLines + metaTableLines);

    // Fields not set here keep LedgerRow's defaults, and these have to agree with what the added
    // columns give an old row, such as 0 for the width and no albums. The kind is set because its
    // column default is 'photo'.
    LedgerRow failed;
    failed.id = "old-2";
    failed.filename = "IMG_2.JPG";
    failed.status = "failed";
    failed.error = "The disk was full.";
    failed.syncedAt = 1600000001;
    failed.kind = "photo";
    LedgerRow done;
    done.id = "old-1";
    done.filename = "IMG_1.JPG";
    done.creationDate = 1500000000;
    done.relativePath = "2017/2017-07/2017-07-14/20170714_024000_IMG_1.JPG";
    done.bytes = 2048;
    done.status = "done";
    done.syncedAt = 1600000000;
    done.kind = "photo";
    // The failed row comes first because it has no date, and NULL sorts before numbers in SQLite.
    EXPECT_EQ(store->rows(), (std::vector<LedgerRow>{failed, done}));
    EXPECT_EQ(store->doneByteSize("old-1"), 2048);

    // The upgraded file takes new rows with every column.
    store->markDone(fullAsset(), 1700000000);
    // The old done row and the new one; the upgrade has left old-2 failed.
    EXPECT_EQ(store->rows("done").size(), 2u);
}

TEST_F(SQLiteLedgerStoreTest, ReadOnlyOpenOfMissingFileFailsAndCreatesNothing) {
    try {
        open(true);
        FAIL() << "expected an open failure";
    } catch (const LedgerError& error) {
        // The kind is checked beside the text, so a caller may tell this error apart without
        // parsing its message.
        EXPECT_EQ(error.kind(), LedgerError::Kind::message);
        EXPECT_STREQ(error.what(), "open failed: unable to open database file");
    }
    // Covers side files too: a failed read-only open must leave no trace in the folder.
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(SQLiteLedgerStoreTest, ReadWriteOpenInMissingFolderFails) {
    try {
        SQLiteLedgerStore::openIn(dir_.path() / "gone", false);
        FAIL() << "expected an open failure";
    } catch (const LedgerError& error) {
        EXPECT_STREQ(error.what(), "open failed: unable to open database file");
    }
    // Only the ledger file may be created by a read-write open, not the folder that should hold
    // it.
    EXPECT_FALSE(fs::exists(dir_.path() / "gone"));
}

TEST_F(SQLiteLedgerStoreTest, ReadOnlyStoreReadsButRefusesWrites) {
    // The ledger has to exist first, as a read-only open does not create one.
    open()->markDone(simpleAsset("a", "x/a.jpg", 10), 1);
    auto reader = open(true);
    EXPECT_TRUE(reader->isDone("a"));
    try {
        reader->markDone(simpleAsset("b", "x/b.jpg", 10), 2);
        FAIL() << "expected a write failure";
    } catch (const LedgerError& error) {
        // The store's prefix followed by SQLite's own message. The refusal reaches the caller as
        // an exception, not as a silently lost row.
        EXPECT_STREQ(error.what(), "write failed: attempt to write a readonly database");
    }
    EXPECT_FALSE(reader->isDone("b"));
}

TEST_F(SQLiteLedgerStoreTest, FileThatIsNotADatabaseIsNeverOverwritten) {
    // Long enough to fill the 100 bytes of an SQLite header, so the file is rejected for its
    // contents and not taken for an empty, new database.
    const std::string bytes = "These are someone's notes, not a ledger.\n" + std::string(5000, 'x');
    test::writeFile(ledgerFile(), bytes);

    try {
        open();
        FAIL() << "expected the set-up to fail";
    } catch (const SQLiteError& error) {
        // Opening for writing sets up the schema at once, which is where SQLite first reads the
        // file and finds that it is no database.
        EXPECT_STREQ(error.what(), "exec failed: file is not a database");
    }

    // A read-only connection opens lazily: its queries answer neutral values and the report
    // refuses rather than pretending the ledger is empty.
    auto reader = open(true);
    EXPECT_FALSE(reader->isDone("a"));
    EXPECT_EQ(reader->counts(), LedgerCounts{});
    EXPECT_EQ(reader->metaInt("completed_total"), std::nullopt);
    EXPECT_TRUE(reader->rows().empty());
    try {
        reader->exportCSV(dir_.path() / "report.csv");
        FAIL() << "expected the report to fail";
    } catch (const SQLiteError& error) {
        EXPECT_STREQ(error.what(), "prepare failed: file is not a database");
    }
    // Closed before the checks below, so that they see the folder as it stays behind after the
    // connection has gone.
    reader.reset();

    EXPECT_EQ(test::readFile(ledgerFile()), bytes);
    std::vector<fs::path> entries(fs::directory_iterator(dir_.path()), fs::directory_iterator{});
    // The listing shows that neither a journal or WAL file nor the refused report.csv was left
    // beside the ledger.
    EXPECT_EQ(entries, std::vector<fs::path>{ledgerFile()});
}

TEST_F(SQLiteLedgerStoreTest, DoneAssetReadsBackWithEveryField) {
    auto store = open();
    // A quarter of a second is exact in binary floating point, so the time can be compared for
    // equality after its trip through a REAL column.
    store->markDone(fullAsset(), 1700000000.25);

    LedgerRow expected;
    const ExportedAsset asset = fullAsset();
    expected.id = asset.id;
    expected.filename = asset.filename;
    expected.creationDate = asset.creationDate;
    expected.relativePath = asset.relativePath;
    expected.bytes = asset.bytes;
    expected.status = "done";
    expected.syncedAt = 1700000000.25;
    expected.width = 4032;
    expected.height = 3024;
    expected.kind = "photo";
    expected.isLive = true;
    expected.pairedRelativePath = asset.pairedRelativePath;
    expected.editedRelativePath = asset.editedRelativePath;
    expected.alternateRelativePath = asset.alternateRelativePath;
    expected.isHidden = true;
    expected.isFavorite = true;
    expected.latitude = 48.8584;
    expected.longitude = -2.2945;
    expected.albums = asset.albums;
    expected.editedPairedRelativePath = asset.editedPairedRelativePath;
    // Compares the whole row at once, so a value bound to the wrong column shows up. The error
    // stays unset in the expected row because a done asset has none.
    EXPECT_EQ(store->rows(), std::vector<LedgerRow>{expected});
    EXPECT_TRUE(store->isDone(asset.id));
    EXPECT_EQ(store->doneBytes(), 3'456'789'012);
}

TEST_F(SQLiteLedgerStoreTest, AlbumsAreStoredAsCompactJsonOrNull) {
    auto store = open();
    store->markDone(fullAsset(), 1);
    store->markDone(simpleAsset("no-albums", "x/n.jpg", 1), 1);

    RawDatabase db(ledgerFile());
    // Read through the raw connection, since the store would decode the text. Slashes are stored
    // escaped, as in Trips\/2023, and an asset without albums gets SQL NULL rather than "[]".
    EXPECT_EQ(db.query("SELECT id, albums FROM assets ORDER BY id;"),
              "A1/L0/001|[\"Trips\\/2023\",\"Say \\\"cheese\\\"\",\"Été\"]\n"
              "no-albums|NULL");
    for (const LedgerRow& row : store->rows()) {
        EXPECT_EQ(row.albums,
                  row.id == "no-albums" ? std::vector<std::string>{} : fullAsset().albums);
    }
}

TEST(AlbumEncoding, EncodesAndDecodes) {
    using S = SQLiteLedgerStore;
    EXPECT_EQ(S::encodeAlbums({}), std::nullopt);
    EXPECT_EQ(S::encodeAlbums({"a/b", "tab\there", "line\nbreak", "back\\slash", "日本"}),
              "[\"a\\/b\",\"tab\\there\",\"line\\nbreak\",\"back\\\\slash\",\"日本\"]");
    // Folder names are bytes: one that is not UTF-8 (an old disk's Latin-1 "Ferien\xe4") keeps
    // its album, each stray byte written as U+FFFD, and the other titles stay as they are.
    EXPECT_EQ(S::encodeAlbums({"ok", std::string("Ferien\xe4"), std::string("\xff\xfe")}),
              "[\"ok\",\"Ferien\xef\xbf\xbd\",\"\xef\xbf\xbd\xef\xbf\xbd\"]");

    // The empty title must survive the round trip as an element of its own and not be dropped.
    const std::vector<std::string> titles{"a/b", "quote\"", "", "Ünïcödé"};
    EXPECT_EQ(S::decodeAlbums(S::encodeAlbums(titles)), titles);
    // Decoding takes slashes both plain and escaped, although encoding writes only the escaped
    // form.
    EXPECT_EQ(S::decodeAlbums(std::string("[\"a/b\",\"c\\/d\"]")),
              (std::vector<std::string>{"a/b", "c/d"}));

    // Covers broken JSON, the wrong outer type, elements that are not strings, and text after the
    // array. One bad element discards the whole list: ["a",null] gives no titles, not just "a".
    const char* notAnArrayOfStrings[] = {
        "", "[", "{}", "\"a\"", "[1]", "[\"a\",null]", "[[\"a\"]]", "[\"a\"] x"};
    for (const char* text : notAnArrayOfStrings) {
        EXPECT_EQ(S::decodeAlbums(std::string(text)), std::vector<std::string>{}) << text;
    }
    EXPECT_EQ(S::decodeAlbums(std::nullopt), std::vector<std::string>{});
}

TEST_F(SQLiteLedgerStoreTest, FailureOverDoneRowKeepsItsFactsButFreesItsPaths) {
    auto store = open();
    store->markDone(fullAsset(), 1000);
    const LedgerRow before = store->rows().front();

    // The name, date, size, dimensions and kind all differ from the stored ones on purpose. If any
    // of them were written over the done row, the comparison below would fail.
    store->markFailed("A1/L0/001", "other.HEIC", 5.0, 1, "The file could not be read.", 2000, 1, 1,
                      "video", false, {});

    // Starts from the row as it was, so only the status, the error and the time may have changed.
    // The paths stay recorded in the row.
    LedgerRow expected = before;
    expected.status = "failed";
    expected.error = "The file could not be read.";
    expected.syncedAt = 2000;
    EXPECT_EQ(store->rows(), std::vector<LedgerRow>{expected});
    EXPECT_FALSE(store->isDone("A1/L0/001"));
    EXPECT_EQ(store->doneByteSize("A1/L0/001"), std::nullopt);
    // The path is still in the row, but only done rows claim paths against other assets.
    EXPECT_FALSE(store->isPathTaken(*before.pairedRelativePath, "someone-else"));
    // The first number counts done rows and the second failed ones; the asset has moved from one
    // to the other without a second row.
    EXPECT_EQ(store->counts(), (LedgerCounts{0, 1}));
    EXPECT_EQ(store->doneBytes(), 0);
}

TEST_F(SQLiteLedgerStoreTest, NewFailureGetsAFullRowWithoutPaths) {
    auto store = open();
    store->markFailed("v1", "CLIP.MOV", std::nullopt, 77, "Download failed.", 3000);

    LedgerRow expected;
    expected.id = "v1";
    expected.filename = "CLIP.MOV";
    expected.bytes = 77;
    expected.status = "failed";
    expected.error = "Download failed.";
    expected.syncedAt = 3000;
    // The call gives no kind, and the row is then recorded as a photo even though the file name
    // here is that of a movie.
    expected.kind = "photo";
    EXPECT_EQ(store->rows(), std::vector<LedgerRow>{expected});
    RawDatabase db(ledgerFile());
    // The missing primary path is stored as empty text, which the raw query prints as nothing
    // before the first bar, while the optional columns hold NULL.
    EXPECT_EQ(db.query("SELECT relative_path, albums, paired_path FROM assets;"), "|NULL|NULL");
}

TEST_F(SQLiteLedgerStoreTest, DoneAfterFailureReplacesTheWholeRow) {
    auto store = open();
    store->markFailed("A1/L0/001", "old.HEIC", 1.0, 5, "Timed out.", 10, 7, 7, "video", true, {});
    // Unlike a failure over a done row, which keeps the earlier facts, success replaces
    // everything: the name, size, dimensions and kind of the failed attempt all disappear, and so
    // does its error.
    store->markDone(fullAsset(), 20);

    const LedgerRow row = store->rows().front();
    EXPECT_EQ(row.status, "done");
    EXPECT_EQ(row.error, std::nullopt);
    EXPECT_EQ(row.filename, "IMG_0001.HEIC");
    EXPECT_EQ(row.kind, "photo");
    EXPECT_EQ(row.width, 4032);
    EXPECT_EQ(row.syncedAt, 20);
    EXPECT_EQ(store->counts(), (LedgerCounts{1, 0}));
}

TEST_F(SQLiteLedgerStoreTest, PathIsTakenByAnyPathOfAnotherDoneAsset) {
    auto store = open();
    const ExportedAsset asset = fullAsset();
    store->markDone(asset, 1);
    store->markFailed("failed", "f.jpg", std::nullopt, 0, "no", 1);

    for (const std::string& path :
         {asset.relativePath, *asset.pairedRelativePath, *asset.editedRelativePath,
          *asset.alternateRelativePath, *asset.editedPairedRelativePath}) {
        EXPECT_TRUE(store->isPathTaken(path, "another")) << path;
        // The asset's own id is excluded, so its recorded paths do not count as a collision when
        // the same asset is written again.
        EXPECT_FALSE(store->isPathTaken(path, asset.id)) << path;
    }
    EXPECT_FALSE(store->isPathTaken("2023/2023-07/2023-07-15/unused.jpg", "another"));
    // The failed row's empty relative path must not make "" taken.
    EXPECT_FALSE(store->isPathTaken("", "another"));
}

TEST_F(SQLiteLedgerStoreTest, PathsStayTheAssetsOwnAfterAFailureAndOnlyItsOwn) {
    auto store = open();
    const ExportedAsset asset = fullAsset();
    store->markDone(asset, 1);
    const std::vector<std::string> paths = {asset.relativePath, *asset.pairedRelativePath,
                                            *asset.editedRelativePath, *asset.alternateRelativePath,
                                            *asset.editedPairedRelativePath};
    // The order matters: the first pass checks the done row, then the failure is recorded and
    // stays for the second. isPathOf must answer alike in both, whereas isPathTaken ignores the
    // paths of failed rows.
    for (const bool failedSince : {false, true}) {
        if (failedSince) {
            store->markFailed(asset.id, asset.filename, asset.creationDate, 1,
                              "damaged in the archive", 2);
        }
        for (const std::string& path : paths) {
            EXPECT_TRUE(store->isPathOf(path, asset.id)) << path << " " << failedSince;
            std::string shouted = path;
            for (char& c : shouted) {
                // The cast to unsigned char is needed because toupper is undefined for negative
                // values other than EOF, and char may be signed.
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            // Paths are compared without regard to case, so a file listed in capitals is still
            // recognised as the asset's own.
            EXPECT_TRUE(store->isPathOf(shouted, asset.id)) << shouted;
            EXPECT_FALSE(store->isPathOf(path, "another")) << path;
        }
    }
    EXPECT_FALSE(store->isPathOf("2023/2023-07/2023-07-15/unused.jpg", asset.id));
    EXPECT_FALSE(store->isPathOf("", asset.id));
}

TEST_F(SQLiteLedgerStoreTest, EmptyLedgerAnswersNeutralValues) {
    auto store = open();
    EXPECT_EQ(store->counts(), (LedgerCounts{0, 0}));
    EXPECT_EQ(store->doneBytes(), 0);
    EXPECT_TRUE(store->doneIDs().empty());
    // An unset key gives no value rather than 0, so a caller can tell "never stored" from a stored
    // zero.
    EXPECT_EQ(store->metaInt("completed_total"), std::nullopt);
    EXPECT_TRUE(store->rows().empty());
    EXPECT_TRUE(store->donePaths().empty());
    EXPECT_EQ(store->doneByteSize("x"), std::nullopt);
}

TEST_F(SQLiteLedgerStoreTest, CountsBytesIdsAndMeta) {
    auto store = open();
    store->markDone(simpleAsset("a", "p/a", 100), 1);
    store->markDone(simpleAsset("b", "p/b", 250), 1);
    store->markFailed("c", "c.jpg", std::nullopt, 999, "no", 1);

    EXPECT_EQ(store->counts(), (LedgerCounts{2, 1}));
    // 100 + 250: the 999 bytes given for the failed asset are left out.
    EXPECT_EQ(store->doneBytes(), 350);
    EXPECT_EQ(store->doneIDs(), (std::unordered_set<std::string>{"a", "b"}));

    store->setMeta("completed_total", 3);
    // Setting a key again replaces its value. Below, 4 is read back, not 3 and not a sum.
    store->setMeta("completed_total", 4);
    store->setMeta("last_synced_at", 1'700'000'000);
    EXPECT_EQ(store->metaInt("completed_total"), 4);
    EXPECT_EQ(store->metaInt("last_synced_at"), 1'700'000'000);
    EXPECT_EQ(store->metaInt("unknown"), std::nullopt);
}

TEST_F(SQLiteLedgerStoreTest, RowsFilterByStatusAndComeInDateOrder) {
    auto store = open();
    // Recorded out of date order, so the order of insertion cannot pass for the expected result.
    store->markDone(simpleAsset("late", "p/late", 1, 300.0), 1);
    store->markDone(simpleAsset("undated", "p/undated", 1), 1);
    store->markDone(simpleAsset("early", "p/early", 1, 100.0), 1);
    store->markFailed("middle", "m.jpg", 200.0, 0, "no", 1);

    auto ids = [](const std::vector<LedgerRow>& rows) {
        std::vector<std::string> result;
        for (const LedgerRow& row : rows) {
            result.push_back(row.id);
        }
        return result;
    };
    // Ascending by date with undated rows first, then 100, 200 and 300. Failed rows are sorted in
    // among the done ones when no status is given.
    EXPECT_EQ(ids(store->rows()), (std::vector<std::string>{"undated", "early", "middle", "late"}));
    EXPECT_EQ(ids(store->rows("done")), (std::vector<std::string>{"undated", "early", "late"}));
    EXPECT_EQ(ids(store->rows("failed")), std::vector<std::string>{"middle"});
    // A status that no row has is an empty result, not an error.
    EXPECT_TRUE(store->rows("unknown").empty());
}

TEST_F(SQLiteLedgerStoreTest, DonePathsListsEveryPathOfDoneRows) {
    auto store = open();
    ExportedAsset asset = fullAsset();
    // Leaves the asset with four paths, to show that an absent path is skipped and not listed as
    // an empty one.
    asset.editedRelativePath.reset();
    store->markDone(asset, 1);
    // A primary path that is empty is still listed, as "", so a done row has an entry even without
    // a usable path.
    ExportedAsset emptyPrimary = simpleAsset("e", "", 5);
    store->markDone(emptyPrimary, 1);
    store->markFailed("f", "f.jpg", std::nullopt, 0, "no", 1);

    auto entries = store->donePaths();
    // Sorted here so that the test does not depend on the order in which entries are returned;
    // "A1/L0/001" sorts before "e".
    std::sort(entries.begin(), entries.end(),
              [](const DonePathsEntry& a, const DonePathsEntry& b) { return a.id < b.id; });
    EXPECT_EQ(entries, (std::vector<DonePathsEntry>{
                           {asset.id,
                            {asset.relativePath, *asset.pairedRelativePath,
                             *asset.alternateRelativePath, *asset.editedPairedRelativePath},
                            asset.bytes},
                           {"e", {""}, 5}}));
}

TEST_F(SQLiteLedgerStoreTest, DoneByteSizeFollowsEveryChange) {
    auto store = open();
    // The same id is asked for again after each change, so a result left over from the previous
    // query would show. The first round also tells a size of 0 apart from no row at all.
    for (int round = 0; round < 200; ++round) {
        store->markDone(simpleAsset("a", "p/a", round), 1);
        ASSERT_EQ(store->doneByteSize("a"), round);
        // A miss between two hits must not repeat the last size found, nor spoil the next lookup.
        ASSERT_EQ(store->doneByteSize("missing"), std::nullopt);
    }
    store->markFailed("a", "a.jpg", std::nullopt, 0, "no", 1);
    EXPECT_EQ(store->doneByteSize("a"), std::nullopt);

    // The kept statement must not keep a read transaction open: a truncating checkpoint from
    // another connection only succeeds when no reader holds the log.
    RawDatabase other(ledgerFile());
    EXPECT_EQ(other.query("PRAGMA wal_checkpoint(TRUNCATE);").substr(0, 2), "0|");
}

TEST_F(SQLiteLedgerStoreTest, ClosedStoreAnswersNeutralValuesAndRefusesWrites) {
    auto store = open();
    store->markDone(simpleAsset("a", "p/a", 10), 1);
    // Asked before closing as well, so that the store has already used this query's statement when
    // close() runs.
    EXPECT_EQ(store->doneByteSize("a"), 10);
    store->close();
    // Closing twice is allowed and the second call changes nothing.
    store->close();

    EXPECT_FALSE(store->isDone("a"));
    EXPECT_EQ(store->doneByteSize("a"), std::nullopt);
    EXPECT_FALSE(store->isPathTaken("p/a", "b"));
    EXPECT_EQ(store->counts(), LedgerCounts{});
    EXPECT_EQ(store->doneBytes(), 0);
    EXPECT_TRUE(store->rows().empty());
    // Setting a meta value and checkpointing are silently skipped on a closed store, whereas the
    // calls after them throw, because a lost asset record or report must not go unnoticed.
    store->setMeta("k", 1);
    store->checkpoint();
    EXPECT_THROW(store->markDone(simpleAsset("b", "p/b", 1), 1), LedgerError);
    EXPECT_THROW(store->markFailed("b", "b", std::nullopt, 0, "e", 1), LedgerError);
    EXPECT_THROW(store->exportCSV(dir_.path() / "r.csv"), LedgerError);
    // The export has to fail before it creates its file, or an empty report would be left behind.
    EXPECT_FALSE(fs::exists(dir_.path() / "r.csv"));
}

TEST_F(SQLiteLedgerStoreTest, TwoConnectionsSeeEachOthersWrites) {
    // Three connections to one file. The read-only one comes last because it needs the ledger to
    // exist.
    auto engine = open();
    auto controller = open();
    auto reader = open(true);

    engine->markDone(simpleAsset("a", "p/a", 10), 1);
    EXPECT_TRUE(controller->isDone("a"));
    EXPECT_TRUE(reader->isDone("a"));
    EXPECT_TRUE(controller->isPathTaken("p/a", "b"));

    // A change made by one connection must show in the others at their next query, so none of them
    // may answer from an earlier result.
    controller->markFailed("a", "a.jpg", std::nullopt, 0, "no", 2);
    EXPECT_FALSE(engine->isDone("a"));
    EXPECT_EQ(reader->counts(), (LedgerCounts{0, 1}));

    engine->checkpoint();
    reader->checkpoint(); // harmless on a read-only connection
    EXPECT_EQ(reader->counts(), (LedgerCounts{0, 1}));
}

TEST_F(SQLiteLedgerStoreTest, WriterWaitsForAnotherConnectionsTransaction) {
    auto store = open();
    RawDatabase other(ledgerFile());
    // BEGIN IMMEDIATE takes the write lock at once, so the lock is held before the store tries to
    // write.
    other.exec("BEGIN IMMEDIATE;");
    other.exec("INSERT INTO ledger_meta VALUES ('held', 1);");

    // Without the busy timeout this write would fail at once with "database is locked".
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.exec("COMMIT;");
    });
    // Blocks here until the other thread commits. That thread is the only user of the raw
    // connection until the join.
    EXPECT_NO_THROW(store->markDone(simpleAsset("a", "p/a", 1), 1));
    release.join();
    EXPECT_TRUE(store->isDone("a"));
    // The row from the held transaction is there too: the store waited for the commit and did not
    // push the other writer aside.
    EXPECT_EQ(store->metaInt("held"), 1);
}

TEST_F(SQLiteLedgerStoreTest, UriLikeFolderNameIsAPlainFolder) {
    // A relative folder named like an SQLite URI must still mean that folder.
    const fs::path folder = "file:archive?mode=memory";
    fs::create_directory(dir_.path() / folder);
    const fs::path previous = fs::current_path();
    // The folder has to be given as a relative path, since an absolute one would begin with "/"
    // and not with "file:". The working directory belongs to the whole process, so it must be put
    // back.
    fs::current_path(dir_.path());
    // Exceptions are caught here so that the line restoring the working directory runs even when
    // the store fails.
    try {
        SQLiteLedgerStore::openIn(folder, false)->markDone(simpleAsset("a", "p/a", 1), 1);
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    fs::current_path(previous);
    // Opened again through the absolute path and read-only, which creates nothing: this succeeds
    // only if the row really went into a ledger in that folder.
    EXPECT_TRUE(SQLiteLedgerStore::openIn(dir_.path() / folder, true)->isDone("a"));
}

} // namespace
} // namespace harbory
