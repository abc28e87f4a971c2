/*
 * Runs fullScan and librarySignature over small generated catalogs and checks the totals, the
 * progress reports, the remaining work and the size cache left on disk. makeLibrary gives asset i
 * a size that follows from i, so each expected sum can be worked out without reading the catalog
 * back. The cache tests scan twice with one cache path: the first scan fills the file, the test
 * overwrites some entries with sizes the catalog doesn't have, and the second scan's total shows
 * which source was used.
 */
#include "engine/LibraryScan.h"

#include "core/SizeCache.h"
#include "engine/RemainingWork.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

using test::TempDir;

// Members stand in the order of the progress callback's arguments, and the defaulted equality lets
// a test compare a whole run of reports at once.
struct Report {
    long long scanned;
    long long total;
    std::int64_t bytes;
    bool operator==(const Report&) const = default;
};

// `count` assets; every fourth a video; asset i is 10 × (i + 1) bytes. Two albums count
// (regular and synced), a third kind does not.
std::unique_ptr<CatalogLibrary> makeLibrary(test::CatalogFolder& catalog, int count) {
    auto file = catalog.blob("x.JPG", "x");
    nlohmann::json assets = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        // Indices 3, 7, 11 and so on are videos, so 1000 assets give 250 videos and 750 photos.
        bool video = i % 4 == 3;
        assets.push_back(
            {{"id", "id-" + std::to_string(i)},
             {"creationDate", 1.6e9 + 86400.0 * i},
             {"modificationDate", 1.7e9 + i + 0.5},
             {"mediaType", video ? 2 : 1},
             {"resources",
              {test::resourceJson(video ? 2 : 1, video ? "V.MOV" : "P.JPG", file, 10 * (i + 1))}}});
    }
    nlohmann::json albums = {{{"title", "A"}, {"subtype", 2}, {"assets", {"id-0"}}},
                             {{"title", "B"}, {"subtype", 5}, {"assets", nlohmann::json::array()}},
                             {{"title", "Smart"}, {"subtype", 200}, {"assets", {"id-1"}}}};
    catalog.writeCatalog({{"assets", assets}, {"albums", albums}});
    return std::make_unique<CatalogLibrary>(catalog.catalogPath());
}

TEST(LibraryScan, ReportsEvery250AssetsAndCountsRemainingWork) {
    test::ScopedTimeZone utc("UTC0");
    test::CatalogFolder catalog;
    TempDir support;
    auto library = makeLibrary(catalog, 1000);

    std::vector<Report> reports;
    // The third argument holds the ids already done. The time passed as now, 1.8e9, lies after
    // every date makeLibrary writes.
    auto result = fullScan(
        *library, ResourcePolicy::both, {"id-0", "id-1"}, {}, timestampFromSeconds(1.8e9),
        [&](long long s, long long t, std::int64_t b) {
            reports.push_back({s, t, b});
        },
        support / "size-cache.sqlite");

    // Sum of the first n sizes 10, 20, ..., 10n. For n = 250 that is 10 * 250 * 251 / 2 = 313750.
    auto bytesOfFirst = [](long long n) { return 10 * n * (n + 1) / 2; };
    // Bytes are cumulative, and a report of zero comes before the first asset. As 1000 is a
    // multiple of 250, the last step and the end of the scan must give one report, not two equal
    // ones.
    EXPECT_EQ(reports, (std::vector<Report>{{0, 1000, 0},
                                            {250, 1000, bytesOfFirst(250)},
                                            {500, 1000, bytesOfFirst(500)},
                                            {750, 1000, bytesOfFirst(750)},
                                            {1000, 1000, bytesOfFirst(1000)}}));
    EXPECT_EQ(result.stats.totalAssets, 1000);
    EXPECT_EQ(result.stats.videoCount, 250);
    EXPECT_EQ(result.stats.photoCount, 750);
    EXPECT_EQ(result.stats.albumCount, 2);
    EXPECT_EQ(result.stats.totalBytes, bytesOfFirst(1000));
    // The two done assets, of 10 and 20 bytes, leave the remaining work but still count in the
    // library totals above.
    EXPECT_EQ(result.remainingCount, 998);
    EXPECT_EQ(result.remainingBytes, bytesOfFirst(1000) - 10 - 20);

    // The scan filled the size cache under the policy's keys; the estimate now uses them.
    SizeCache cache(support / "size-cache.sqlite");
    EXPECT_EQ(cache.byteSize(sizeCacheKey(ResourcePolicy::both, "id-999")), 10000);
    // A size stored for one policy must not answer for another, since the policies can select
    // different files of the same asset.
    EXPECT_FALSE(cache.byteSize(sizeCacheKey(ResourcePolicy::originals, "id-999")).has_value());
    EXPECT_EQ(cache.count(), 1000);
}

TEST(LibraryScan, ASecondScanReadsSizesFromTheCache) {
    test::CatalogFolder catalog;
    TempDir support;
    auto library = makeLibrary(catalog, 3);
    const auto cachePath = support / "size-cache.sqlite";
    const auto now = timestampFromSeconds(1.8e9);
    auto first = fullScan(*library, ResourcePolicy::both, {}, {}, now, {}, cachePath);
    {
        SizeCache cache(cachePath);
        // Stored under the current generation, so the entry differs from what the first scan left
        // in its size alone.
        cache.store({{sizeCacheKey(ResourcePolicy::both, "id-0"), 1000}},
                    cache.currentGeneration());
        cache.close();
    }
    auto second = fullScan(*library, ResourcePolicy::both, {}, {}, now, {}, cachePath);
    // The first total is 10 + 20 + 30 = 60, so the second must be 1050. A scan that measured id-0
    // again would give 60.
    EXPECT_EQ(second.stats.totalBytes, first.stats.totalBytes - 10 + 1000);
}

TEST(LibraryScan, CachedSizesCountAcrossLookupBatchesAndEveryEntryIsMarkedSeen) {
    test::CatalogFolder catalog;
    TempDir support;
    auto library = makeLibrary(catalog, 1001);
    const auto cachePath = support / "size-cache.sqlite";
    const auto now = timestampFromSeconds(1.8e9);
    const auto first = fullScan(*library, ResourcePolicy::both, {}, {}, now, {}, cachePath);
    // Stand-ins at both ends of each lookup batch, including the lone asset of the last.
    std::int64_t delta = 0;
    {
        SizeCache cache(cachePath);
        std::vector<std::pair<std::string, std::int64_t>> overrides;
        for (int i : {0, 499, 500, 999, 1000}) {
            overrides.emplace_back(sizeCacheKey(ResourcePolicy::both, "id-" + std::to_string(i)),
                                   1);
            // Replaces the real size by 1: for id-499 the change is 1 - 5000 = -4999. Over the
            // five assets delta comes to 5 - 30030 = -30025.
            delta += 1 - 10 * (i + 1);
        }
        cache.store(overrides, cache.currentGeneration());
        cache.close();
    }
    const auto second =
        fullScan(*library, ResourcePolicy::both, {"id-500"}, {}, now, {}, cachePath);
    EXPECT_EQ(second.stats.totalBytes, first.stats.totalBytes + delta);
    EXPECT_EQ(second.remainingCount, 1000);
    // id-500 is done and now counts 1 byte, so 1 is subtracted rather than its catalog size of
    // 5010.
    EXPECT_EQ(second.remainingBytes, first.stats.totalBytes + delta - 1);

    // Every entry was seen by the latest scan, so pruning below it keeps them all.
    SizeCache cache(cachePath);
    // An entry that the second scan read but left at the older generation would be dropped here,
    // and the count would fall below 1001.
    cache.prune(cache.currentGeneration());
    EXPECT_EQ(cache.count(), 1001);
}

TEST(LibraryScan, AnEmptyLibraryReportsOnceAndGivesZeroes) {
    test::CatalogFolder catalog;
    TempDir support;
    catalog.writeCatalog({{"assets", nlohmann::json::array()}});
    CatalogLibrary library(catalog.catalogPath());

    std::vector<Report> reports;
    auto result = fullScan(
        library, ResourcePolicy::both, {}, {}, timestampFromSeconds(1.8e9),
        [&](long long s, long long t, std::int64_t b) {
            reports.push_back({s, t, b});
        },
        support / "size-cache.sqlite");
    // The report at zero also serves as the final one when there is nothing to scan.
    EXPECT_EQ(reports, (std::vector<Report>{{0, 0, 0}}));
    EXPECT_EQ(result, ScanResult{});

    auto signature = librarySignature(library, ResourcePolicy::both);
    EXPECT_EQ(signature.assetCount, 0);
    EXPECT_FALSE(signature.newestCreationDate.has_value());
    EXPECT_EQ(signature.modificationChecksum, 0u);
}

TEST(LibraryScan, SignatureFollowsNewestModificationAndPolicy) {
    test::CatalogFolder catalog;
    // The four modification dates end in 0.5, 1.5, 2.5 and 3.5 and round to 1, 2, 3 and 4, which
    // makes the checksum 6800000010. Rounding halves to even would add 0, 2, 2 and 4 instead.
    auto library = makeLibrary(catalog, 4);
    auto both = librarySignature(*library, ResourcePolicy::both);
    EXPECT_EQ(both.policy, "both");
    EXPECT_EQ(both.assetCount, 4);
    // Despite the field's name, the expected value is the newest modification date: asset 3 was
    // created at 1.6e9 + 259200 but modified at 1.7e9 + 3.5.
    EXPECT_EQ(both.newestCreationDate, 1.7e9 + 3 + 0.5);
    // Each date x.5 rounds away from zero.
    EXPECT_EQ(both.modificationChecksum, static_cast<std::uint64_t>(4 * 1.7e9 + 1 + 2 + 3 + 4));
    auto edited = librarySignature(*library, ResourcePolicy::edited);
    EXPECT_NE(both, edited);
    EXPECT_EQ(edited.policy, "edited");
}

} // namespace
} // namespace harbory
