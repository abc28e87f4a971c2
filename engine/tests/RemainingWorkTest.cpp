/*
 * Checks how the remaining work is found: loadDoneOnDiskIDs compares a destination's ledger with
 * the files really there, and estimateRemaining counts the assets outside a done set and adds up
 * their sizes. Sizes come from the cache where it has an entry for the same policy, and from the
 * catalog otherwise. The tests write a ledger or cache in an inner block and close it before
 * calling the function that opens the same file. Missing or unreadable databases must lead to a
 * usable answer, not to an error.
 */
#include "engine/RemainingWork.h"

#include "core/SQLiteLedgerStore.h"
#include "core/SizeCache.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

using test::TempDir;
using test::writeFile;

// The filename is built from the id whatever the path says, so the live photo stored at
// a/live.HEIC is still recorded as live.JPG.
ExportedAsset doneAsset(const std::string& id, const std::string& path, std::int64_t bytes) {
    ExportedAsset asset;
    asset.id = id;
    asset.filename = id + ".JPG";
    asset.relativePath = path;
    asset.bytes = bytes;
    asset.kind = "photo";
    return asset;
}

TEST(RemainingWork, SizeCacheKeysCarryThePolicy) {
    EXPECT_EQ(sizeCacheKey(ResourcePolicy::edited, "A-1"), "edited:A-1");
    EXPECT_EQ(sizeCacheKey(ResourcePolicy::originals, "A-1"), "originals:A-1");
    // An empty id still yields the prefix and colon, so the key's form doesn't depend on the id.
    EXPECT_EQ(sizeCacheKey(ResourcePolicy::both, ""), "both:");
}

TEST(RemainingWork, OnlyAssetsWhoseFilesAreAllPresentWithTheRecordedSizeAreDone) {
    TempDir destination;
    {
        auto ledger = SQLiteLedgerStore::openIn(destination.path(), false);
        ledger->markDone(doneAsset("exact", "a/exact.JPG", 10), 1);
        ledger->markDone(doneAsset("short", "a/short.JPG", 10), 1);
        // A recorded size of 0 means there is no size to compare, so the 3-byte file written below
        // is enough. The file must still exist: absent is also recorded with 0 and is not done.
        ledger->markDone(doneAsset("unsized", "a/unsized.JPG", 0), 1);
        // The recorded 15 bytes cover both files of the pair, 10 for the photo and 5 for the
        // movie.
        ExportedAsset live = doneAsset("live", "a/live.HEIC", 15);
        live.pairedRelativePath = "a/live.MOV";
        ledger->markDone(live, 1);
        ExportedAsset liveMissing = doneAsset("liveMissing", "a/lm.HEIC", 10);
        liveMissing.pairedRelativePath = "a/lm.MOV";
        ledger->markDone(liveMissing, 1);
        ledger->markDone(doneAsset("absent", "a/absent.JPG", 0), 1);
        ledger->markDone(doneAsset("linked", "a/linked.JPG", 10), 1);
        // A failed entry is not a finished one, so its id must stay out of the result.
        ledger->markFailed("failed", "f.JPG", std::nullopt, 5, "boom", 1);
        ledger->close();
    }
    std::filesystem::create_directories(destination / "a");
    writeFile(destination / "a/exact.JPG", std::string(10, 'x'));
    writeFile(destination / "a/short.JPG", std::string(9, 'x'));
    writeFile(destination / "a/unsized.JPG", std::string(3, 'x'));
    writeFile(destination / "a/live.HEIC", std::string(10, 'x'));
    writeFile(destination / "a/live.MOV", std::string(5, 'x'));
    // The photo alone has the whole recorded size, but its movie is gone.
    writeFile(destination / "a/lm.HEIC", std::string(10, 'x'));
    // A link at the recorded name, to a file of the recorded size: no archived file.
    writeFile(destination / "outside.JPG", std::string(10, 'x'));
    std::filesystem::create_symlink(destination / "outside.JPG", destination / "a/linked.JPG");

    auto done = loadDoneOnDiskIDs(destination.path());
    EXPECT_EQ(done, (IdentifierSet{"exact", "unsized", "live"}));
}

// Files recorded across more folders than are kept open at once, the folders visited back and
// forth, at the archive's top level and through a folder that is a link: each file is judged in
// its own folder.
TEST(RemainingWork, FilesAcrossManyFoldersAreEachJudgedInTheirOwnFolder) {
    TempDir destination;
    std::vector<std::string> expected;
    {
        auto ledger = SQLiteLedgerStore::openIn(destination.path(), false);
        for (int i = 0; i < 300; ++i) {
            // Assets i, i + 100 and i + 200 share a folder, so d5 comes up again only after 99
            // other folders.
            const std::string folder = "d" + std::to_string(i % 100);
            const std::string id = "asset-" + std::to_string(i);
            const std::string relative = folder + "/" + id + ".JPG";
            ledger->markDone(doneAsset(id, relative, 4), 1);
            std::filesystem::create_directories(destination / folder);
            // Every seventh file is missing, every eleventh has the wrong size.
            if (i % 7 != 0) {
                // A wrong size is 3 bytes where the ledger says 4. Indices such as 77, divisible
                // by both 7 and 11, have no file at all. That leaves 300 - 43 - 28 + 4 = 233
                // numbered assets expected as done.
                writeFile(destination / relative, std::string(i % 11 == 0 ? 3 : 4, 'x'));
                if (i % 11 != 0) {
                    expected.push_back(id);
                }
            }
        }
        ledger->markDone(doneAsset("top", "top.JPG", 2), 1);
        ledger->markDone(doneAsset("throughLink", "linked/inside.JPG", 2), 1);
        ledger->close();
    }
    writeFile(destination / "top.JPG", "xx");
    std::filesystem::create_directories(destination / "real");
    writeFile(destination / "real/inside.JPG", "xx");
    // The target is relative and resolves beside the link. A linked folder on the way to a file is
    // followed, whereas a link in place of the file itself is refused in the test above.
    std::filesystem::create_directory_symlink("real", destination / "linked");
    expected.push_back("top");
    expected.push_back("throughLink");

    EXPECT_EQ(loadDoneOnDiskIDs(destination.path()),
              IdentifierSet(expected.begin(), expected.end()));
}

TEST(RemainingWork, NoDestinationNoLedgerOrAnUnreadableLedgerMeanNothingIsDone) {
    EXPECT_TRUE(loadDoneOnDiskIDs(std::nullopt).empty());
    TempDir empty;
    EXPECT_TRUE(loadDoneOnDiskIDs(empty.path()).empty());
    // Asking about a folder must not create a ledger in it.
    EXPECT_FALSE(std::filesystem::exists(empty / std::string(SQLiteLedgerStore::fileName)));

    TempDir garbage;
    const std::string bytes = "this is not a database at all, just some text bytes";
    writeFile(garbage / std::string(SQLiteLedgerStore::fileName), bytes);
    EXPECT_TRUE(loadDoneOnDiskIDs(garbage.path()).empty());
    // The unreadable file must be left byte for byte as it was, not replaced by a fresh ledger.
    EXPECT_EQ(test::readFile(garbage / std::string(SQLiteLedgerStore::fileName)), bytes);
}

// Gives each test three assets with catalog sizes of 100, 200 and 300 bytes, and a folder where no
// cache exists yet.
class EstimateTest : public ::testing::Test {
protected:
    void SetUp() override {
        nlohmann::json assets = nlohmann::json::array();
        for (int i = 1; i <= 3; ++i) {
            std::string id = "asset-" + std::to_string(i);
            // The file on disk has 10 bytes while the catalog states 100 * i, so the expected sums
            // show that the estimate uses the stated size.
            auto file = catalog.blob(id + ".JPG", std::string(10, 'x'));
            assets.push_back({{"id", id},
                              {"creationDate", 1000.0 * i},
                              {"resources", {test::resourceJson(1, id + ".JPG", file, 100 * i)}}});
        }
        catalog.writeCatalog({{"assets", assets}});
        library = std::make_unique<CatalogLibrary>(catalog.catalogPath());
    }

    test::CatalogFolder catalog;
    TempDir support;
    std::unique_ptr<CatalogLibrary> library;
};

TEST_F(EstimateTest, CountsWhatIsNotDoneAndPrefersCachedSizesOfTheSamePolicy) {
    const auto cachePath = support / "size-cache.sqlite";
    // The cache file doesn't exist at this point, so both sizes come from the catalog.
    EXPECT_EQ(estimateRemaining(*library, ResourcePolicy::both, {"asset-2"}, {}, cachePath),
              (RemainingWork{2, 100 + 300}));
    {
        SizeCache cache(cachePath);
        cache.store({{sizeCacheKey(ResourcePolicy::both, "asset-3"), 7}}, cache.nextGeneration());
        cache.close();
    }
    // The cached 7 replaces the 300 of asset-3; asset-1 has no entry and keeps its 100.
    EXPECT_EQ(estimateRemaining(*library, ResourcePolicy::both, {"asset-2"}, {}, cachePath),
              (RemainingWork{2, 100 + 7}));
    // Sizes cached for one policy never stand in for another's.
    EXPECT_EQ(estimateRemaining(*library, ResourcePolicy::originals, {"asset-2"}, {}, cachePath),
              (RemainingWork{2, 100 + 300}));
    EXPECT_EQ(estimateRemaining(*library, ResourcePolicy::both, {"asset-1", "asset-2", "asset-3"},
                                {}, cachePath),
              (RemainingWork{0, 0}));
}

TEST(RemainingWork, EstimateOfManyAssetsUsesCachedSizesInEveryLookupBatch) {
    test::CatalogFolder catalog;
    TempDir support;
    const auto file = catalog.blob("x.JPG", "x");
    nlohmann::json assets = nlohmann::json::array();
    for (int i = 0; i < 1203; ++i) {
        assets.push_back({{"id", "id-" + std::to_string(i)},
                          {"creationDate", 1000.0 * i},
                          {"resources", {test::resourceJson(1, "P.JPG", file, 10)}}});
    }
    catalog.writeCatalog({{"assets", assets}});
    CatalogLibrary library(catalog.catalogPath());

    // Every third asset is done; every asset from 999 on has a cached size of 1.
    std::vector<std::string> doneList;
    // Marks 401 assets as done, 333 of them below 999 and 68 from there on.
    for (int i = 0; i < 1203; i += 3) {
        doneList.push_back("id-" + std::to_string(i));
    }
    const IdentifierSet done(doneList.begin(), doneList.end());
    const auto cachePath = support / "size-cache.sqlite";
    {
        SizeCache cache(cachePath);
        std::vector<std::pair<std::string, std::int64_t>> sizes;
        // Some of the 204 cached assets are also done. Their sizes must not be added, which is why
        // 136 bytes and not 204 come from the cache.
        for (int i = 999; i < 1203; ++i) {
            sizes.emplace_back(sizeCacheKey(ResourcePolicy::both, "id-" + std::to_string(i)), 1);
        }
        cache.store(sizes, cache.nextGeneration());
        cache.close();
    }
    // 802 left: 666 below 999 at 10 bytes, 136 from 999 on at 1 byte.
    EXPECT_EQ(estimateRemaining(library, ResourcePolicy::both, done, {}, cachePath),
              (RemainingWork{802, 666 * 10 + 136}));
}

TEST_F(EstimateTest, AnUnopenableCacheOnlyCostsTheLookups) {
    const auto notADatabase = support / "garbage.sqlite";
    writeFile(notADatabase, "definitely not sqlite, just bytes that fill a header page....");
    // All three sizes fall back to the catalog, 100 + 200 + 300, and the broken cache doesn't make
    // the call fail.
    EXPECT_EQ(estimateRemaining(*library, ResourcePolicy::both, {}, {}, notADatabase),
              (RemainingWork{3, 600}));
}

} // namespace
} // namespace harbory
