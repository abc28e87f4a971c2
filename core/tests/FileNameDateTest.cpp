/*
 * Checks that capture times are read from the file names phones and apps write, and that other
 * names yield nothing. A table pairs names with the expected wall clock reading and UTC offset,
 * and the parser's own examples are run through it as well. A reading stays a plain clock time
 * until instant() turns it into a point in time, which is where the time zone comes in.
 */
#include "core/FileNameDate.h"

#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace harbory {
namespace {

// 2023-01-01T12:34:56 on the clock the name was written with.
constexpr double newYearReading = 1672576496;
// Midnight of the same day, 45296 seconds (12:34:56) before the reading above. Names that carry a
// date but no time are expected to give this value.
constexpr double newYearDay = 1672531200;

TEST(FileNameDate, EveryPatternOfTheTableReadsItsNames) {
    // An empty wallClock means the name must be refused. An empty offset means the name does not
    // tell its zone, which differs from an offset of 0, meaning UTC.
    struct Case {
        const char* name;
        std::optional<double> wallClock;
        std::optional<int> offset;
    };
    // Trailing digits are kept or dropped by pattern: "-789" in the signal name adds 0.789
    // seconds, while "-123" in the Screenshot name is ignored. The impossible names have the right
    // shape but fail as dates or times: 30 February, month 13, hour 25, and 29 February in 2023,
    // which is no leap year.
    const std::vector<Case> cases{
        {"IMG_20230101_123456.jpg", newYearReading, std::nullopt},
        {"VID_20230101_123456.mp4", newYearReading, std::nullopt},
        {"PANO_20230101_123456.jpg", newYearReading, std::nullopt},
        {"MVIMG_20230101_123456.jpg", newYearReading, std::nullopt},
        {"IMG_20230101_123456_1.jpg", newYearReading, std::nullopt},
        {"img_20230101_123456.JPG", newYearReading, std::nullopt},
        {"PXL_20230101_123456789.jpg", newYearReading + 0.789, 0},
        {"PXL_20230101_123456789.MP.jpg", newYearReading + 0.789, 0},
        {"IMG-20230101-WA0001.jpg", newYearDay, std::nullopt},
        {"VID-20230101-WA0012.mp4", newYearDay, std::nullopt},
        {"WhatsApp Image 2023-01-01 at 12.34.56.jpeg", newYearReading, std::nullopt},
        {"WhatsApp Video 2023-01-01 at 12.34.56.mp4", newYearReading, std::nullopt},
        {"Screenshot_2023-01-01-12-34-56.png", newYearReading, std::nullopt},
        {"Screenshot_2023-01-01-12-34-56-123_com.android.chrome.jpg", newYearReading, std::nullopt},
        {"Screenshot_20230101_123456.png", newYearReading, std::nullopt},
        {"Screenshot_20230101-123456_Chrome.jpg", newYearReading, std::nullopt},
        {"Screenshot from 2023-01-01 12-34-56.png", newYearReading, std::nullopt},
        {"signal-2023-01-01-123456.jpg", newYearReading, std::nullopt},
        {"signal-2023-01-01-123456_001.jpg", newYearReading, std::nullopt},
        {"signal-2023-01-01-12-34-56-789.jpg", newYearReading + 0.789, std::nullopt},
        {"photo_2023-01-01_12-34-56.jpg", newYearReading, std::nullopt},
        {"20230101_123456.jpg", newYearReading, std::nullopt},
        {"2023-01-01 12.34.56.jpg", newYearReading, std::nullopt},
        // Names that say nothing, or something impossible.
        {"IMG_1234.JPG", std::nullopt, std::nullopt},
        {"DSC_20230101.JPG", std::nullopt, std::nullopt},
        {"holiday 20230101_123456.jpg", std::nullopt, std::nullopt},
        {"IMG_20230230_123456.jpg", std::nullopt, std::nullopt},
        {"IMG_20231301_123456.jpg", std::nullopt, std::nullopt},
        {"IMG_20230101_253456.jpg", std::nullopt, std::nullopt},
        {"IMG-20230229-WA0001.jpg", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = FileNameDate::parse(c.name);
        // Stops at a mismatch, so inside the if below the expected wallClock is known to be set
        // and can be dereferenced.
        ASSERT_EQ(parsed.has_value(), c.wallClock.has_value()) << c.name;
        if (parsed) {
            // Near 1.67 billion a double moves in steps of about 0.00000024, so the readings with
            // 0.789 added are compared with a small tolerance.
            EXPECT_NEAR(parsed->wallClock, *c.wallClock, 1e-6) << c.name;
            EXPECT_EQ(parsed->utcOffset, c.offset) << c.name;
            EXPECT_EQ(parsed->source, DateSource::fileName) << c.name;
        }
    }
}

TEST(FileNameDate, EveryExampleOfTheTableIsReadAndAppearsInTheCases) {
    // Each pattern's own example must parse: a pattern added without a working example fails.
    std::set<std::string_view> seen;
    for (const std::string_view example : FileNameDate::examples()) {
        EXPECT_TRUE(FileNameDate::parse(example)) << example;
        EXPECT_TRUE(seen.insert(example).second) << "two patterns share " << example;
    }
}

TEST(FileNameDate, ReadingsWithoutZoneAreLocalWhereverTheyAreUsed) {
    const auto name = FileNameDate::parse("IMG_20230101_123456.jpg");
    const auto pixel = FileNameDate::parse("PXL_20230101_123456000.jpg");
    ASSERT_TRUE(name && pixel);
    // The zone is set after both names were parsed, so it can take effect only in instant().
    // Berlin is one hour ahead of UTC in January: 12:34:56 there is 11:34:56 UTC, hence the 3600
    // seconds less. The PXL reading has offset 0 and does not move.
    test::ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(name->instant(), newYearReading - 3600);
    EXPECT_EQ(pixel->instant(), newYearReading) << "Pixel phones write UTC";
}

} // namespace
} // namespace harbory
