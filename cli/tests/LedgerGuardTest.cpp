// The headless command and the archive's ledger: a report never replaces it, a ledger that could
// not record anything stops a sync at its start, and a read-only archive can still be looked at.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/ScopedEnvironment.h"
#include "core/tests/ScopedTmpfs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

// Offers the same isolated setup as the other in-process tests, plus a path to the ledger and a
// sync that can be repeated.
class LedgerGuardTest : public ::testing::Test {
protected:
    LedgerGuardTest() : data_("XDG_DATA_HOME", (home_ / "data").string()), zone_("UTC0") {
        fs::create_directories(destination());
    }

    fs::path destination() const { return home_ / "archive"; }
    // The ledger lies inside the destination, so whatever happens to that folder, such as a
    // read-only mount, happens to the ledger too.
    fs::path ledger() const { return destination() / std::string(SQLiteLedgerStore::fileName); }

    int run(const std::vector<std::string>& arguments) {
        out_.str("");
        err_.str("");
        return runHeadlessCommand(arguments, out_, err_, HeadlessOptions{});
    }
    // Writes the catalog with the same arguments on each call, so a repeated sync sees the same
    // two photos and should have nothing to copy. The catalog lies outside the archive.
    int sync() {
        const auto catalog = test::writeCatalog(home_ / "library", 2, 0).string();
        return run({"sync", "--library", catalog, "--destination", destination().string()});
    }

    test::TempDir home_;
    test::ScopedEnvironment data_;
    test::ScopedTimeZone zone_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(LedgerGuardTest, ReportOverTheLedgerOrItsCompanionsIsRefused) {
    ASSERT_EQ(sync(), ExitStatus::ended);
    const std::string bytes = test::readFile(ledger());
    // The empty suffix is the ledger itself; the others are the names SQLite gives to its
    // write-ahead log, shared-memory index and rollback journal. A report written to one of them
    // could make SQLite misread the database.
    for (const std::string suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string output = ledger().string() + suffix;
        EXPECT_EQ(run({"report", "--destination", destination().string(), "--output", output}),
                  ExitStatus::failed)
            << output;
        EXPECT_THAT(err_.str(), HasSubstr("that file is part of the archive's ledger")) << output;
    }
    EXPECT_EQ(test::readFile(ledger()), bytes);
    EXPECT_FALSE(fs::exists(ledger().string() + "-journal"));
    // The next sync still knows everything is there.
    EXPECT_EQ(sync(), ExitStatus::ended);
    EXPECT_THAT(out_.str(), HasSubstr("0 downloaded"));
}

TEST_F(LedgerGuardTest, LedgerOfANewerVersionStopsTheSyncAtItsStart) {
    ASSERT_EQ(sync(), ExitStatus::ended);
    // Stamps a schema number far above the real one. The bytes are read afterwards, so the
    // comparison at the end also shows that the sync did not put its own number back.
    test::RawDatabase(ledger()).exec("PRAGMA user_version=99;");
    const std::string bytes = test::readFile(ledger());
    EXPECT_EQ(sync(), ExitStatus::failed);
    EXPECT_THAT(err_.str(), StartsWith("Couldn't start sync: The archive's ledger"));
    EXPECT_THAT(err_.str(), HasSubstr("written by a newer version of Harbory"));
    EXPECT_EQ(test::readFile(ledger()), bytes);
}

TEST_F(LedgerGuardTest, ReadOnlyArchiveIsReadByPreflightAndReportButNotSynced) {
    // Mounted before the first sync so that the archive is written onto this file system, which
    // can then be switched to read-only without touching the rest of home_.
    test::ScopedTmpfs disk(destination());
    if (!disk.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    ASSERT_EQ(sync(), ExitStatus::ended);
    ASSERT_TRUE(disk.remount(true));

    // Spelled out by hand because sync() would start another run, and this step needs just the
    // path.
    const auto catalog = (home_ / "library" / "library.json").string();
    EXPECT_EQ(run({"preflight", "--library", catalog, "--destination", destination().string()}),
              ExitStatus::ended);
    EXPECT_THAT(out_.str(), StartsWith("upToDate\n"));

    // The report goes to home_, which stays writable.
    const auto report = (home_ / "report.csv").string();
    EXPECT_EQ(run({"report", "--destination", destination().string(), "--output", report}),
              ExitStatus::ended);
    const std::string lines = test::readFile(report);
    // Counts line breaks, not lines: a header and two rows with nothing after the last row give 2.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2); // header and two photos

    EXPECT_EQ(sync(), ExitStatus::failed);
    EXPECT_THAT(err_.str(), HasSubstr("mounted read-only"));
}

} // namespace
} // namespace harbory::cli
