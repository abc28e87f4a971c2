/*
 * These tests save and load settings as JSON in a temporary folder and compare both the resulting
 * values and the exact file text. Tables of file contents pin down which defects cost a single
 * setting and which make the whole file count as unreadable, with defaults as the result. The last
 * tests change environment variables to check where the file is placed when no path is given.
 */
#include "core/SettingsStore.h"

#include "core/tests/ScopedEnvironment.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Members are initialised in the order they are declared, and each one uses the one before it: the
// folder, then the file path, then the store. Reordering them would read an unbuilt member.
class SettingsStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path file = dir / "settings.json";
    SettingsStore store{file};
};

TEST_F(SettingsStoreTest, MissingFileGivesDefaults) {
    EXPECT_EQ(store.load(), (AppSettings{ResourcePolicy::both, std::nullopt}));
}

// Two kinds of defect are told apart. An unknown policy name resets just the policy and keeps the
// bookmark, while a value of the wrong type, bad Base64 or broken JSON discards the whole file.
TEST_F(SettingsStoreTest, ReadsFilesByTheFormatRules) {
    const std::vector<std::uint8_t> hello{'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const char* name;
        std::string contents;
        AppSettings expected;
    };
    const AppSettings defaults;
    // An empty bookmark string gives a present but empty value, whereas null gives none. The
    // garbage case needs the s suffix because its text starts with a zero byte, at which a plain C
    // string would end.
    const Case cases[] = {
        {"policy only", R"({"resourcePolicy":"edited"})", {ResourcePolicy::edited, std::nullopt}},
        {"both keys",
         R"({"resourcePolicy":"originals","destinationBookmark":"aGVsbG8="})",
         {ResourcePolicy::originals, hello}},
        {"empty bookmark",
         R"({"resourcePolicy":"edited","destinationBookmark":""})",
         {ResourcePolicy::edited, std::vector<std::uint8_t>{}}},
        {"null bookmark",
         R"({"resourcePolicy":"edited","destinationBookmark":null})",
         {ResourcePolicy::edited, std::nullopt}},
        {"pretty printed",
         "{\n  \"resourcePolicy\" : \"originals\"\n}\n",
         {ResourcePolicy::originals, std::nullopt}},
        {"unknown keys ignored",
         R"({"resourcePolicy":"edited","theme":{"dark":true}})",
         {ResourcePolicy::edited, std::nullopt}},
        {"policy missing", R"({"destinationBookmark":"aGVsbG8="})", {ResourcePolicy::both, hello}},
        {"policy in other case", R"({"resourcePolicy":"Edited"})", defaults},
        {"unknown policy keeps bookmark",
         R"({"resourcePolicy":"raw","destinationBookmark":"aGVsbG8="})",
         {ResourcePolicy::both, hello}},
        {"empty object", "{}", defaults},
        // Unreadable files: the defaults, even where the file named another policy.
        {"bookmark is a number", R"({"resourcePolicy":"edited","destinationBookmark":42})",
         defaults},
        {"bookmark is not Base64", R"({"resourcePolicy":"edited","destinationBookmark":"a*b="})",
         defaults},
        {"bookmark without padding",
         R"({"resourcePolicy":"edited","destinationBookmark":"aGVsbG8"})", defaults},
        {"policy is a number", R"({"resourcePolicy":1})", defaults},
        {"policy is an array", R"({"resourcePolicy":["edited"]})", defaults},
        {"array at top level", R"([{"resourcePolicy":"edited"}])", defaults},
        {"string at top level", R"("edited")", defaults},
        {"truncated", R"({"resourcePolicy":"edited")", defaults},
        {"trailing garbage", R"({"resourcePolicy":"edited"} x)", defaults},
        {"empty file", "", defaults},
        {"garbage bytes", "\x00\xff\xfe{\"resourcePolicy\""s, defaults},
        {"invalid UTF-8 in a string", "{\"resourcePolicy\":\"edited\xff\"}", defaults},
    };
    // One store reads every file in turn, so load has to go back to the disk each time and may not
    // keep an earlier result.
    for (const auto& c : cases) {
        test::writeFile(file, c.contents);
        EXPECT_EQ(store.load(), c.expected) << c.name;
    }
}

// The text is compared exactly: no spaces, and the keys in alphabetical order whatever the order
// of the struct's fields.
TEST_F(SettingsStoreTest, WritesACompactObjectWithoutAnAbsentBookmark) {
    store.save({ResourcePolicy::edited, std::nullopt});
    EXPECT_EQ(test::readFile(file), R"({"resourcePolicy":"edited"})");

    store.save({ResourcePolicy::originals, std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}});
    EXPECT_EQ(test::readFile(file),
              R"({"destinationBookmark":"aGVsbG8=","resourcePolicy":"originals"})");

    // Clearing the bookmark removes the key rather than writing null.
    store.save({ResourcePolicy::both, std::nullopt});
    EXPECT_EQ(test::readFile(file), R"({"resourcePolicy":"both"})");
}

TEST_F(SettingsStoreTest, EverySettingRoundTrips) {
    // Counts down from 255 to 0, so each byte value occurs once. As 256 is one more than a
    // multiple of three, the Base64 text also ends in padding.
    std::vector<std::uint8_t> bookmark;
    for (int value = 0; value < 256; ++value) {
        bookmark.push_back(static_cast<std::uint8_t>(255 - value));
    }
    for (ResourcePolicy policy : allResourcePolicies) {
        for (const auto& mark : {std::optional<std::vector<std::uint8_t>>{},
                                 std::optional<std::vector<std::uint8_t>>{bookmark}}) {
            AppSettings settings{policy, mark};
            store.save(settings);
            // A second store does the reading, so the values must have come from the file and not
            // from memory.
            EXPECT_EQ(SettingsStore(file).load(), settings) << rawValue(policy);
        }
    }
}

// The library bookmark obeys the same rules as the destination one, and a defect in either costs
// the whole file: with a bad library value, even the valid "hello" destination is dropped.
TEST_F(SettingsStoreTest, LibraryBookmarkFollowsTheBookmarkRules) {
    const std::vector<std::uint8_t> hello{'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t> hi{'h', 'i'};
    struct Case {
        const char* name;
        std::string contents;
        AppSettings expected;
    };
    const Case cases[] = {
        {"library only", R"({"libraryBookmark":"aGk="})", {ResourcePolicy::both, std::nullopt, hi}},
        {"all three keys",
         R"({"destinationBookmark":"aGVsbG8=","libraryBookmark":"aGk=","resourcePolicy":"edited"})",
         {ResourcePolicy::edited, hello, hi}},
        {"null library",
         R"({"resourcePolicy":"edited","libraryBookmark":null})",
         {ResourcePolicy::edited, std::nullopt, std::nullopt}},
        {"library is a number", R"({"resourcePolicy":"edited","libraryBookmark":7})", {}},
        {"library is not Base64",
         R"({"destinationBookmark":"aGVsbG8=","libraryBookmark":"a*b="})",
         {}},
    };
    for (const auto& c : cases) {
        test::writeFile(file, c.contents);
        EXPECT_EQ(store.load(), c.expected) << c.name;
    }

    store.save({ResourcePolicy::originals, hello, hi});
    EXPECT_EQ(test::readFile(file), R"({"destinationBookmark":"aGVsbG8=","libraryBookmark":"aGk=",)"
                                    R"("resourcePolicy":"originals"})");
    EXPECT_EQ(SettingsStore(file).load(), (AppSettings{ResourcePolicy::originals, hello, hi}));
}

// Loading keeps just the known settings and saving writes the file anew from them. A load followed
// by a save therefore removes any key this code does not know.
TEST_F(SettingsStoreTest, UnknownKeysAreNotWrittenBack) {
    test::writeFile(file, R"({"resourcePolicy":"edited","extra":[1,2,3]})");
    store.save(store.load());
    EXPECT_EQ(test::readFile(file), R"({"resourcePolicy":"edited"})");
}

// Saving does not report a failure to the caller, and it does not create the missing folder
// either. A later load then simply finds no file and gives the defaults.
TEST_F(SettingsStoreTest, FailedSaveIsIgnoredAndKeepsNothingBehind) {
    SettingsStore nowhere(dir / "missing-folder" / "settings.json");
    EXPECT_NO_THROW(nowhere.save({ResourcePolicy::edited, std::nullopt}));
    EXPECT_EQ(nowhere.load(), AppSettings{});
    EXPECT_FALSE(fs::exists(dir / "missing-folder"));
}

TEST(SettingsStoreLocation, DefaultsToTheSupportFolder) {
    test::TempDir dir;
    // The variable must be set before any default location is worked out. It is declared after the
    // folder, so it is restored before the folder object is destroyed.
    test::ScopedEnvironment xdg("XDG_DATA_HOME", dir.path().string());
    EXPECT_EQ(SettingsStore::defaultURL(), dir / "Harbory" / "settings.json");
    SettingsStore store;
    EXPECT_EQ(store.url(), dir / "Harbory" / "settings.json");

    // The shared store is built once, with the same location.
    SettingsStore& shared = SettingsStore::shared();
    EXPECT_EQ(&shared, &SettingsStore::shared());
    EXPECT_EQ(shared.url(), dir / "Harbory" / "settings.json");
}

TEST(SettingsStoreLocation, FallsBackToTheTemporaryFolder) {
    test::TempDir dir;
    // A plain file where the data folder should be makes creating a subfolder fail, even for root,
    // whom permission bits would not stop.
    test::writeFile(dir / "not-a-folder", "");
    test::ScopedEnvironment xdg("XDG_DATA_HOME", (dir / "not-a-folder").string());
    // Pointing the temporary folder at the test's own folder keeps the fallback file out of the
    // system's one.
    test::ScopedEnvironment tmp("TMPDIR", dir.path().string());
    SettingsStore store;
    EXPECT_EQ(store.url(), dir / "harbory-settings.json");
    // Saving and loading again shows that the fallback location is usable and not just a
    // well-formed path.
    store.save({ResourcePolicy::originals, std::nullopt});
    EXPECT_EQ(store.load().resourcePolicy, ResourcePolicy::originals);
}

} // namespace
} // namespace harbory
