/*
 * Exports the archive's report and checks the status text and the save dialog in each outcome: no
 * destination, no ledger, dismissed, saved, and failed. The report comes from the ledger in the
 * destination folder, so each test first chooses that folder and then decides what lies at the
 * ledger's path. Reading and writing happen off the main thread, so a test waits for the status or
 * the dialog after each export.
 */
#include "app/tests/ControllerFixture.h"
#include "core/SQLiteLedgerStore.h"

namespace harbory {
namespace {

namespace fs = std::filesystem;

class ExporterReportTest : public test::ControllerFixture {
protected:
    // Chooses the destination through the scripted dialog instead of a saved bookmark, so no
    // launch() is needed. The wait uses EXPECT_TRUE because the fatal ASSERT macros return without
    // a value and cannot be used in a function that returns a reference.
    Exporter& withDestination() {
        Exporter& exporter = make();
        platform.folderAnswers.push_back(destinationFolder);
        exporter.destination().chooseDestination();
        // The chosen folder's disk is read off this thread first.
        EXPECT_TRUE(
            test::waitFor([&] { return exporter.destination().folder() == destinationFolder; }));
        settle();
        return exporter;
    }
};

TEST_F(ExporterReportTest, NothingToReportWithoutALedger) {
    Exporter& exporter = make();
    exporter.exportReport(); // no destination: nothing at all
    EXPECT_EQ(exporter.status(), "");

    Exporter& chosen = withDestination();
    chosen.exportReport();
    // The archive is looked at off the main thread.
    ASSERT_TRUE(test::waitFor([&] { return !chosen.status().empty(); }));
    EXPECT_EQ(chosen.status(), "Nothing to report yet — run a sync first.");
    // The missing ledger is noticed before the user is asked for a place, so no dialog may have
    // appeared.
    EXPECT_TRUE(platform.savesShown.empty());
}

TEST_F(ExporterReportTest, SavesTheReportWhereTheUserSays) {
    Exporter& exporter = withDestination();
    // Leaves a ledger without any records. That is enough for a report: the dialog appears, and
    // the saved file must still not be empty.
    SQLiteLedgerStore::openIn(destinationFolder, false)->close();

    exporter.exportReport(); // dismissed
    ASSERT_TRUE(test::waitFor([&] { return platform.savesShown.size() == 1u; }));
    EXPECT_EQ(exporter.status(), "");
    EXPECT_EQ(platform.savesShown[0].proposedName, "Harbory-report.csv");
    EXPECT_EQ(platform.savesShown[0].contentType, "text/csv");

    platform.saveAnswers.push_back(dir / "archive.csv");
    exporter.exportReport();
    // Written off the main thread.
    ASSERT_TRUE(test::waitFor([&] { return !exporter.status().empty(); }));
    EXPECT_EQ(exporter.status(), "Report saved to archive.csv.");
    EXPECT_FALSE(test::readFile(dir / "archive.csv").empty());

    // The parent folder does not exist, so the file cannot be created there. The status already
    // holds the text of the previous export, so the wait below is for a different text, not for a
    // non-empty one.
    platform.saveAnswers.push_back(dir / "missing-folder" / "report.csv");
    exporter.exportReport();
    ASSERT_TRUE(test::waitFor([&] { return exporter.status() != "Report saved to archive.csv."; }));
    EXPECT_TRUE(exporter.status().starts_with("Could not export report: ")) << exporter.status();
}

TEST_F(ExporterReportTest, AnUnreadableLedgerIsReported) {
    Exporter& exporter = withDestination();
    // The file exists, so the export gets past the check for a missing ledger, but SQLite cannot
    // read it as a database. That must be told as a failure and not as nothing to report.
    test::writeFile(destinationFolder / SQLiteLedgerStore::fileName, "not a database at all");
    platform.saveAnswers.push_back(dir / "report.csv");
    exporter.exportReport();
    ASSERT_TRUE(test::waitFor([&] { return !exporter.status().empty(); }));
    EXPECT_TRUE(exporter.status().starts_with("Could not export report: ")) << exporter.status();
}

} // namespace
} // namespace harbory
