/*
 * Tests a cache that keeps one library statistics record, with the signature it was computed for,
 * as JSON in a file. The tests save records through the cache or write altered JSON straight to
 * the file, then compare what load returns with the record expected. Nearly all of them share a
 * fixture with a fresh temporary folder and a cache bound to a file in it. The rule behind them is
 * that load gives either a complete record or nothing, and that saving and loading report trouble
 * without throwing.
 */
#include "core/StatsCache.h"

#include "core/tests/ScopedEnvironment.h"
#include "core/tests/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// The numbers agree with each other: 12000 photos and 345 videos make the 12345 assets that both
// the signature and the statistics carry. The byte total does not fit in 32 bits, so a narrowed
// field would fail the comparison.
CachedStats sampleRecord() {
    return CachedStats{LibrarySignature{"both", 12345, 1700000000.123456, 0xFEDCBA9876543210ull},
                       LibraryStats{12345,
                                    12000,
                                    345,
                                    17,
                                    98'765'432'109,
                                    {"2019", "2023"},
                                    {"2019-04", "2023-01", "2023-12"}}};
}

// Each test gets its own fixture object, so no file carries over from one test to the next.
class StatsCacheTest : public ::testing::Test {
protected:
    // The order of these members matters: the file path is built from the folder and the cache
    // from the path. Destruction runs in reverse, so the folder is removed last.
    test::TempDir dir;
    fs::path file = dir / "library-stats.json";
    StatsCache cache{file};
};

TEST_F(StatsCacheTest, RecordsRoundTripThroughTheFile) {
    // No file exists yet, and that must read as no record rather than as an error.
    EXPECT_EQ(cache.load(), std::nullopt);

    CachedStats record = sampleRecord();
    cache.save(record);
    // A second cache object does the reading, so the record must come from the file and not from
    // memory held by the first.
    EXPECT_EQ(StatsCache(file).load(), record);

    // The checksum is above 2^63 and must be written as the exact integer, not a double.
    std::string text = test::readFile(file);
    // 0xFEDCBA9876543210 is 18364758544493064720 in decimal. The search text has no spaces, so it
    // also pins the compact form of the JSON.
    EXPECT_NE(text.find(R"("modificationChecksum":18364758544493064720)"), std::string::npos)
        << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // These values sit where number types give way: 2^63 is one past the largest signed 64-bit
    // integer, the maximum would round up to 2^64 as a double, and 2^53 + 1 is the first whole
    // number a double cannot hold.
    for (std::uint64_t checksum :
         {std::uint64_t{0}, std::uint64_t{1} << 63, std::numeric_limits<std::uint64_t>::max(),
          (std::uint64_t{1} << 53) + 1}) {
        record.signature.modificationChecksum = checksum;
        cache.save(record);
        // ASSERT stops the test here when nothing was loaded, because the next line looks inside
        // the optional.
        ASSERT_TRUE(cache.load().has_value());
        EXPECT_EQ(cache.load()->signature.modificationChecksum, checksum);
    }
}

TEST_F(StatsCacheTest, AbsentNewestDateIsLeftOutAndReadsBackEqual) {
    CachedStats record = sampleRecord();
    record.signature.newestCreationDate.reset();
    // All statistics go back to their defaults, so the round trip also covers a record with
    // nothing counted.
    record.stats = LibraryStats{};
    cache.save(record);
    // The key must be missing altogether. Comparing records alone could not tell this from a null,
    // which reads back as absent too.
    EXPECT_EQ(test::readFile(file).find("newestCreationDate"), std::string::npos);
    EXPECT_EQ(cache.load(), record);
}

TEST_F(StatsCacheTest, DatesKeepEveryBit) {
    CachedStats record = sampleRecord();
    // 0.1 + 0.2 needs 17 significant digits to come back unchanged, and 4e15 + 0.5 lies where
    // neighbouring doubles are just 0.5 apart. Printing fewer digits would return a nearby date,
    // which the exact comparison below rejects.
    for (double date : {0.1 + 0.2, -1e-300, 1700000000.987654321, 4e15 + 0.5, -86400.25}) {
        record.signature.newestCreationDate = date;
        cache.save(record);
        ASSERT_TRUE(cache.load().has_value()) << date;
        EXPECT_EQ(cache.load()->signature.newestCreationDate, date);
    }
}

// JSON has no number for NaN or infinity. A save with such a date must leave the earlier file as
// it was, neither emptying it nor storing the record without its date.
TEST_F(StatsCacheTest, UnwritableDateSavesNothing) {
    CachedStats record = sampleRecord();
    cache.save(record);
    for (double date :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The change is made on a copy, so record still describes what the file holds and can
        // serve as the expected value.
        CachedStats broken = record;
        broken.signature.newestCreationDate = date;
        cache.save(broken);
        EXPECT_EQ(cache.load(), record);
    }
}

TEST_F(StatsCacheTest, WithoutLocationNothingIsLoadedOrSaved) {
    // A cache without a location accepts both calls and does nothing with them.
    StatsCache nowhere(std::nullopt);
    nowhere.save(sampleRecord());
    EXPECT_EQ(nowhere.load(), std::nullopt);
    // The fixture's own cache already points into this folder, so an empty folder also shows that
    // constructing a cache creates no file.
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // Here there is a location but its parent folder does not exist. The save must fail quietly,
    // and the load after it must find nothing.
    StatsCache missingFolder(dir / "missing" / "library-stats.json");
    EXPECT_NO_THROW(missingFolder.save(sampleRecord()));
    EXPECT_EQ(missingFolder.load(), std::nullopt);
}

TEST_F(StatsCacheTest, ReadsOptionalAndExtraKeysLeniently) {
    // Starting from the encoder's own output keeps each case to a single difference from a valid
    // file.
    nlohmann::json good = nlohmann::json::parse(*StatsCache::encode(sampleRecord()));
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        // Applies to the sample record the same change that the edited JSON should bring about; an
        // empty function means the edit must have no effect.
        std::function<void(CachedStats&)> expected;
    };
    // A date written as the whole number 1700000000 must load as the double 1700000000.0, and a
    // policy text the cache does not know is handed back unchanged for the caller to judge.
    const Case cases[] = {
        {"null date", [](auto& j) { j["signature"]["newestCreationDate"] = nullptr; },
         [](auto& r) { r.signature.newestCreationDate.reset(); }},
        {"integral date", [](auto& j) { j["signature"]["newestCreationDate"] = 1700000000; },
         [](auto& r) { r.signature.newestCreationDate = 1700000000.0; }},
        {"unknown keys",
         [](auto& j) {
             j["version"] = 2;
             j["stats"]["favorites"] = 3;
         },
         [](auto&) {}},
        {"foreign policy text", [](auto& j) { j["signature"]["policy"] = "everything"; },
         [](auto& r) { r.signature.policy = "everything"; }},
    };
    for (const auto& c : cases) {
        nlohmann::json changed = good;
        c.change(changed);
        test::writeFile(file, changed.dump());
        CachedStats expected = sampleRecord();
        c.expected(expected);
        EXPECT_EQ(cache.load(), expected) << c.name;
    }
}

// One missing or mistyped required value must reject the whole file. A partly filled record would
// be taken for real statistics.
TEST_F(StatsCacheTest, DamagedOrForeignFilesGiveNoResult) {
    nlohmann::json good = nlohmann::json::parse(*StatsCache::encode(sampleRecord()));
    // newestCreationDate is left out of this list on purpose, since a record without it is valid.
    const char* requiredSignatureKeys[] = {"policy", "assetCount", "modificationChecksum"};
    const char* requiredStatsKeys[] = {"totalAssets", "photoCount", "videoCount", "albumCount",
                                       "totalBytes",  "years",      "months"};
    // Pairs of a case name and the file's contents. All cases are gathered here first and go
    // through one loop at the end, where the name identifies a failure.
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* key : {"signature", "stats"}) {
        nlohmann::json changed = good;
        changed.erase(key);
        files.emplace_back(std::string("without ") + key, changed.dump());
    }
    for (const char* key : requiredSignatureKeys) {
        nlohmann::json changed = good;
        changed["signature"].erase(key);
        files.emplace_back(std::string("without ") + key, changed.dump());
    }
    for (const char* key : requiredStatsKeys) {
        nlohmann::json changed = good;
        changed["stats"].erase(key);
        files.emplace_back(std::string("without ") + key, changed.dump());
    }
    // The double 1.8e19 is below the unsigned 64-bit maximum of about 1.845e19, so it must be
    // refused for its type and not its size. The totalBytes case is an integer of the right kind
    // but above 9223372036854775807, the signed 64-bit maximum.
    const std::pair<const char*, std::function<void(nlohmann::json&)>> wrongTypes[] = {
        {"negative checksum", [](auto& j) { j["signature"]["modificationChecksum"] = -1; }},
        {"checksum as double", [](auto& j) { j["signature"]["modificationChecksum"] = 1.8e19; }},
        {"checksum as text",
         [](auto& j) { j["signature"]["modificationChecksum"] = "18364758544493064720"; }},
        {"count as text", [](auto& j) { j["signature"]["assetCount"] = "12"; }},
        {"count beyond 64 bits",
         [](auto& j) { j["stats"]["totalBytes"] = std::numeric_limits<std::uint64_t>::max(); }},
        {"fractional count", [](auto& j) { j["stats"]["photoCount"] = 1.5; }},
        {"date as text", [](auto& j) { j["signature"]["newestCreationDate"] = "2023"; }},
        {"policy as number", [](auto& j) { j["signature"]["policy"] = 2; }},
        {"year as number",
         [](auto& j) {
             // nlohmann::json turns this list into the array [2019,2023], so the container is
             // right and just its elements have the wrong type.
             j["stats"]["years"] = {2019, 2023};
         }},
        {"months as object",
         [](auto& j) {
             // A list made of pairs that start with a string becomes an object, here
             // {"2019-04":1}, and not an array.
             j["stats"]["months"] = {{"2019-04", 1}};
         }},
        {"stats as array", [](auto& j) { j["stats"] = nlohmann::json::array(); }},
    };
    for (const auto& [name, change] : wrongTypes) {
        nlohmann::json changed = good;
        change(changed);
        files.emplace_back(name, changed.dump());
    }
    std::string text = good.dump();
    files.emplace_back("truncated", text.substr(0, text.size() / 2));
    files.emplace_back("empty", "");
    // Well-formed JSON with a valid record inside, but the outermost value is an array and not an
    // object.
    files.emplace_back("array", "[" + text + "]");
    // The length of 11 is given because the bytes contain zeros; without it the string would end
    // after the first eight.
    files.emplace_back("garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
    // Valid JSON that belongs to something else: it has neither of the two top-level keys.
    files.emplace_back("settings file", R"({"resourcePolicy":"both"})");

    for (const auto& [name, contents] : files) {
        test::writeFile(file, contents);
        EXPECT_EQ(cache.load(), std::nullopt) << name;
    }
}

TEST_F(StatsCacheTest, SharedCacheLivesInTheSupportFolder) {
    // The variable is set before this test first asks for the shared cache, because the expected
    // location is derived from it.
    test::ScopedEnvironment xdg("XDG_DATA_HOME", dir.path().string());
    StatsCache& shared = StatsCache::shared();
    // Repeated calls must return the very same object, so its address is compared and not its
    // contents.
    EXPECT_EQ(&shared, &StatsCache::shared());
    EXPECT_EQ(shared.url(), dir / "Harbory" / "library-stats.json");
}

} // namespace
} // namespace harbory
