/*
 * Exercises a cache that keeps byte sizes by id in an SQLite file, with a generation number on
 * each row. A scan takes the next generation, stores new sizes or touches known ids with it, and
 * then prunes rows whose generation has fallen too far behind. The tests drive the cache and then
 * look at the same file through a second connection or a reopened cache, which shows what was
 * really committed. Others prepare the file first, to cover migration, foreign contents and files
 * of a newer version.
 */
#include "core/SizeCache.h"

#include "core/PlatformError.h"
#include "core/tests/ScopedEnvironment.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// A second, plain connection to inspect or prepare the file the cache uses.
class RawDatabase {
public:
    // SQLite creates a file that does not exist yet, which lets a test lay out a database before
    // the cache first opens it.
    explicit RawDatabase(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDatabase() { sqlite3_close(db_); }
    // The object owns its handle. A copy would close the same handle a second time.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // One string may hold several statements. A failed ASSERT leaves this method but not the
    // calling test, which carries on with its next line.
    void exec(const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Reads the generation straight from the table. An id without a row gives an empty optional,
    // which keeps a pruned entry apart from one with generation 0.
    std::optional<std::int64_t> generationOf(const std::string& id) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, "SELECT generation FROM size_cache WHERE id=?", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        std::optional<std::int64_t> generation;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            generation = sqlite3_column_int64(stmt, 0);
        }
        // The statement has to be finalized before the destructor runs, because sqlite3_close
        // refuses to close a connection that still has one.
        sqlite3_finalize(stmt);
        return generation;
    }

private:
    sqlite3* db_ = nullptr;
};

class SizeCacheTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    fs::path file = dir / "size-cache.sqlite";
};

TEST_F(SizeCacheTest, GenerationsCountUpAndPersist) {
    {
        SizeCache cache(file);
        EXPECT_EQ(cache.currentGeneration(), 0);
        EXPECT_EQ(cache.nextGeneration(), 1);
        EXPECT_EQ(cache.currentGeneration(), 1);
        EXPECT_EQ(cache.nextGeneration(), 2);
    }
    // The first cache is gone by now, so the 2 must come from the file. Asking for the current
    // generation does not advance it.
    SizeCache reopened(file);
    EXPECT_EQ(reopened.currentGeneration(), 2);
    EXPECT_EQ(reopened.nextGeneration(), 3);
}

TEST_F(SizeCacheTest, StoresLooksUpAndReplacesEntries) {
    SizeCache cache(file);
    EXPECT_EQ(cache.byteSize("A"), std::nullopt);
    // Zero is a real size and must come back as 0, not as a missing entry. The shifted value does
    // not fit in 32 bits, so a narrower type on the way would show.
    cache.store({{"A", 100}, {"B/0/L0/001", 0}, {"ünïcode", std::int64_t{1} << 40}}, 1);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.byteSize("A"), 100);
    EXPECT_EQ(cache.byteSize("B/0/L0/001"), 0);
    EXPECT_EQ(cache.byteSize("ünïcode"), std::int64_t{1} << 40);
    EXPECT_EQ(cache.byteSize("a"), std::nullopt); // ids are case-sensitive

    cache.store({{"A", 250}}, 4);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.byteSize("A"), 250);
    cache.close();
    // The temporary connection closes at the end of this statement. Storing a known id replaces
    // its generation along with its size and adds no row.
    EXPECT_EQ(RawDatabase(file).generationOf("A"), 4);
}

TEST_F(SizeCacheTest, IdsAreBoundAsDataNeverAsSql) {
    SizeCache cache(file);
    // Pasted into a statement, the quote would end the literal and the rest would drop the table.
    // The lookup, the touch and the final count each need the table to be there still.
    const std::string hostile = "x'); DROP TABLE size_cache; --";
    cache.store({{hostile, 7}}, 1);
    EXPECT_EQ(cache.byteSize(hostile), 7);
    cache.touch({hostile}, 2);
    EXPECT_EQ(cache.count(), 1);
}

TEST_F(SizeCacheTest, EmptyBatchesChangeNothing) {
    SizeCache cache(file);
    cache.store({}, 1);
    cache.touch({}, 1);
    EXPECT_EQ(cache.count(), 0);
    // No transaction was left open: a later batch commits and is visible to another connection.
    cache.store({{"A", 1}}, 1);
    RawDatabase other(file);
    EXPECT_EQ(other.generationOf("A"), 1);
}

TEST_F(SizeCacheTest, TouchUpdatesOnlyKnownIds) {
    SizeCache cache(file);
    cache.store({{"A", 10}, {"B", 20}}, 1);
    // Touching updates rows and inserts none: "unknown" has no size to store, so it must not
    // appear. A moves to generation 3 and keeps its size of 10.
    cache.touch({"A", "unknown"}, 3);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.byteSize("unknown"), std::nullopt);
    EXPECT_EQ(cache.byteSize("A"), 10);
    cache.close();
    RawDatabase raw(file);
    EXPECT_EQ(raw.generationOf("A"), 3);
    EXPECT_EQ(raw.generationOf("B"), 1);
}

TEST_F(SizeCacheTest, PruneDropsOnlyOlderGenerations) {
    SizeCache cache(file);
    for (std::int64_t generation = 1; generation <= 7; ++generation) {
        cache.store({{"id" + std::to_string(generation), generation * 10}}, generation);
    }
    // The stored generations run from 1 to 7, so limits of 0 and -3 have nothing to drop.
    cache.prune(0);
    cache.prune(-3);
    EXPECT_EQ(cache.count(), 7);
    // The limit itself is kept: generation 1 is below 2 and goes, generation 2 stays.
    cache.prune(2);
    EXPECT_EQ(cache.count(), 6);
    EXPECT_EQ(cache.byteSize("id1"), std::nullopt);
    EXPECT_EQ(cache.byteSize("id2"), 20);
}

TEST_F(SizeCacheTest, ScansKeepEntriesSeenByTheLastSixGenerations) {
    SizeCache cache(file);
    // The first scan sees A and B; later scans see only A (B was deleted from the library).
    std::int64_t g = cache.nextGeneration();
    cache.store({{"A", 1}, {"B", 2}}, g);
    // Early scans yield a limit of zero or less, so callers can prune after the first scan without
    // a special case.
    cache.prune(g - SizeCache::keepGenerations);
    for (int scan = 2; scan <= 6; ++scan) {
        g = cache.nextGeneration();
        cache.touch({"A"}, g);
        cache.prune(g - SizeCache::keepGenerations);
        EXPECT_EQ(cache.byteSize("B"), 2) << "scan " << scan;
    }
    // This is the seventh scan. B still has generation 1: at g = 6 the limit was 6 - 5 = 1, which
    // kept it, and now it is 7 - 5 = 2, which drops it. A was touched in every scan and survives.
    g = cache.nextGeneration();
    cache.touch({"A"}, g);
    cache.prune(g - SizeCache::keepGenerations);
    EXPECT_EQ(cache.byteSize("B"), std::nullopt);
    EXPECT_EQ(cache.byteSize("A"), 1);
}

TEST_F(SizeCacheTest, MigratesACacheWithoutGenerations) {
    {
        RawDatabase old(file);
        // The old layout has no generation column, so the cache must add it without losing the two
        // sizes.
        old.exec("CREATE TABLE size_cache (id TEXT PRIMARY KEY, bytes INTEGER NOT NULL);"
                 "INSERT INTO size_cache VALUES ('old1', 11), ('old2', 22);");
    }
    SizeCache cache(file);
    EXPECT_EQ(cache.byteSize("old1"), 11);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.currentGeneration(), 0);
    cache.store({{"new", 33}}, cache.nextGeneration());
    // The migrated rows count as older than the first generation. They stay readable until a prune
    // reaches them, unless a scan touches them before that.
    cache.prune(1);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.byteSize("new"), 33);

    // Opening an up-to-date file again runs the migration harmlessly.
    cache.close();
    SizeCache again(file);
    EXPECT_EQ(again.byteSize("new"), 33);
}

TEST_F(SizeCacheTest, ClosedCacheAnswersNeutralValues) {
    SizeCache cache(file);
    cache.store({{"A", 5}}, 1);
    EXPECT_EQ(cache.byteSize("A"), 5); // the kept statement exists now
    cache.close();
    // Closing twice must do no harm.
    cache.close();
    EXPECT_EQ(cache.byteSize("A"), std::nullopt);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.currentGeneration(), 0);
    // A closed cache still hands out 1, the same answer as a new one, so a scan can run on without
    // it. The writes below are dropped silently, and the reopened file shows neither B nor the
    // effect of prune(100).
    EXPECT_EQ(cache.nextGeneration(), 1);
    cache.store({{"B", 1}}, 1);
    cache.touch({"A"}, 9);
    cache.prune(100);
    SizeCache reopened(file);
    EXPECT_EQ(reopened.count(), 1);
    EXPECT_EQ(reopened.byteSize("A"), 5);
}

TEST_F(SizeCacheTest, KeptStatementServesManyLookups) {
    SizeCache cache(file);
    std::vector<std::pair<std::string, std::int64_t>> entries;
    for (int i = 0; i < 500; ++i) {
        entries.emplace_back("asset-" + std::to_string(i), i);
    }
    cache.store(entries, 1);
    // Hits and misses alternate, so the statement has to be reset and bound anew after both
    // outcomes. A leftover row or binding would give an absent id the size of the previous one.
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(cache.byteSize("asset-" + std::to_string(i)), i);
        ASSERT_EQ(cache.byteSize("absent-" + std::to_string(i)), std::nullopt);
    }
}

TEST_F(SizeCacheTest, BatchLookupAnswersInOrderAndEndsItsReadTransaction) {
    SizeCache cache(file);
    cache.store({{"a", 1}, {"b", 2}, {"c", 0}}, 1);
    // The result has one entry per requested id at the same position. The repeated "b" is answered
    // twice, and the missing and empty ids hold their places.
    EXPECT_EQ(cache.byteSizes({"b", "missing", "a", "b", "c", ""}),
              (std::vector<std::optional<std::int64_t>>{2, std::nullopt, 1, 2, 0, std::nullopt}));
    EXPECT_TRUE(cache.byteSizes({}).empty());

    // A read left open would keep answering from its old snapshot and hold back this
    // connection's own writes.
    RawDatabase other(file);
    other.exec("UPDATE size_cache SET bytes=20 WHERE id='b';");
    EXPECT_EQ(cache.byteSizes({"b"}), (std::vector<std::optional<std::int64_t>>{20}));
    cache.store({{"d", 4}}, 2);
    cache.touch({"a"}, 2);
    // Only d and a have reached generation 2. Rows b and c still have 1 and are dropped, which
    // needs the write lock that an open read could keep from this connection.
    cache.prune(2);
    EXPECT_EQ(other.generationOf("d"), 2);
    EXPECT_EQ(other.generationOf("a"), 2);
    EXPECT_EQ(other.generationOf("b"), std::nullopt);

    cache.close();
    // Even when closed, the cache returns one empty answer per id, so callers can pair ids and
    // answers by position.
    EXPECT_EQ(cache.byteSizes({"a", "d"}),
              (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt}));
}

TEST_F(SizeCacheTest, BatchLookupWorksWhileAnotherConnectionWrites) {
    SizeCache cache(file);
    cache.store({{"a", 1}}, 1);
    RawDatabase writer(file);
    // IMMEDIATE takes the write lock at once, so the lookup really runs beside an active writer.
    writer.exec("BEGIN IMMEDIATE;");
    writer.exec("INSERT INTO size_cache (id, bytes, generation) VALUES ('w', 9, 1);");
    // Readers never wait for a writer in the write-ahead log; the uncommitted row is not seen.
    EXPECT_EQ(cache.byteSizes({"a", "w"}),
              (std::vector<std::optional<std::int64_t>>{1, std::nullopt}));
    writer.exec("COMMIT;");
    // Seeing 9 also shows that the previous lookup ended its read. Its snapshot did not contain
    // this row.
    EXPECT_EQ(cache.byteSizes({"a", "w"}), (std::vector<std::optional<std::int64_t>>{1, 9}));
}

TEST_F(SizeCacheTest, FilesThatAreNotCachesFailToOpen) {
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"garbage", std::string(8192, '\x5a')},
        {"text", "this is not a database, just a note\n"},
        {"damaged header", "SQLite format 3" + std::string(4096, '\xff')},
    };
    for (const auto& c : cases) {
        test::writeFile(file, c.contents);
        try {
            SizeCache cache(file);
            ADD_FAILURE() << c.name << " opened";
        } catch (const SizeCache::CacheError& error) {
            // Searching backwards from position 0 tests for a prefix. The failure comes from
            // running a statement rather than from opening, because SQLite does not read the
            // file's header until it first needs the database.
            EXPECT_EQ(std::string(error.what()).rfind("exec failed: ", 0), 0u)
                << c.name << ": " << error.what();
        }
        // A file that is not a cache may be somebody's data, so a failed open must not overwrite
        // it.
        EXPECT_EQ(test::readFile(file), c.contents) << c.name << " was changed";
    }
}

TEST_F(SizeCacheTest, CacheOfANewerVersionIsNotOpenedOrChanged) {
    {
        RawDatabase newer(file);
        // In write-ahead-log mode, as every version writes it.
        newer.exec("PRAGMA journal_mode=WAL; CREATE TABLE size_cache (id TEXT PRIMARY KEY, bytes "
                   "INTEGER NOT NULL, "
                   "generation INTEGER NOT NULL DEFAULT 0, origin TEXT NOT NULL);"
                   "PRAGMA user_version=9;");
    }
    // Read after the preparing connection has closed, so its log has been merged into the main
    // file and the bytes are complete.
    const std::string bytes = test::readFile(file);
    try {
        SizeCache cache(file);
        FAIL() << "opened a newer cache";
    } catch (const SizeCache::CacheError& error) {
        EXPECT_STREQ(error.what(), "open failed: the size cache was written by a newer version");
    }
    EXPECT_EQ(test::readFile(file), bytes);
}

TEST_F(SizeCacheTest, UnopenableLocationFailsWithOpenError) {
    try {
        // SQLite creates a missing file but not a missing folder, and the cache does not create
        // one for an explicit path.
        SizeCache cache(dir / "missing" / "size-cache.sqlite");
        FAIL() << "opened a cache in a missing folder";
    } catch (const SizeCache::CacheError& error) {
        EXPECT_EQ(std::string(error.what()), "open failed: unable to open database file");
    }
}

TEST_F(SizeCacheTest, DefaultLocationIsInTheSupportFolder) {
    // Must come before the location is asked for. It points the default path into the temporary
    // folder and keeps the test away from the user's own cache.
    test::ScopedEnvironment xdg("XDG_DATA_HOME", dir.path().string());
    EXPECT_EQ(SizeCache::defaultURL(), dir / "Harbory" / "size-cache.sqlite");
    // The "Harbory" folder is not prepared here. For the default location, opening the cache has
    // to create it.
    SizeCache cache;
    cache.store({{"A", 1}}, 1);
    EXPECT_TRUE(fs::exists(dir / "Harbory" / "size-cache.sqlite"));
}

} // namespace
} // namespace harbory
