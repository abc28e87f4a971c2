// What the ledger keeps about each asset beside its row (date source, warning about the
// original), the counts the end of a run reports from them, and the report's optional columns.
#include "core/LedgerReport.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::TempDir;

// Leaving out the warning and passing nullopt for the source gives empty facts, the case for which
// the ledger is expected to list no facts entry at all.
ExportedAsset photo(const std::string& id, std::optional<DateSource> source,
                    std::optional<std::string> warning = std::nullopt) {
    ExportedAsset asset;
    asset.id = id;
    asset.filename = id + ".JPG";
    asset.relativePath = "2021/" + id + ".JPG";
    asset.bytes = 10;
    asset.kind = "photo";
    asset.facts = AssetFacts{source, std::move(warning)};
    return asset;
}

class LedgerFactsTest : public ::testing::Test {
protected:
    // Each call opens a further store on the same folder, so a test can close one store and look
    // at what it left through the next.
    std::unique_ptr<SQLiteLedgerStore> open(bool readOnly = false) {
        return SQLiteLedgerStore::openIn(dir_.path(), readOnly);
    }
    fs::path ledger() const { return dir_.path() / SQLiteLedgerStore::fileName; }

    TempDir dir_;
};

TEST_F(LedgerFactsTest, DoneAndFailedAssetsKeepTheirFactsBesideTheirRows) {
    auto store = open();
    store->markDone(photo("a", DateSource::embedded), 1);
    store->markDone(photo("b", DateSource::fileTime, "The file is empty."), 1);
    store->markDone(photo("c", std::nullopt), 1);
    // The facts are the last parameter, so size, kind and live flag are spelled out here only to
    // reach it.
    store->markFailed("d", "d.JPG", std::nullopt, 0, "gone", 1, 0, 0, "photo", false,
                      AssetFacts{DateSource::fileName, std::nullopt});

    const auto facts = store->assetFacts();
    EXPECT_EQ(facts.size(), 3u); // "c" has nothing to record
    EXPECT_EQ(facts.at("a"), (AssetFacts{DateSource::embedded, std::nullopt}));
    EXPECT_EQ(facts.at("b"), (AssetFacts{DateSource::fileTime, "The file is empty."}));
    EXPECT_EQ(facts.at("d"), (AssetFacts{DateSource::fileName, std::nullopt}));
    // Pins the stored spelling. A round trip through assetFacts() would not notice a changed text,
    // but ledgers already on disk hold this one.
    EXPECT_EQ(RawDatabase(ledger()).query("SELECT date_source FROM asset_facts WHERE "
                                          "asset_id='b';"),
              "file-time");
}

TEST_F(LedgerFactsTest, AFailureWithoutFactsKeepsAndADoneWriteReplacesThem) {
    auto store = open();
    store->markDone(photo("a", DateSource::fileTime, "Truncated."), 1);
    // No facts are passed here. The failure is written over a done row, yet what was learnt about
    // the original earlier has to survive it.
    store->markFailed("a", "a.JPG", std::nullopt, 0, "gone", 2);
    EXPECT_EQ(store->assetFacts().at("a"), (AssetFacts{DateSource::fileTime, "Truncated."}));

    store->markDone(photo("a", DateSource::embedded), 3);
    EXPECT_EQ(store->assetFacts().at("a"), (AssetFacts{DateSource::embedded, std::nullopt}));
    // Empty facts on a done write must delete the entry, not skip the write; otherwise "embedded"
    // from the write before would still be listed.
    store->markDone(photo("a", std::nullopt), 4);
    EXPECT_TRUE(store->assetFacts().empty());
}

TEST_F(LedgerFactsTest, CountsNameOnlyDoneAssetsDatedByFileTimeOrDamaged) {
    auto store = open();
    store->markDone(photo("a", DateSource::fileTime), 1);
    store->markDone(photo("b", DateSource::fileTime, "The file is empty."), 1);
    store->markDone(photo("c", DateSource::sidecar, "Truncated."), 1);
    store->markDone(photo("d", DateSource::embedded), 1);
    // A failed asset's facts are not counted: nothing of it is in the archive.
    store->markFailed("e", "e.JPG", std::nullopt, 0, "gone", 1, 0, 0, "photo", false,
                      AssetFacts{DateSource::fileTime, "Truncated."});

    // File time dates "a" and "b", warnings stand on "b" and "c", so "b" counts in both. Were the
    // failed "e" included, both counts would be 3.
    const LedgerCounts counts = store->counts();
    EXPECT_EQ(counts.done, 4);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.datedByFileTime, 2);
    EXPECT_EQ(counts.damaged, 2);
}

TEST_F(LedgerFactsTest, ReportAddsFactsColumnsOnlyWhenAsked) {
    {
        auto store = open();
        store->markDone(photo("a", DateSource::fileTime, "Not a complete image, \"as is\"."), 1);
        store->markDone(photo("b", std::nullopt), 1);
    }
    // The writer above went out of scope first, so the export runs on a ledger that is opened
    // read-only and has no other user.
    auto store = open(true);
    const fs::path plain = dir_.path() / "plain.csv";
    const fs::path detailed = dir_.path() / "detailed.csv";
    store->exportCSV(plain);
    store->exportCSV(detailed, LedgerReport::Columns::withFacts);

    EXPECT_EQ(test::readFile(plain), LedgerReport::csv(store->rows()));
    const std::string text = test::readFile(detailed);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              std::string(LedgerReport::header) + ",warning,date_source");
    // Bytes, the empty error, then the facts; a row without facts ends with two empty fields.
    EXPECT_NE(text.find(",10,,\"Not a complete image, \"\"as is\"\".\",file-time"),
              std::string::npos)
        << text;
    // Row "b" reads bytes 10, an empty error, an empty warning and an empty date source. Row "a"
    // cannot match by accident, since a quote follows its ",10,,".
    EXPECT_NE(text.find(",10,,,"), std::string::npos) << text;
}

TEST_F(LedgerFactsTest, ALedgerOfTheDigestFormatGainsTheTableAndReadsWithout) {
    {
        auto store = open();
        store->markDone(photo("a", std::nullopt), 1);
    }
    {
        // Turns the current file into one of format 2 by removing what the later format added and
        // setting the version back.
        RawDatabase raw(ledger());
        raw.exec("DROP TABLE asset_facts; PRAGMA user_version=2;");
    }
    // Read-only leaves the file as it is and answers no facts.
    EXPECT_TRUE(open(true)->assetFacts().empty());
    EXPECT_EQ(open(true)->counts().done, 1);

    // The read-write open adds the table again, so facts can be stored; the old row "a" has none
    // and stays out of the count.
    auto store = open();
    store->markDone(photo("b", DateSource::fileTime), 2);
    EXPECT_EQ(store->counts().datedByFileTime, 1);
}

} // namespace
} // namespace harbory
