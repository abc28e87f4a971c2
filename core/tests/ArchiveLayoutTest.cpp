/*
 * Pins down how the archive layout turns an instant and an original name into folders, file names
 * and relative paths. Most tests run a table of cases through one function and add the failing
 * case's input or name to the message. Folder and file name texts depend on the local time zone,
 * so the tests that check them set a zone before the first call. The expected texts are written
 * out in full, because a change in any of them would change where files are placed.
 */
#include "core/ArchiveLayout.h"

#include "core/tests/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace harbory {
namespace {

using namespace ArchiveLayout;

// POSIX zone rules, so the tests need no time-zone database.
constexpr const char* utc = "UTC0";
// POSIX writes the offset as what is added to local time to reach UTC, so the sign is reversed:
// -12 means twelve hours ahead. The angle brackets allow a sign and digits in the zone's name.
constexpr const char* utcPlus12 = "<+12>-12";
constexpr const char* utcMinus12 = "<-12>+12";
// One hour ahead of UTC, and two in summer, from the last Sunday of March (at 02:00, the default)
// to the last Sunday of October at 03:00.
constexpr const char* centralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

constexpr double july15At143012Utc = 1689431412.0; // 2023-07-15T14:30:12Z

Timestamp at(double seconds) {
    return timestampFromSeconds(seconds);
}

TEST(ArchiveLayoutDate, UndatedFallbackIsNoonOfTheFirstDayUtc) {
    // 12 × 3600 = 43200. The tables below use this number wherever the fallback is expected.
    EXPECT_EQ(secondsSince1970(undatedFallback), 43200.0);
}

TEST(ArchiveLayoutDate, ArchivalDateKeepsOnlyDatesFrom1970ToOneDayAhead) {
    const double now = july15At143012Utc;
    struct Case {
        const char* name;
        std::optional<double> creation;
        double expected;
    };
    // Comparisons with NaN are false, so a check that only looks for "too early" or "too late"
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Both limits belong to the accepted range: 0 and now + 86400 come back unchanged, while
    // -0.001 and now + 86401 give the fallback.
    const std::vector<Case> cases = {
        {"no creation date", std::nullopt, 43200.0},
        {"exactly the epoch", 0.0, 0.0},
        {"one second before the epoch", -1.0, 43200.0},
        {"a fraction before the epoch", -0.001, 43200.0},
        {"long before the epoch", -2208988800.0, 43200.0},
        {"an ordinary past date", 1000000000.5, 1000000000.5},
        {"now", now, now},
        {"now plus one day", now + 86400.0, now + 86400.0},
        {"now plus one day and a second", now + 86401.0, 43200.0},
        {"not a number", nan, 43200.0},
        {"infinitely late", infinity, 43200.0},
    };
    for (const Case& c : cases) {
        // Stays empty for the first case, which stands for an asset without a creation date.
        std::optional<Timestamp> creation;
        if (c.creation) {
            creation = at(*c.creation);
        }
        // Exact comparison is intended: an accepted date passes through untouched, so 1000000000.5
        // must keep its half second.
        EXPECT_EQ(secondsSince1970(archivalDate(creation, at(now))), c.expected) << c.name;
    }
}

// The upper limit, now plus one day, is then NaN as well. The creation date 1000.0 would be
// accepted with an ordinary clock, so the fallback here comes from `now` alone.
TEST(ArchiveLayoutDate, ArchivalDateWithNowNotANumberFallsBack) {
    const Timestamp now = at(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(archivalDate(at(1000.0), now), undatedFallback);
}

TEST(ArchiveLayoutDate, TextsFollowTheLocalZone) {
    struct Case {
        const char* zone;
        double seconds;
        const char* year;
        const char* yearMonth;
        const char* folder;
        const char* fileName;
    };
    // In the second row 7200 seconds are taken off, giving 12:30:12 UTC, and summer time adds them
    // back to 14:30:12. 1704065400 is 23:30 UTC on 31 December 2023, which is 00:30 on 1 January
    // one hour further east. -0.5 must round down to -1, the last second of 1969; cutting off the
    // fraction would give 1970.
    const std::vector<Case> cases = {
        {utc, july15At143012Utc, "2023", "2023-07", "2023/2023-07/2023-07-15",
         "20230715_143012_IMG_1234.HEIC"},
        // Summer time: two hours ahead of UTC.
        {centralEurope, july15At143012Utc - 7200.0, "2023", "2023-07", "2023/2023-07/2023-07-15",
         "20230715_143012_IMG_1234.HEIC"},
        // Local midnight crosses into the next year.
        {centralEurope, 1704065400.0, "2024", "2024-01", "2024/2024-01/2024-01-01",
         "20240101_003000_IMG_1234.HEIC"},
        {utc, 1709251199.0, "2024", "2024-02", "2024/2024-02/2024-02-29",
         "20240229_235959_IMG_1234.HEIC"},
        // The undated fallback stays on the first of January from UTC-12 to UTC+11 only.
        {utc, 43200.0, "1970", "1970-01", "1970/1970-01/1970-01-01",
         "19700101_120000_IMG_1234.HEIC"},
        {utcMinus12, 43200.0, "1970", "1970-01", "1970/1970-01/1970-01-01",
         "19700101_000000_IMG_1234.HEIC"},
        {utcPlus12, 43200.0, "1970", "1970-01", "1970/1970-01/1970-01-02",
         "19700102_000000_IMG_1234.HEIC"},
        // Fractions go to the earlier second, before 1970 as well as after.
        {utc, july15At143012Utc + 0.999, "2023", "2023-07", "2023/2023-07/2023-07-15",
         "20230715_143012_IMG_1234.HEIC"},
        {utc, -0.5, "1969", "1969-12", "1969/1969-12/1969-12-31", "19691231_235959_IMG_1234.HEIC"},
        // Years below 1000 keep four digits.
        {utc, -59011459200.0, "0100", "0100-01", "0100/0100-01/0100-01-01",
         "01000101_000000_IMG_1234.HEIC"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, and has to exist before the four calls below format the
        // date.
        test::ScopedTimeZone zone(c.zone);
        const Timestamp date = at(c.seconds);
        // The four checks share this text, so a failure in any of them names the zone and the
        // instant.
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        EXPECT_EQ(year(date), c.year);
        EXPECT_EQ(yearMonth(date), c.yearMonth);
        EXPECT_EQ(relativeFolder(date), c.folder);
        EXPECT_EQ(fileName(date, "IMG_1234.HEIC"), c.fileName);
    }
}

TEST(ArchiveLayoutDate, UnrepresentableInstantsStillFormatAsFourDigitYears) {
    // An offset far from UTC shows that the local shift does not push the extreme dates out of the
    // years 0001 to 9999.
    test::ScopedTimeZone zone(utcPlus12);
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        const char* folder;
    };
    // Infinity and 1e300 share one result, and so do their negatives, so out-of-range input ends
    // at a fixed date on each side. NaN is treated as undated: noon UTC on 1 January plus twelve
    // hours is midnight on 2 January.
    const std::vector<Case> cases = {
        {infinity, "9999/9999-12/9999-12-30"},
        {1e300, "9999/9999-12/9999-12-30"},
        {-infinity, "0001/0001-01/0001-01-03"},
        {-1e300, "0001/0001-01/0001-01-03"},
        {std::numeric_limits<double>::quiet_NaN(), "1970/1970-01/1970-01-02"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relativeFolder(at(c.seconds)), c.folder) << c.seconds;
        // The pattern is only measured, not formatted: 8 + 1 + 6 + 1 + 1 = 17 characters. A
        // five-digit year or a minus sign would make the name longer.
        EXPECT_EQ(fileName(at(c.seconds), "x").size(), std::string("yyyyMMdd_HHmmss_x").size());
    }
}

TEST(ArchiveLayoutName, FileNameSanitizesTheOriginalNameOnly) {
    test::ScopedTimeZone zone(utc);
    const Timestamp date = at(july15At143012Utc);
    struct Case {
        const char* original;
        const char* expected;
    };
    // The empty name becomes "_", which follows the stamp's own "_" and gives two. In
    // "../../etc/passwd" each of the three slashes is replaced, so the name cannot climb out of
    // its folder.
    const std::vector<Case> cases = {
        {"", "20230715_143012__"},
        {"img_1234.heic", "20230715_143012_img_1234.heic"},
        {"a/b:c?.jpg", "20230715_143012_a_b_c_.jpg"},
        {"../../etc/passwd", "20230715_143012_.._.._etc_passwd"},
        // Dots alone are kept, but the stamp keeps them from forming "." or "..".
        {"..", "20230715_143012_.."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileName(date, c.original), c.expected) << c.original;
    }
}

TEST(ArchiveLayoutName, LongNamesAreShortenedSoThatEveryDerivedNameFitsAFilesystem) {
    test::ScopedTimeZone zone(utc);
    const Timestamp date = at(july15At143012Utc);
    // A character of several bytes makes a cut by byte count able to land inside it.
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    std::string manyEuros;
    for (int i = 0; i < 100; ++i) {
        manyEuros += euro;
    }
    // Covers a long stem with a short extension, a long name with no extension, a long multi-byte
    // stem, a long "extension" after a short stem, and a short name that needs no cut.
    const std::vector<std::string> originals{std::string(250, 'x') + ".JPG", std::string(300, 'y'),
                                             manyEuros + ".HEIC", "IMG." + std::string(200, 'e'),
                                             "IMG_1.JPG"};
    for (const std::string& original : originals) {
        const std::string name = fileName(date, original);
        // Builds the name in the order the suffixes stack up: the token adds 9 bytes ("_" and
        // eight digits) and "_edited" another 7. fileName must leave room for them in advance; a
        // name of exactly 255 bytes would fit by itself but not once extended.
        const std::string longest = editedFileName(disambiguated(name, stableToken("asset")),
                                                   "IMG_E1." + std::string(40, 'z'));
        EXPECT_LE(longest.size(), 255u) << original;
        // The video's name takes the other route, from the disambiguated name straight to a long
        // extension.
        EXPECT_LE(pairedVideoFileName(disambiguated(name, "01234567"), "x." + std::string(40, 'm'))
                      .size(),
                  255u);
        // Shortening takes bytes from the original name, never from the stamp.
        EXPECT_TRUE(name.starts_with("20230715_143012_")) << name;
        // Never a broken UTF-8 sequence at the cut.
        const auto lastLead = name.find_last_of("\xE2");
        // Finds the last lead byte of a euro sign and requires all three bytes from there. A cut
        // after one or two of them would make the comparison fail.
        if (original.starts_with(euro) && lastLead != std::string::npos) {
            EXPECT_EQ(name.compare(lastLead, 3, euro), 0) << name;
        }
    }
    EXPECT_EQ(fileName(date, "IMG_1.JPG"), "20230715_143012_IMG_1.JPG");
    // The cut falls before the extension, so the file type stays recognizable.
    EXPECT_TRUE(fileName(date, std::string(250, 'x') + ".JPG").ends_with("xx.JPG"));
}

TEST(ArchiveLayoutName, DestinationIsRootFolderAndNameWithoutTouchingTheDisk) {
    test::ScopedTimeZone zone(utc);
    test::TempDir root;
    const Timestamp date = at(july15At143012Utc);
    const std::filesystem::path expected =
        root.path() / "2023" / "2023-07" / "2023-07-15" / "20230715_143012_IMG_1234.HEIC";

    EXPECT_EQ(destinationURL(root.path(), date, "IMG_1234.HEIC"), expected);
    // A root with a trailing slash must give the same path, without a doubled separator.
    EXPECT_EQ(destinationURL(root.path().string() + "/", date, "IMG_1234.HEIC"), expected);
    // A slash in the original name is replaced before the parts are joined, so it adds no extra
    // folder level.
    EXPECT_EQ(destinationURL(root.path(), date, "a/b.jpg").filename(), "20230715_143012_a_b.jpg");
    // The call computes a path and creates nothing; making the folders is left to the code that
    // writes the file.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "2023"));
}

TEST(ArchiveLayoutName, SanitizedComponentJudgesWholeGraphemeClusters) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because one case holds a NUL in the middle, where a C
        // string would end.
        std::string input;
        std::string expected;
    };
    // The unit of replacement is what a reader sees as one character. A line break of two bytes,
    // or a slash with an accent on it, gives a single "_", and the accent disappears with the
    // slash. Allowed characters made of several code points, such as the family emoji, pass
    // through unchanged.
    const std::vector<Case> cases = {
        {"mixed forbidden characters", "a/b:c?.jpg", "a_b_c_.jpg"},
        {"empty", "", "_"},
        {"all nine forbidden characters", "/\\:?*|\"<>", "_________"},
        {"tab", "\t", "_"},
        {"line feed inside", "a\nb", "a_b"},
        {"embedded NUL", std::string("a\0b", 3), "a_b"},
        {"carriage return and line feed are one character", "a\r\nb", "a_b"},
        {"unit separator", "\x1f", "_"},
        {"delete is kept", "a\x7f", "a\x7f"},
        {"runs are not collapsed, nothing is trimmed", " ::x:: ", " __x__ "},
        {"spaces, dots and letters are kept", " Été 2023 . .jpg", " Été 2023 . .jpg"},
        {"non-Latin script", "日本の夏.HEIC", "日本の夏.HEIC"},
        {"combining accent after a letter", "e\u0301.jpg", "e\u0301.jpg"},
        {"emoji sequence", "👨‍👩‍👧.png", "👨‍👩‍👧.png"},
        {"only dots", "..", ".."},
        // A forbidden character that starts a longer cluster is replaced with its marks.
        {"slash with combining accent", "a/\u0301b", "a_b"},
        {"colon with two marks", ":\u0308\u0301", "_"},
        {"backslash with variation selector", "\\\ufe0f", "_"},
        // A prepended concatenation mark joins the next character into its cluster.
        {"slash after a prepended mark", "a\u0600/b", "a_b"},
        // Ill-formed UTF-8 comes back as U+FFFD, never as raw bytes.
        {"invalid byte", "a\xff.jpg", "a\uFFFD.jpg"},
        {"truncated sequence", "a\xe6\x97", "a\uFFFD"},
    };
    for (const Case& c : cases) {
        const std::string result = sanitizedComponent(c.input);
        EXPECT_EQ(result, c.expected) << c.name;
        // Checked apart from the expected text: whatever the input, the result must remain one
        // path component.
        EXPECT_EQ(result.find('/'), std::string::npos) << c.name;
    }
}

TEST(ArchiveLayoutName, StableTokenIsLow32BitsOfFnv1a64) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // Empty text gives the lower half of the hash's starting value, cbf29ce484222325. The token
    // for "abc" starts with 0, which shows that leading zeros are kept and the width stays at
    // eight digits.
    const std::vector<Case> cases = {
        {"", "84222325"},
        {"abc", "0541574b"},
        // Published FNV-1a 64-bit test vectors: af63dc4c8601ec8c and 85944171f73967e8.
        {"a", "8601ec8c"},
        {"foobar", "f73967e8"},
        // Bytes above 0x7f must not be sign-extended.
        {"\u00e9", "b7181e01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stableToken(c.text), c.expected) << c.text;
    }
    // A literal and a std::string with the same content must give the same token, since it ends up
    // in file names and has to be repeatable.
    EXPECT_EQ(stableToken("ABCD-1234/L0/001"), stableToken(std::string("ABCD-1234/L0/001")));
}

TEST(ArchiveLayoutName, DisambiguatedPutsTheTokenBeforeTheExtension) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Only the last dot starts an extension, and a dot at the start of a name does not. A trailing
    // dot has nothing after it and is dropped.
    const std::vector<Case> cases = {
        {"20230715_143012_IMG_1234.HEIC", "20230715_143012_IMG_1234_0541574b.HEIC"},
        {"20230715_143012_noext", "20230715_143012_noext_0541574b"},
        {".hidden", ".hidden_0541574b"},
        {"archive.tar.gz", "archive.tar_0541574b.gz"},
        {"trailing.", "trailing_0541574b"},
        {"", "_0541574b"},
        // Only the last component's dot counts.
        {"dir.d/name", "dir.d/name_0541574b"},
        {"dir/.profile", "dir/.profile_0541574b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disambiguated(c.name, "0541574b"), c.expected) << c.name;
    }
}

TEST(ArchiveLayoutName, EditedFileNameTakesTheEditedResourcesExtension) {
    struct Case {
        const char* original;
        const char* edited;
        const char* expected;
    };
    // The stem, including a token already in it, comes from the first name and the extension only
    // from the edited one. If the edited name has none, the result has none: keeping ".HEIC" would
    // claim a format the edited file may not have. The extension is sanitized as well, so "j:g"
    // becomes "j_g".
    const std::vector<Case> cases = {
        {"20230715_143012_IMG_1234.HEIC", "FullSizeRender.jpeg",
         "20230715_143012_IMG_1234_edited.jpeg"},
        {"20230715_143012_IMG_1234.HEIC", "render.mov", "20230715_143012_IMG_1234_edited.mov"},
        {"20230715_143012_IMG_1234.HEIC", "FullSizeRender", "20230715_143012_IMG_1234_edited"},
        {"20230715_143012_IMG_1234.HEIC", ".hidden", "20230715_143012_IMG_1234_edited"},
        {"20230715_143012_IMG_1234.HEIC", "odd.j:g", "20230715_143012_IMG_1234_edited.j_g"},
        {"20230715_143012_IMG_1234_0541574b.HEIC", "FullSizeRender.jpeg",
         "20230715_143012_IMG_1234_0541574b_edited.jpeg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editedFileName(c.original, c.edited), c.expected) << c.edited;
    }
}

TEST(ArchiveLayoutName, PairedVideoFileNameReplacesThePhotosExtension) {
    struct Case {
        const char* photo;
        const char* video;
        const char* expected;
    };
    // Unlike an edited file, a video without an extension gets ".mov". A given extension keeps its
    // letter case, as in ".MOV". The photo's "_edited" or token stays in the stem, so the video
    // sorts next to the photo it belongs to.
    const std::vector<Case> cases = {
        {"20230715_143012_IMG_1234.HEIC", "IMG_1234.MOV", "20230715_143012_IMG_1234.MOV"},
        {"20230715_143012_IMG_1234.HEIC", "IMG_1234", "20230715_143012_IMG_1234.mov"},
        {"20230715_143012_IMG_1234.JPG", "clip.mp4", "20230715_143012_IMG_1234.mp4"},
        {"20230715_143012_IMG_1234.HEIC", "clip.m\"v", "20230715_143012_IMG_1234.m_v"},
        {"20230715_143012_IMG_1234_0541574b.HEIC", "IMG_1234.MOV",
         "20230715_143012_IMG_1234_0541574b.MOV"},
        {"20230715_143012_IMG_1234_edited.jpeg", "FullSizeRender.mov",
         "20230715_143012_IMG_1234_edited.mov"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pairedVideoFileName(c.photo, c.video), c.expected) << c.video;
    }
}

TEST(ArchiveLayoutPath, RelativePathStripsTheRootWithOrWithoutTrailingSlash) {
    struct Case {
        const char* path;
        const char* root;
        const char* expected;
    };
    // The root has to match whole components: "/media/disk/Archive2" begins with the same letters
    // as the root but lies outside it. The root itself also gives its last component, and a
    // trailing slash on the path is ignored. For "/" no component is left, so the result is empty.
    const std::vector<Case> cases = {
        {"/media/disk/Archive/2023/2023-07/2023-07-15/a.jpg", "/media/disk/Archive",
         "2023/2023-07/2023-07-15/a.jpg"},
        {"/media/disk/Archive/2023/2023-07/2023-07-15/a.jpg", "/media/disk/Archive/",
         "2023/2023-07/2023-07-15/a.jpg"},
        {"/media/disk/Archive/a.jpg", "/", "media/disk/Archive/a.jpg"},
        // Outside the root only the last component remains, never an absolute path.
        {"/home/me/Pictures/a.jpg", "/media/disk/Archive", "a.jpg"},
        {"/media/disk/Archive2/a.jpg", "/media/disk/Archive", "a.jpg"},
        {"/media/disk/Archive", "/media/disk/Archive", "Archive"},
        {"/home/me/folder/", "/media/disk/Archive", "folder"},
        {"/", "/media/disk/Archive", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relativePath(c.path, c.root), c.expected) << c.path << " under " << c.root;
    }
}

// Ties the two functions together: what destinationURL adds below the root is exactly what
// relativePath gives back, with no trace of the temporary folder's location.
TEST(ArchiveLayoutPath, RelativePathOfADestinationIsItsFolderAndName) {
    test::ScopedTimeZone zone(utc);
    test::TempDir root;
    const std::filesystem::path destination =
        destinationURL(root.path(), at(july15At143012Utc), "IMG_1234.HEIC");
    EXPECT_EQ(relativePath(destination, root.path()),
              "2023/2023-07/2023-07-15/20230715_143012_IMG_1234.HEIC");
}

} // namespace
} // namespace harbory
