// The sidecar copies the ledger keeps beside its assets' rows: current copies and earlier
// versions by path, and the upgrade that adds their table to a ledger of the previous format.
#include "core/LedgerSchema.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::TempDir;

ExportedAsset photo(const std::string& id) {
    ExportedAsset asset;
    asset.id = id;
    asset.filename = id + ".CR2";
    asset.relativePath = "2023/2023-01/2023-01-01/20230101_120000_" + id + ".CR2";
    asset.bytes = 10;
    asset.kind = "photo";
    return asset;
}

ArchivedSidecar sidecar(const std::string& id, const std::string& name, bool current,
                        std::optional<std::string> version, const std::string& digest) {
    const std::string folder = "2023/2023-01/2023-01-01/";
    return {folder + name,
            id,
            folder + "20230101_120000_" + id + ".CR2",
            id + ".CR2.xmp",
            std::move(version),
            current,
            120,
            digest};
}

class LedgerSidecarsTest : public ::testing::Test {
protected:
    std::unique_ptr<SQLiteLedgerStore> open(bool readOnly = false) {
        return SQLiteLedgerStore::openIn(dir_.path(), readOnly);
    }
    fs::path ledger() const { return dir_.path() / SQLiteLedgerStore::fileName; }

    TempDir dir_;
};

TEST_F(LedgerSidecarsTest, CopiesAreRecordedByPathAndAVersionChangeKeepsTheEarlierOne) {
    auto store = open();
    store->markDone(photo("a"), 1);
    store->markDone(photo("b"), 1);
    const auto first = sidecar("a", "20230101_120000_a.CR2.xmp", true, "10:1", "d1");
    store->recordSidecars({first, sidecar("b", "20230101_120000_b.CR2.xmp", true, "5:1", "d9")});
    EXPECT_EQ(store->sidecarsOf("a"), std::vector<ArchivedSidecar>{first});

    // A newer version takes the name; the earlier one is recorded under its numbered name.
    const auto earlier = sidecar("a", "20230101_120000_a.CR2.1.xmp", false, std::nullopt, "d1");
    const auto newer = sidecar("a", "20230101_120000_a.CR2.xmp", true, "12:2", "d2");
    store->recordSidecars({earlier, newer});
    EXPECT_EQ(store->sidecarsOf("a"), (std::vector<ArchivedSidecar>{earlier, newer}));
    EXPECT_EQ(store->sidecarsOf("b").size(), 1U);
    EXPECT_TRUE(store->sidecarsOf("nobody").empty());

    // A new done write of the asset leaves its sidecars as they are.
    store->markDone(photo("a"), 2);
    EXPECT_EQ(store->sidecarsOf("a").size(), 2U);
    // The assets table stays as it is.
    EXPECT_EQ(RawDatabase(ledger()).query("SELECT count(*) FROM assets;"), "2");
}

// What verify checks: every sidecar copy, current or earlier, stands among the archived files
// with its recorded size and digest, in path order; otherwise an intact archive would report its
// sidecars as files nobody recorded.
TEST_F(LedgerSidecarsTest, ArchivedFilesIncludeEverySidecarCopyInPathOrder) {
    auto store = open();
    store->markDone(photo("a"), 1);
    const auto earlier = sidecar("a", "20230101_120000_a.CR2.1.xmp", false, std::nullopt, "d1");
    const auto current = sidecar("a", "20230101_120000_a.CR2.xmp", true, "12:2", "d2");
    store->recordSidecars({earlier, current});

    std::vector<std::string> paths;
    for (const ArchivedFile& file : store->archivedFiles()) {
        paths.push_back(file.relativePath);
        if (file.relativePath == current.relativePath) {
            EXPECT_EQ(file.assetId, "a");
            EXPECT_EQ(file.bytes, std::optional<std::int64_t>(120));
            EXPECT_EQ(file.digest, std::optional<std::string>("d2"));
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{photo("a").relativePath, earlier.relativePath,
                                               current.relativePath}));
}

// The no-op sync's one pass: the current copies of done assets, each with its asset's favourite
// flag; earlier versions are not among them.
TEST_F(LedgerSidecarsTest, CurrentSidecarsComeInOnePassWithTheirAssetsFavouriteFlag) {
    auto store = open();
    store->markDone(photo("a"), 1);
    store->markDone(photo("b"), 1);
    store->setFavorite("b", true);
    store->recordSidecars({sidecar("a", "20230101_120000_a.CR2.1.xmp", false, std::nullopt, "d1"),
                           sidecar("a", "20230101_120000_a.CR2.xmp", true, "12:2", "d2"),
                           sidecar("b", "20230101_120000_b.CR2.xmp", true, "5:1", "d9")});

    std::set<std::tuple<std::string, std::string, std::string, bool>> seen;
    store->forEachCurrentSidecar([&](const LedgerStore::CurrentSidecar& copy) {
        seen.emplace(copy.assetId, copy.sourceName, copy.sourceVersion, copy.assetIsFavorite);
    });
    EXPECT_EQ(seen, (std::set<std::tuple<std::string, std::string, std::string, bool>>{
                        {"a", "a.CR2.xmp", "12:2", false}, {"b", "b.CR2.xmp", "5:1", true}}));
}

TEST_F(LedgerSidecarsTest, DoneRowAnswersOnlyDoneAssets) {
    auto store = open();
    store->markDone(photo("a"), 1);
    store->markFailed("f", "f.CR2", std::nullopt, 0, "no", 1);
    ASSERT_TRUE(store->doneRow("a"));
    EXPECT_EQ(store->doneRow("a")->relativePath, photo("a").relativePath);
    EXPECT_FALSE(store->doneRow("f"));
    EXPECT_FALSE(store->doneRow("missing"));
}

TEST_F(LedgerSidecarsTest, ALedgerOfTheFactsFormatGainsTheTableAndKeepsItsRows) {
    {
        auto store = open();
        store->markDone(photo("a"), 1);
    }
    {
        RawDatabase raw(ledger());
        raw.exec("DROP TABLE sidecar_files; PRAGMA user_version=3;");
    }
    // Read-only leaves the file as it is and answers no sidecars.
    EXPECT_TRUE(open(true)->sidecarsOf("a").empty());
    EXPECT_EQ(RawDatabase(ledger()).query("PRAGMA user_version;"), "3");

    auto store = open();
    EXPECT_EQ(RawDatabase(ledger()).query("PRAGMA user_version;"),
              std::to_string(LedgerSchema::latestVersion()));
    EXPECT_EQ(store->counts().done, 1);
    const auto copy = sidecar("a", "20230101_120000_a.CR2.xmp", true, "1:1", "d");
    store->recordSidecars({copy});
    EXPECT_EQ(store->sidecarsOf("a"), std::vector<ArchivedSidecar>{copy});
}

// A rating set later in a sidecar: only the flag of a done row changes, never a failed one.
TEST_F(LedgerSidecarsTest, SetFavoriteChangesOnlyTheFlagOfADoneRow) {
    auto store = open();
    ExportedAsset asset = photo("a");
    asset.files = {{asset.relativePath, "a", 10, std::string(32, 'd')}};
    store->markDone(asset, 1);
    store->markFailed("f", "f.CR2", std::nullopt, 0, "no", 1);
    const LedgerRow before = *store->doneRow("a");
    const auto files = store->archivedFiles();

    store->setFavorite("a", true);
    store->setFavorite("f", true);
    LedgerRow expected = before;
    expected.isFavorite = true;
    EXPECT_EQ(store->doneRow("a"), expected);
    EXPECT_EQ(store->archivedFiles(), files);
    EXPECT_FALSE(store->rows("failed").front().isFavorite);
    store->setFavorite("a", false);
    EXPECT_EQ(store->doneRow("a"), before);

    EXPECT_THROW(open(true)->setFavorite("a", true), std::exception);
}

TEST_F(LedgerSidecarsTest, RecordingIntoALedgerThatCannotTakeItThrows) {
    {
        auto store = open();
        store->markDone(photo("a"), 1);
    }
    auto readOnly = open(true);
    EXPECT_THROW(readOnly->recordSidecars({sidecar("a", "x.xmp", true, "1:1", "d")}),
                 std::exception);
}

} // namespace
} // namespace harbory
