/*
 * Exercises the Ledger facade over real SQLite files in temporary folders and over a recording
 * store installed through use(). With no store behind it, queries answer neutral values and the
 * calls that record or export throw LedgerError, while setMeta, checkpoint and close pass quietly.
 * With a store, the facade hands back the store's answers, and the recorder's log shows which
 * writes arrived and in what order. An open that fails leaves the facade closed, even if another
 * ledger was open just before.
 */
#include "core/Ledger.h"

#include "core/LedgerError.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

ExportedAsset asset(const std::string& id, std::int64_t bytes) {
    ExportedAsset result;
    result.id = id;
    result.filename = id + ".jpg";
    result.relativePath = "2024/2024-01/2024-01-01/" + id + ".jpg";
    result.bytes = bytes;
    result.kind = "photo";
    return result;
}

// Records what the facade forwards, to show that it installs and releases a given store.
class RecordingStore : public LedgerStore {
public:
    using LedgerStore::markFailed;
    using LedgerStore::rows;

    // The canned answers differ from the neutral ones of a facade without a store (false, no
    // value, 0), so an answer that the facade made up itself would be noticed.
    bool isDone(const std::string& id) override { return id == "yes"; }
    std::optional<std::int64_t> doneByteSize(const std::string&) override { return 42; }
    bool isPathTaken(const std::string&, const std::string&) override { return false; }
    bool isPathOf(const std::string&, const std::string&) override { return false; }
    void markDone(const ExportedAsset& a, double) override { calls.push_back("markDone " + a.id); }
    // This is the long form. The test calls a shorter one, so the width, height, kind and live
    // flag that reach the log are the defaults filled in on the way.
    void markFailed(const std::string& id, const std::string&, std::optional<double>, std::int64_t,
                    const std::string& error, double, std::int64_t width, std::int64_t height,
                    const std::string& kind, bool isLive, const AssetFacts&) override {
        calls.push_back("markFailed " + id + " " + error + " " + std::to_string(width) + "x" +
                        std::to_string(height) + " " + kind + (isLive ? " live" : " still"));
    }
    LedgerCounts counts() override { return {3, 4}; }
    std::int64_t doneBytes() override { return 5; }
    std::unordered_set<std::string> doneIDs() override { return {"yes"}; }
    void setMeta(const std::string& key, std::int64_t) override { calls.push_back("set " + key); }
    std::optional<std::int64_t> metaInt(const std::string&) override { return 6; }
    // The doubled braces make a list of one default row. A single pair would make an empty list,
    // which is also what a facade without a store answers.
    std::vector<LedgerRow> rows(const std::optional<std::string>&) override { return {{}}; }
    std::vector<ArchivedFile> archivedFiles() override { return {}; }
    std::optional<LedgerRow> doneRow(const std::string&) override { return std::nullopt; }
    std::vector<ArchivedSidecar> sidecarsOf(const std::string&) override { return {}; }
    void recordSidecars(const std::vector<ArchivedSidecar>&) override {}
    void recordAll(const std::vector<LedgerEntry>&, double) override {}
    void recordDigests(const std::vector<ArchivedFile>&) override {}
    std::unordered_map<std::string, AssetFacts> assetFacts() override { return {}; }
    void exportCSV(const fs::path&, LedgerReport::Columns) override { calls.push_back("export"); }
    void checkpoint() override { calls.push_back("checkpoint"); }
    void close() override { calls.push_back("close"); }

    // Calls in the order they arrived. Queries add nothing, and setMeta leaves its key but not its
    // value.
    std::vector<std::string> calls;
};

TEST(LedgerFacade, WithoutAStoreQueriesAreNeutralAndWritesFail) {
    Ledger ledger;
    EXPECT_FALSE(ledger.isOpen());
    EXPECT_FALSE(ledger.isDone("a"));
    EXPECT_EQ(ledger.doneByteSize("a"), std::nullopt);
    EXPECT_EQ(ledger.counts(), (LedgerCounts{0, 0}));
    EXPECT_EQ(ledger.doneBytes(), 0);
    EXPECT_TRUE(ledger.doneIDs().empty());
    EXPECT_EQ(ledger.metaInt("completed_total"), std::nullopt);
    EXPECT_TRUE(ledger.rows().empty());
    // These three must not throw on a closed ledger, unlike the recording calls below.
    ledger.setMeta("k", 1);
    ledger.checkpoint();
    ledger.close();

    // Caught by hand rather than with EXPECT_THROW, so that the kind and the exact wording can be
    // checked too.
    try {
        ledger.markDone(asset("a", 1), 1);
        FAIL() << "expected notOpen";
    } catch (const LedgerError& error) {
        EXPECT_EQ(error.kind(), LedgerError::Kind::notOpen);
        EXPECT_STREQ(error.what(), "The ledger is not open.");
    }
    EXPECT_THROW(ledger.markFailed("a", "a", std::nullopt, 0, "e", 1), LedgerError);
    EXPECT_THROW(ledger.exportCSV("/nonexistent/report.csv"), LedgerError);
}

TEST(LedgerFacade, SharedInstanceIsOneObject) {
    // Compares addresses, since two separate empty ledgers would look alike by their answers.
    EXPECT_EQ(&Ledger::shared(), &Ledger::shared());
}

TEST(LedgerFacade, PreflightAndReportUsesOnARealLedger) {
    TempDir archive;
    Ledger ledger;
    // The second argument asks for read-only access. This open creates the ledger; the read-only
    // one further down shows that the rows and the meta value survived on disk.
    ledger.open(archive.path(), false);
    ASSERT_TRUE(ledger.isOpen());
    ledger.markDone(asset("a", 100), 10);
    ledger.markFailed("b", "b.jpg", 5.0, 7, "Download failed.", 11);
    ledger.setMeta("completed_total", 2);
    ledger.close();
    EXPECT_FALSE(ledger.isOpen());

    ledger.open(archive.path(), true);
    EXPECT_EQ(ledger.counts(), (LedgerCounts{1, 1}));
    // The failed row was recorded with 7 bytes, which stay out of the sum: 100, not 107.
    EXPECT_EQ(ledger.doneBytes(), 100);
    EXPECT_EQ(ledger.metaInt("completed_total"), 2);
    EXPECT_EQ(ledger.doneByteSize("a"), 100);
    const auto failed = ledger.rows("failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].kind, "photo");
    EXPECT_EQ(failed[0].width, 0);
    EXPECT_FALSE(failed[0].isLive);
    ledger.exportCSV(archive.path() / "report.csv");
    // On a ledger opened read-only a checkpoint has to pass without an exception.
    ledger.checkpoint();
    ledger.close();
    EXPECT_TRUE(fs::exists(archive.path() / "report.csv"));
}

TEST(LedgerFacade, FailedOpenLeavesTheFacadeClosed) {
    TempDir archive;
    Ledger ledger;
    ledger.open(archive.path(), false);
    // A ledger must be open at this point, or the refused open below would have nothing to drop.
    ASSERT_TRUE(ledger.isOpen());

    TempDir unreadable;
    test::writeFile(unreadable.path() / ".harbory-ledger.sqlite", "not a database at all");
    EXPECT_THROW(ledger.open(unreadable.path(), false), SQLiteError);
    EXPECT_FALSE(ledger.isOpen());

    ledger.open(archive.path(), false);
    EXPECT_THROW(ledger.open(archive.path() / "missing", true), LedgerError);
    EXPECT_FALSE(ledger.isOpen());
    // Zeros rather than the first archive's figures show that the earlier store is gone, not
    // merely flagged as closed.
    EXPECT_EQ(ledger.counts(), (LedgerCounts{0, 0}));
}

TEST(LedgerFacade, UseInstallsAStoreAndForwardsUnchanged) {
    // The test keeps its own shared pointer, so the log can still be read after the facade has let
    // go of the store.
    auto store = std::make_shared<RecordingStore>();
    Ledger ledger;
    ledger.use(store);
    EXPECT_TRUE(ledger.isOpen());
    EXPECT_TRUE(ledger.isDone("yes"));
    EXPECT_EQ(ledger.doneByteSize("x"), 42);
    EXPECT_EQ(ledger.counts(), (LedgerCounts{3, 4}));
    EXPECT_EQ(ledger.doneBytes(), 5);
    EXPECT_EQ(ledger.doneIDs(), std::unordered_set<std::string>{"yes"});
    EXPECT_EQ(ledger.metaInt("k"), 6);
    EXPECT_EQ(ledger.rows().size(), 1u);
    ledger.markDone(asset("a", 1), 1);
    ledger.markFailed("b", "b.jpg", std::nullopt, 0, "oops", 2);
    ledger.setMeta("k", 1);
    ledger.exportCSV("r.csv");
    ledger.checkpoint();

    // Installing another store closes the first one.
    ledger.use(std::make_shared<RecordingStore>());
    // Comparing the whole list also rules out extra calls. The test never closes the ledger
    // itself, so the last entry can only come from the second use().
    EXPECT_EQ(store->calls,
              (std::vector<std::string>{"markDone a", "markFailed b oops 0x0 photo still", "set k",
                                        "export", "checkpoint", "close"}));
}

} // namespace
} // namespace harbory
