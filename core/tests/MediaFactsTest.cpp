/*
 * Checks the facts read out of photos and movies: capture time, position, rating, pixel size and
 * duration. Several tests copy a committed file, write tags or a header time into the copy and
 * compare what is read back, mostly with one common instant. The readers are handed the current
 * time, which limits how late a date they believe, so a test can move that limit. Photos can be
 * read by path, from memory or by header alone; the three must agree, except that a photo cut
 * short keeps its size only in the header reading.
 */
#include "core/MediaFacts.h"

#include "core/DateSource.h"
#include "core/MediaDecoders.h"
#include "core/tests/MediaTestSupport.h"
#include "core/tests/TestSupport.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using namespace MediaFactsReader;

// Points at the committed file itself, so a test that writes tags has to copy it first.
fs::path fixture(const std::string& name) {
    return fs::path(HARBORY_TEST_DATA_DIR) / name;
}

// 2023-07-15T14:30:12Z
constexpr double july15Utc = 1689431412;

// Taken once from the real clock: dates in 2023 lie behind it, and the 2099 date used below counts
// as the future.
const Timestamp now = std::chrono::system_clock::now();

// Keeps a missing capture time as an empty optional, so one comparison covers both a wrong instant
// and a date that should or shouldn't be there.
std::optional<double> instantOf(const MediaFacts& facts) {
    return facts.captureTime ? std::optional(facts.captureTime->instant()) : std::nullopt;
}

TEST(MediaFacts, Iso6709LocationsGiveLatitudeAndLongitude) {
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> expected;
    };
    // The third number, an altitude, is skipped, and the closing slash may be absent. No position
    // results from a latitude beyond 90 degrees, a lone number, a number with two points or an
    // empty text.
    const std::vector<Case> cases{
        {"+37.7858-122.4064/", std::pair{37.7858, -122.4064}},
        {"+37.7858-122.4064+012.000/", std::pair{37.7858, -122.4064}},
        {"-33.8568+151.2153", std::pair{-33.8568, 151.2153}},
        {"+91.0000+000.0000/", std::nullopt},
        {"+10.0000/", std::nullopt},
        {"+1.2.3+4/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseIso6709(c.text);
        // An ASSERT, because the expected pair is dereferenced below whenever the parser gave a
        // position.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_NEAR(parsed->latitude, c.expected->first, 1e-9) << c.text;
            EXPECT_NEAR(parsed->longitude, c.expected->second, 1e-9) << c.text;
        }
    }
}

TEST(MediaFacts, JpegExifGivesDateLocationRatingAndSize) {
    test::TempDir dir;
    const fs::path photo = dir / "IMG_1.JPG";
    fs::copy_file(fixture("no-exif.jpg"), photo);
    // 16:30:12 at +02:00 is 14:30:12 UTC, the common instant. Exif stores positions as three
    // fractions without a sign: 33 degrees, 51 minutes and 24.48 seconds make 33.8568, and the
    // reference S turns it negative. Likewise 70 degrees 30 minutes west becomes -70.5.
    test::writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2023:07:15 16:30:12"},
                            {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                            {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                            {"Exif.GPSInfo.GPSLatitude", "33/1 51/1 2448/100"},
                            {"Exif.GPSInfo.GPSLongitudeRef", "W"},
                            {"Exif.GPSInfo.GPSLongitude", "70/1 30/1 0/1"},
                            {"Exif.Image.Rating", "5"}});

    const MediaFacts facts = readImage(photo, now);
    EXPECT_EQ(instantOf(facts), july15Utc);
    EXPECT_EQ(facts.pixelWidth, 40);
    EXPECT_EQ(facts.pixelHeight, 30);
    ASSERT_TRUE(facts.latitude && facts.longitude);
    EXPECT_NEAR(*facts.latitude, -(33 + 51 / 60.0 + 24.48 / 3600), 1e-9);
    EXPECT_NEAR(*facts.longitude, -70.5, 1e-9);
    EXPECT_EQ(facts.rating, 5);
    EXPECT_FALSE(facts.durationSeconds);
}

TEST(MediaFacts, HeifAndRawFixturesGiveTheirDatesAndSizes) {
    // A date without an offset is read in the local zone, so the zone is fixed to get the same
    // instant on every machine.
    test::ScopedTimeZone zone("UTC");
    const MediaFacts heic = readImage(fixture("plain-40x30.heic"), now);
    EXPECT_EQ(instantOf(heic), july15Utc);
    EXPECT_EQ(heic.pixelWidth, 40);
    EXPECT_EQ(heic.pixelHeight, 30);

    const MediaFacts dng = readImage(fixture("bayer-40x30.dng"), now);
    EXPECT_TRUE(dng.captureTime.has_value());
    EXPECT_GT(dng.pixelWidth, 0);

    // Read from Canon's boxes once Exiv2's ISO base media support is on: CMT2's
    // DateTimeOriginal, not the later DateTime of CMT1's IFD0.
    const MediaFacts cr3 = readImage(fixture("canon-exif.cr3"), now);
    EXPECT_EQ(instantOf(cr3), july15Utc);

    const MediaFacts plain = readImage(fixture("no-exif.jpg"), now);
    // Comparing the whole structure shows that a file without tags leaves date, position, rating
    // and duration unset, with no need to name each of them.
    MediaFacts sizeOnly;
    sizeOnly.pixelWidth = 40;
    sizeOnly.pixelHeight = 30;
    EXPECT_EQ(plain, sizeOnly);
}

TEST(MediaFacts, MoviesGiveSizeDurationAndHeaderCreationTime) {
    test::TempDir dir;
    const fs::path movie = dir / "clip.mov";
    fs::copy_file(fixture("h264-faststart.mov"), movie);

    MediaFacts facts = readMovie(movie, now);
    EXPECT_EQ(facts.pixelWidth, 64);
    EXPECT_EQ(facts.pixelHeight, 48);
    ASSERT_TRUE(facts.durationSeconds);
    EXPECT_NEAR(*facts.durationSeconds, 1.0, 0.05);
    EXPECT_FALSE(facts.captureTime) << "the fixture carries no creation time";

    // Given in Unix seconds, the same instant as july15Utc.
    test::setMovieCreationTime(movie, 1689431412);
    facts = readMovie(movie, now);
    EXPECT_EQ(instantOf(facts), july15Utc);

    EXPECT_EQ(readMovie(fixture("hevc-index-at-end.mp4"), now).pixelWidth, 64);
}

TEST(MediaFacts, EmbeddedDatesComeFromTheBestSourceThatHoldsABelievableOne) {
    test::ScopedTimeZone zone("UTC");
    const std::string original = "2023:07:15 14:30:12";
    // Every source gets its own hour, so the instant that comes back tells which one was used. The
    // order of belief is original, digitized, XMP, IPTC and last the plain DateTime of IFD0.
    const double digitized = july15Utc - 3600; // 13:30:12
    const double xmp = july15Utc - 7200;       // 12:30:12
    const double iptc = july15Utc - 10800;     // 11:30:12
    const double ifd0 = july15Utc - 14400;     // 10:30:12
    // One photo with up to three sets of tags. The offset stays empty where the chosen date names
    // no zone, which differs from an offset of 0.
    struct Case {
        const char* label;
        test::ExifTags exif;
        test::MetadataTags xmp;
        test::MetadataTags iptc;
        std::optional<double> expected;
        std::optional<int> offset;
    };
    // Leaves out DateTimeOriginal, the first choice. The cases that need it add it through with().
    const test::ExifTags allOthers{{"Exif.Photo.DateTimeDigitized", "2023:07:15 13:30:12"},
                                   {"Exif.Image.DateTime", "2023:07:15 10:30:12"}};
    const test::MetadataTags xmpDate{{"Xmp.xmp.CreateDate", "2023-07-15T12:30:12"}};
    // IPTC keeps day and time in two tags. The time names its zone, +00:00, so the expected offset
    // is 0 rather than none.
    const test::MetadataTags iptcDate{{"Iptc.Application2.DateCreated", "2023-07-15"},
                                      {"Iptc.Application2.TimeCreated", "11:30:12+00:00"}};
    // Takes the first set by value, so the shared one stays unchanged for the following cases.
    auto with = [](test::ExifTags tags, const test::ExifTags& more) {
        tags.insert(more.begin(), more.end());
        return tags;
    };
    // In the first case 14:30:12 at +02:00 is 12:30:12 UTC, the same second as the XMP date; only
    // the added half second proves that the original was read. A 30 February or a date in 2099
    // doesn't end the search: the next source is asked. If only zero dates exist, there is no
    // capture time.
    const std::vector<Case> cases{
        {"original with fraction and offset",
         with(allOthers, {{"Exif.Photo.DateTimeOriginal", original},
                          {"Exif.Photo.SubSecTimeOriginal", "5"},
                          {"Exif.Photo.OffsetTimeOriginal", "+02:00"}}),
         xmpDate, iptcDate, july15Utc - 7200 + 0.5, 7200},
        {"digitized", allOthers, xmpDate, iptcDate, digitized, std::nullopt},
        {"impossible original: digitized",
         with(allOthers, {{"Exif.Photo.DateTimeOriginal", "2023:02:30 14:30:12"}}), xmpDate,
         iptcDate, digitized, std::nullopt},
        {"original in 2099: digitized",
         with(allOthers, {{"Exif.Photo.DateTimeOriginal", "2099:07:15 14:30:12"}}), xmpDate,
         iptcDate, digitized, std::nullopt},
        {"xmp",
         {{"Exif.Image.DateTime", "2023:07:15 10:30:12"}},
         xmpDate,
         iptcDate,
         xmp,
         std::nullopt},
        {"iptc", {{"Exif.Image.DateTime", "2023:07:15 10:30:12"}}, {}, iptcDate, iptc, 0},
        {"ifd0 last", {{"Exif.Image.DateTime", "2023:07:15 10:30:12"}}, {}, {}, ifd0, std::nullopt},
        {"zero dates everywhere",
         {{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"},
          {"Exif.Image.DateTime", "0000:00:00 00:00:00"}},
         {},
         {},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A new folder and a fresh copy for each case, so tags of the previous one can't leak into
        // this photo.
        test::TempDir dir;
        const fs::path photo = dir / "photo.jpg";
        fs::copy_file(fixture("no-exif.jpg"), photo);
        test::writeExif(photo, c.exif);
        test::writeXmpAndIptc(photo, c.xmp, c.iptc);
        const MediaFacts facts = readImage(photo, now);
        // Exact equality works here because whole and half seconds of this size have an exact
        // double value.
        EXPECT_EQ(instantOf(facts), c.expected) << c.label;
        // Whether a date should be there at all is settled by the comparison above; this only
        // avoids looking into an absent one.
        if (facts.captureTime) {
            EXPECT_EQ(facts.captureTime->utcOffset, c.offset) << c.label;
            EXPECT_EQ(facts.captureTime->source, DateSource::embedded) << c.label;
        }
    }
}

TEST(MediaFacts, MoviesPreferTheZoneCarryingDateAndSkipUnsetOnes) {
    test::TempDir dir;
    const fs::path movie = dir / "clip.mov";
    fs::copy_file(fixture("h264-faststart.mov"), movie);
    // QuickTime counts from the start of 1904, which is 2,082,844,800 seconds before the Unix
    // epoch, so this corresponds to a zero in the header.
    test::setMovieCreationTime(movie, -2082844800); // the QuickTime epoch: never set
    EXPECT_FALSE(readMovie(movie, now).captureTime);
    test::setMovieCreationTime(movie, 1689431412);
    const auto facts = readMovie(movie, now);
    ASSERT_TRUE(facts.captureTime);
    EXPECT_EQ(facts.captureTime->utcOffset, 0) << "QuickTime's own time is UTC";
    // The file is unchanged, but the current time handed in now lies three days before its date,
    // well past the one day allowed.
    EXPECT_FALSE(readMovie(movie, timestampFromSeconds(july15Utc - 3 * 86400)).captureTime)
        << "later than a day after now: not believed";
}

TEST(MediaFacts, ExivReadsIsoBaseMediaFilesSuchAsCanonRaw) {
    // Without it Canon CR3 files give no facts at all.
    EXPECT_TRUE(MediaDecoders::bmffEnabled());
}

TEST(MediaFacts, HeifWithAGenericBrandGivesItsFacts) {
    test::ScopedTimeZone zone("UTC");
    const std::string heic = test::readFile(fixture("plain-40x30.heic"));
    struct Case {
        const char* label;
        std::string bytes;
    };
    // Only the brands differ and the image data stays the same, so the facts must too. A reader
    // that knew just "heic" would lose them for files that announce themselves with a generic
    // brand.
    const std::vector<Case> cases{
        {"heic", heic},
        {"mif1 beside heic", test::withBrands(heic, "mif1")},
        {"mif1 alone", test::withBrands(heic, "mif1", "heic", "mif1")},
        {"msf1", test::withBrands(heic, "msf1", "heic", "msf1")},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path photo = dir / "photo.heic";
        // The name is the same in every case, so the extension gives no hint about the brand.
        test::writeFile(photo, c.bytes);
        const MediaFacts facts = readImage(photo, now);
        EXPECT_EQ(instantOf(facts), july15Utc) << c.label;
        EXPECT_EQ(facts.pixelWidth, 40) << c.label;
        EXPECT_EQ(facts.pixelHeight, 30) << c.label;
    }
}

// The folder listing hands a file's bytes, read once, to the reader: the facts must be those
// the file itself gives.
TEST(MediaFacts, FactsFromBytesInMemoryAreThoseOfTheFile) {
    test::ScopedTimeZone zone("UTC");
    test::TempDir dir;
    const fs::path tagged = dir / "tagged.jpg";
    fs::copy_file(fixture("no-exif.jpg"), tagged);
    test::writeExif(tagged, {{"Exif.Photo.DateTimeOriginal", "2023:07:15 16:30:12"},
                             {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                             {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                             {"Exif.GPSInfo.GPSLatitude", "33/1 51/1 2448/100"},
                             {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                             {"Exif.GPSInfo.GPSLongitude", "70/1 30/1 0/1"},
                             {"Exif.Image.Rating", "5"}});
    const std::string heic = test::readFile(fixture("plain-40x30.heic"));
    test::writeFile(dir / "mif1.heic", test::withBrands(heic, "mif1", "heic", "mif1"));
    // Agreement is also required where there is nothing to read: noise and an empty file have to
    // give the same result on every path.
    test::writeFile(dir / "noise.jpg", std::string(300, 'x'));
    test::writeFile(dir / "empty.jpg", "");
    for (const fs::path& file :
         {tagged, dir / "mif1.heic", dir / "noise.jpg", dir / "empty.jpg", fixture("exif-date.jpg"),
          fixture("exif-date-number.jpg"), fixture("plain-40x30.heic"), fixture("plain-40x30.avif"),
          fixture("grid-120x100.heic"), fixture("bayer-40x30.dng"), fixture("canon-exif.cr3"),
          fixture("gradient.png"), fixture("gradient.tif"), fixture("gradient.webp")}) {
        // The reading by path sets the expectation for the other two. The one from memory gets no
        // file name, so the format has to be recognised from the bytes alone.
        const MediaFacts fromFile = readImage(file, now);
        EXPECT_EQ(readImageInMemory(test::readFile(file), now), fromFile) << file;
        EXPECT_EQ(readImageHeader(file, now), fromFile) << file;
    }
    EXPECT_TRUE(readImage(tagged, now).rating) << "the table compares facts, not empty ones";
}

// Only the header: a photo cut short in its compressed data keeps the size and date its header
// gives, where the whole read finds it incomplete. (Which one is complete is for the check of
// its copy to say.)
TEST(MediaFacts, HeaderFactsOfAPhotoCutShortAreThoseOfItsHeader) {
    test::ScopedTimeZone zone("UTC");
    test::TempDir dir;
    const std::string jpeg = test::readFile(fixture("exif-date.jpg"));
    // The 20 bytes come off the end, so the header with its size and tags remains complete and
    // only the image data is damaged.
    test::writeFile(dir / "cut.jpg", jpeg.substr(0, jpeg.size() - 20));
    const MediaFacts whole = readImage(fixture("exif-date.jpg"), now);
    // If the undamaged photo gave no size, the comparisons below could hold without proving
    // anything.
    ASSERT_GE(whole.pixelWidth, 1);
    EXPECT_EQ(readImageHeader(dir / "cut.jpg", now), whole);
    const MediaFacts cut = readImage(dir / "cut.jpg", now);
    // The whole read reports a size of 0 when the image data is incomplete, yet the date survives
    // because it comes from the tags.
    EXPECT_EQ(cut.pixelWidth, 0);
    EXPECT_EQ(cut.captureTime, whole.captureTime);
}

TEST(MediaFacts, UnreadableFilesGiveNoFacts) {
    test::TempDir dir;
    test::writeFile(dir / "noise.jpg", std::string(300, 'x'));
    // Covers unusable contents, a missing file and a folder in place of a file. The readers answer
    // with empty facts; an exception would fail the test.
    for (const fs::path& file : {dir / "noise.jpg", dir / "missing.jpg", dir.path()}) {
        EXPECT_EQ(readImage(file, now), MediaFacts{}) << file;
        EXPECT_EQ(readMovie(file, now), MediaFacts{}) << file;
    }
    // A still is not a movie, whatever its name says.
    EXPECT_EQ(readMovie(fixture("no-exif.jpg"), now), MediaFacts{});
}

} // namespace
} // namespace harbory
