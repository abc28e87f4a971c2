#include "core/MediaFacts.h"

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

fs::path fixture(const std::string& name) {
    return fs::path(HARBORY_TEST_DATA_DIR) / name;
}

// 2023-07-15T14:30:12Z
constexpr double july15Utc = 1689431412;

const Timestamp now = std::chrono::system_clock::now();

std::optional<double> instantOf(const MediaFacts& facts) {
    return facts.captureTime ? std::optional(facts.captureTime->instant()) : std::nullopt;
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
    test::ScopedTimeZone zone("UTC");
    const MediaFacts heic = readImage(fixture("plain-40x30.heic"), now);
    EXPECT_EQ(instantOf(heic), july15Utc);
    EXPECT_EQ(heic.pixelWidth, 40);
    EXPECT_EQ(heic.pixelHeight, 30);

    const MediaFacts dng = readImage(fixture("bayer-40x30.dng"), now);
    EXPECT_TRUE(dng.captureTime.has_value());
    EXPECT_GT(dng.pixelWidth, 0);

    const MediaFacts plain = readImage(fixture("no-exif.jpg"), now);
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

    test::setMovieCreationTime(movie, 1689431412);
    facts = readMovie(movie, now);
    EXPECT_EQ(instantOf(facts), july15Utc);

    EXPECT_EQ(readMovie(fixture("hevc-index-at-end.mp4"), now).pixelWidth, 64);
}

TEST(MediaFacts, UnreadableFilesGiveNoFacts) {
    test::TempDir dir;
    test::writeFile(dir / "noise.jpg", std::string(300, 'x'));
    for (const fs::path& file : {dir / "noise.jpg", dir / "missing.jpg", dir.path()}) {
        EXPECT_EQ(readImage(file, now), MediaFacts{}) << file;
        EXPECT_EQ(readMovie(file, now), MediaFacts{}) << file;
    }
    // A still is not a movie, whatever its name says.
    EXPECT_EQ(readMovie(fixture("no-exif.jpg"), now), MediaFacts{});
}

} // namespace
} // namespace harbory
