#include "core/MediaFacts.h"

#include "core/tests/MediaTestSupport.h"
#include "core/tests/TestSupport.h"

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

fs::path fixture(const std::string& name) {
    return fs::path(HARBORY_TEST_DATA_DIR) / name;
}

// 2023-07-15T14:30:12Z
constexpr double july15Utc = 1689431412;

TEST(MediaFacts, ExifDatesUseTheirOffsetElseLocalTime) {
    test::ScopedTimeZone zone("Europe/Berlin"); // +02:00 in July, +01:00 in January
    struct Case {
        const char* dateTime;
        const char* offset;
        std::optional<double> expected;
    };
    const std::vector<Case> cases{
        {"2023:07:15 14:30:12", "+00:00", july15Utc},
        {"2023:07:15 14:30:12", "+02:00", july15Utc - 7200},
        {"2023:07:15 14:30:12", "-0530", july15Utc + 5.5 * 3600},
        {"2023:07:15 14:30:12", " -05:30 ", july15Utc + 5.5 * 3600},
        {"2023:07:15 14:30:12", "", july15Utc - 7200},        // local summer time
        {"2023:01:15 14:30:12", "", 1673793012.0 - 3600},     // local winter time
        {"2023:07:15 14:30:12", "garbage", july15Utc - 7200}, // unusable offset: local
        {"2023:07:15 14:30:12\0", "", july15Utc - 7200},
        {"0000:00:00 00:00:00", "", std::nullopt},
        {"    :  :     :  :  ", "", std::nullopt},
        {"2023:13:15 14:30:12", "", std::nullopt},
        {"2023-07-15 14:30:12", "", std::nullopt},
        {"2023:07:15", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseExifDate(c.dateTime, c.offset), c.expected)
            << c.dateTime << " / " << c.offset;
    }
}

TEST(MediaFacts, ContainerInstantsAreUtcUnlessZonedAndEpochsMeanNoDate) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const std::vector<Case> cases{
        {"2023-07-15T14:30:12.000000Z", july15Utc},
        {"2023-07-15T14:30:12Z", july15Utc},
        {"2023-07-15 14:30:12", july15Utc},
        {"2023-07-15T14:30:12.5Z", july15Utc + 0.5},
        {"2023-07-15T16:30:12+0200", july15Utc},
        {"2023-07-15T16:30:12+02:00", july15Utc},
        {"2023-07-15T09:00:12-05:30", july15Utc},
        {"1904-01-01T00:00:00.000000Z", std::nullopt},
        {"1970-01-01T00:00:00.000000Z", std::nullopt},
        {"2023-07-15T14:30:12 nonsense", std::nullopt},
        {"2023-07-15", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIso8601(c.text), c.expected) << c.text;
    }
}

TEST(MediaFacts, Iso6709LocationsGiveLatitudeAndLongitude) {
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> expected;
    };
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
    test::writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2023:07:15 16:30:12"},
                            {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                            {"Exif.GPSInfo.GPSLatitudeRef", "S"},
                            {"Exif.GPSInfo.GPSLatitude", "33/1 51/1 2448/100"},
                            {"Exif.GPSInfo.GPSLongitudeRef", "W"},
                            {"Exif.GPSInfo.GPSLongitude", "70/1 30/1 0/1"},
                            {"Exif.Image.Rating", "5"}});

    const MediaFacts facts = readImage(photo);
    EXPECT_EQ(facts.creationDate, july15Utc);
    EXPECT_EQ(facts.pixelWidth, 40);
    EXPECT_EQ(facts.pixelHeight, 30);
    ASSERT_TRUE(facts.latitude && facts.longitude);
    EXPECT_NEAR(*facts.latitude, -(33 + 51 / 60.0 + 24.48 / 3600), 1e-9);
    EXPECT_NEAR(*facts.longitude, -70.5, 1e-9);
    EXPECT_EQ(facts.rating, 5);
    EXPECT_FALSE(facts.durationSeconds);
}

TEST(MediaFacts, HeifAndRawFixturesGiveTheirDatesAndSizes) {
    test::ScopedTimeZone zone("UTC");
    const MediaFacts heic = readImage(fixture("plain-40x30.heic"));
    EXPECT_EQ(heic.creationDate, july15Utc);
    EXPECT_EQ(heic.pixelWidth, 40);
    EXPECT_EQ(heic.pixelHeight, 30);

    const MediaFacts dng = readImage(fixture("bayer-40x30.dng"));
    EXPECT_TRUE(dng.creationDate.has_value());
    EXPECT_GT(dng.pixelWidth, 0);

    const MediaFacts plain = readImage(fixture("no-exif.jpg"));
    MediaFacts sizeOnly;
    sizeOnly.pixelWidth = 40;
    sizeOnly.pixelHeight = 30;
    EXPECT_EQ(plain, sizeOnly);
}

TEST(MediaFacts, MoviesGiveSizeDurationAndHeaderCreationTime) {
    test::TempDir dir;
    const fs::path movie = dir / "clip.mov";
    fs::copy_file(fixture("h264-faststart.mov"), movie);

    MediaFacts facts = readMovie(movie);
    EXPECT_EQ(facts.pixelWidth, 64);
    EXPECT_EQ(facts.pixelHeight, 48);
    ASSERT_TRUE(facts.durationSeconds);
    EXPECT_NEAR(*facts.durationSeconds, 1.0, 0.05);
    EXPECT_FALSE(facts.creationDate) << "the fixture carries no creation time";

    test::setMovieCreationTime(movie, 1689431412);
    facts = readMovie(movie);
    EXPECT_EQ(facts.creationDate, july15Utc);

    EXPECT_EQ(readMovie(fixture("hevc-index-at-end.mp4")).pixelWidth, 64);
}

TEST(MediaFacts, UnreadableFilesGiveNoFacts) {
    test::TempDir dir;
    test::writeFile(dir / "noise.jpg", std::string(300, 'x'));
    for (const fs::path& file : {dir / "noise.jpg", dir / "missing.jpg", dir.path()}) {
        EXPECT_EQ(readImage(file), MediaFacts{}) << file;
        EXPECT_EQ(readMovie(file), MediaFacts{}) << file;
    }
    // A still is not a movie, whatever its name says.
    EXPECT_EQ(readMovie(fixture("no-exif.jpg")), MediaFacts{});
}

} // namespace
} // namespace harbory
