// The SQLite layer under the stores: numbered upgrades, the transaction guard, named binds and
// kept statements.
#include "core/SQLiteError.h"
#include "core/SqliteConnection.h"
#include "core/SqliteMigrations.h"
#include "core/SqliteTransaction.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::TempDir;
using testing::HasSubstr;

// Each test gets a fresh fixture, hence its own folder and file. The connections are locals of the
// test body, so they close before `dir_` removes the folder. Checks through RawDatabase(file())
// use a second connection to the same path and so see just what has been committed.
class SqliteLayerTest : public ::testing::Test {
protected:
    fs::path file() const { return dir_.path() / "layer.sqlite"; }
    SqliteConnection open() { return SqliteConnection(file(), SqliteConnection::Mode::create); }

    TempDir dir_;
};

TEST_F(SqliteLayerTest, UpgradeRunsTheMissingStepsOnceAndCountsWhatIsThereAsDone) {
    // Step 2 meets a file that already has column b, where plain SQLite would refuse the ALTER
    // TABLE as a duplicate column. The upgrade must take that as done and still go on to create u.
    const SqliteMigrations steps({
        {1, {"CREATE TABLE t (a INTEGER);"}},
        {2, {"ALTER TABLE t ADD COLUMN b TEXT;", "CREATE TABLE u (x);"}},
    });
    {
        // A file from before versions were numbered that already has step 2's column.
        RawDatabase raw(file());
        raw.exec("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'kept');");
    }
    auto db = open();
    const auto first = steps.apply(db);
    EXPECT_EQ(first.found, 0);
    EXPECT_EQ(first.now, 2);
    EXPECT_TRUE(first.upgraded());
    EXPECT_EQ(db.userVersion(), 2);
    EXPECT_EQ(RawDatabase(file()).query("SELECT a, b FROM t; SELECT count(*) FROM u;"), "1|kept");

    // The version is now 2, equal to the highest step, so a second call finds nothing to run.
    const auto second = steps.apply(db);
    EXPECT_FALSE(second.upgraded());
    EXPECT_FALSE(second.newer);
}

TEST_F(SqliteLayerTest, FailingStepUndoesTheWholeUpgrade) {
    auto db = open();
    // The failure comes last, after step 1 and the first half of step 2 have succeeded, so there
    // is work from both steps to undo.
    const SqliteMigrations steps({
        {1, {"CREATE TABLE t (a INTEGER);", "INSERT INTO t VALUES (1);"}},
        {2, {"ALTER TABLE t ADD COLUMN b TEXT;", "INSERT INTO missing VALUES (1);"}},
    });
    try {
        steps.apply(db);
        // FAIL() records the failure and returns from the test instead of throwing, so the catch
        // below sees just what apply() throws.
        FAIL() << "the upgrade succeeded";
    } catch (const SQLiteError& error) {
        EXPECT_STREQ(error.what(), "upgrade to version 2 failed: no such table: missing");
    }
    // SQLite's schema changes and user_version both take part in transactions, so one rollback
    // returns the version to 0 and removes even the table that step 1 made.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.userVersion(), 0);
    EXPECT_EQ(RawDatabase(file()).query("SELECT count(*) FROM sqlite_master;"), "0");
}

TEST_F(SqliteLayerTest, NewerFileIsReportedAndLeftAlone) {
    // Version 7 is above the single known step, 1. The temporary closes at the end of this
    // statement, before the connection under test opens the file.
    RawDatabase(file()).exec("PRAGMA user_version=7;");
    auto db = open();
    const auto outcome = SqliteMigrations({{1, {"CREATE TABLE t (a);"}}}).apply(db);
    EXPECT_TRUE(outcome.newer);
    EXPECT_EQ(outcome.found, 7);
    EXPECT_EQ(db.userVersion(), 7);
    EXPECT_EQ(RawDatabase(file()).query("SELECT count(*) FROM sqlite_master;"), "0");
}

TEST_F(SqliteLayerTest, TransactionRollsBackUnlessCommitted) {
    auto db = open();
    db.exec("CREATE TABLE t (a INTEGER);");
    {
        // The scope ends without commit(), so the guard's destructor has to discard row 1.
        SqliteTransaction transaction(db);
        db.exec("INSERT INTO t VALUES (1);");
    }
    try {
        SqliteTransaction transaction(db);
        db.exec("INSERT INTO t VALUES (2);");
        // This throws before commit(), and unwinding destroys the guard before the catch body
        // runs, so row 2 goes too. Were no error thrown, row 2 would be committed and the final
        // query would show it.
        db.exec("INSERT INTO nowhere VALUES (3);");
        transaction.commit();
    } catch (const SQLiteError& error) {
        EXPECT_STREQ(error.what(), "exec failed: no such table: nowhere");
    }
    {
        SqliteTransaction transaction(db);
        db.exec("INSERT INTO t VALUES (4);");
        transaction.commit();
    }
    // SQLite does not nest plain transactions, so a guard that left one open would also break the
    // next guard. Of rows 1, 2 and 4 just the committed 4 remains.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(RawDatabase(file()).query("SELECT a FROM t;"), "4");
}

TEST_F(SqliteLayerTest, NamedBindsAndTypedReads) {
    auto db = open();
    db.exec("CREATE TABLE t (s TEXT, i INTEGER, r REAL, n TEXT);");
    // The values are picked to expose lossy binds: text with a zero byte inside, which C-string
    // handling would cut to "a"; 2^40, which does not fit in 32 bits; and an empty optional,
    // stored as NULL.
    db.prepare("INSERT INTO t VALUES (:s, :i, :r, :n);")
        .bind(":s", std::string("a\0b", 3))
        .bind(":i", std::int64_t{1} << 40)
        .bind(":r", 0.5)
        .bind(":n", std::optional<std::string>())
        .run();
    auto read = db.prepare("SELECT s, i, r, n FROM t;");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.text(0), std::string("a\0b", 3));
    EXPECT_EQ(read.int64(1), std::int64_t{1} << 40);
    EXPECT_EQ(read.optionalReal(2), 0.5);
    // The same NULL column read two ways: optionalText() keeps it apart from empty text, while
    // text() turns it into "".
    EXPECT_EQ(read.optionalText(3), std::nullopt);
    EXPECT_EQ(read.text(3), "");
    EXPECT_FALSE(read.step());

    try {
        // A misspelled name has to throw, since SQLite treats an unbound parameter as NULL and the
        // mistake would otherwise pass silently.
        db.prepare("SELECT :known;").bind(":unknown", 1);
        FAIL() << "bound a parameter the statement does not have";
    } catch (const SQLiteError& error) {
        EXPECT_THAT(error.what(), HasSubstr("no parameter :unknown"));
    }
    // Preparing compiles against the current schema, so an unknown table fails here, before any
    // step().
    EXPECT_THROW(db.prepare("SELECT * FROM nowhere;"), SQLiteError);
}

TEST_F(SqliteLayerTest, KeptStatementIsResetAfterEveryUse) {
    auto db = open();
    db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2);");
    // The same SQL is asked for three times. A statement that was not reset would carry on where
    // it stopped and give 2 in the second round instead of 1.
    for (int i = 0; i < 3; ++i) {
        auto first = db.cached("SELECT a FROM t ORDER BY a;");
        ASSERT_TRUE(first->step());
        EXPECT_EQ(first->int64(0), 1); // stopped after one row: the lease ends the read
    }
    // The first column of the result is SQLite's busy flag. A read left open by the kept statement
    // would block the truncating checkpoint and turn it to 1; `db` is still open here, so closing
    // it cannot hide that.
    RawDatabase other(file());
    EXPECT_EQ(other.query("PRAGMA wal_checkpoint(TRUNCATE);").substr(0, 2), "0|");
}

TEST_F(SqliteLayerTest, ImmutableURIEscapesReservedCharacters) {
    // In a URI `?` starts the query, `#` the fragment and `%` an escape, so a raw path would be
    // cut short at "c". Slashes stay as they are.
    EXPECT_EQ(SqliteConnection::immutableURI("/media/a b/c?d#e%f/x.sqlite"),
              "file:/media/a%20b/c%3Fd%23e%25f/x.sqlite?immutable=1");
    const fs::path odd = dir_.path() / "a b?c#d%e";
    fs::create_directory(odd);
    // The writing connection is a temporary, closed before the immutable one opens. SQLite takes
    // no locks and looks for no changes on an immutable file, so its content must be final by
    // then.
    SqliteConnection(odd / "x.sqlite", SqliteConnection::Mode::create)
        .exec("CREATE TABLE t (a); INSERT INTO t VALUES (42);");
    SqliteConnection immutable(odd / "x.sqlite", SqliteConnection::Mode::immutable);
    auto read = immutable.prepare("SELECT a FROM t;");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.int64(0), 42);
}

// Asked for by caches whose file cannot be used: each connection has its own database and no
// file appears, not even one named ":memory:" in the working folder.
TEST_F(SqliteLayerTest, InMemoryDatabaseIsPrivateAndLeavesNoFile) {
    auto first = SqliteConnection::inMemory();
    auto second = SqliteConnection::inMemory();
    const auto outcome = SqliteMigrations({{1, {"CREATE TABLE t (a);"}}}).apply(first);
    EXPECT_EQ(outcome.now, 1);
    first.prepare("INSERT INTO t VALUES (:a);").bind(":a", 5).run();
    auto read = first.prepare("SELECT a FROM t;");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.int64(0), 5);
    // Preparing fails because t exists just in `first`; a shared database would let this succeed.
    EXPECT_THROW(second.prepare("SELECT a FROM t;"), SQLiteError);
    EXPECT_FALSE(fs::exists(fs::current_path() / ":memory:"));
}

TEST_F(SqliteLayerTest, OneThreadConnectionGoesWithoutSqlitesMutexAndWorksTheSame) {
    SqliteConnection serialized(file(), SqliteConnection::Mode::create);
    // Checked first so that the null further down means something: sqlite3_db_mutex() returns null
    // for a connection that does not run in serialized mode.
    ASSERT_NE(sqlite3_db_mutex(serialized.handle()), nullptr) << "SQLite's default guards it";
    serialized.exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7);");

    // Both connections stay open on one file. The first has finished its writes, so the second can
    // add its row, and 7 + 8 gives 15.
    SqliteConnection alone(file(), SqliteConnection::Mode::readWrite,
                           SqliteConnection::Locking::oneThread);
    EXPECT_EQ(sqlite3_db_mutex(alone.handle()), nullptr);
    alone.exec("INSERT INTO t VALUES (8);");
    auto sum = alone.prepare("SELECT sum(a) FROM t;");
    ASSERT_TRUE(sum.step());
    EXPECT_EQ(sum.int64(0), 15);
}

TEST_F(SqliteLayerTest, OpenFailureIsDescribed) {
    try {
        SqliteConnection(dir_.path() / "missing.sqlite", SqliteConnection::Mode::readOnly);
        FAIL() << "opened a missing file";
    } catch (const SQLiteError& error) {
        EXPECT_STREQ(error.what(), "open failed: unable to open database file");
    }
    // A read-only open must not leave an empty database behind when it fails.
    EXPECT_FALSE(fs::exists(dir_.path() / "missing.sqlite"));
}

} // namespace
} // namespace harbory
