/*
 * Checks how date text from EXIF, media containers, XMP and IPTC becomes a CaptureTime, and which
 * results are believable. A parsed time keeps the wall clock as written plus an optional offset,
 * and instant() turns the two into UTC seconds. Readings without an offset depend on the process
 * time zone, so most tests pin one with ScopedTimeZone. Text that names no real day or time must
 * give no value at all.
 */
#include "core/DateParsing.h"

#include "core/tests/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace harbory {
namespace {

using namespace DateParsing;

// 2023-07-15T14:30:12Z
constexpr double july15Utc = 1689431412;

// Lets the tables compare refused and accepted dates in one expectation. Exact comparison of
// doubles works because the fractions used, 0.25 and 0.5, have exact binary forms.
std::optional<double> instantOf(const std::optional<CaptureTime>& time) {
    return time ? std::optional(time->instant()) : std::nullopt;
}

TEST(DateParsing, ExifDatesUseTheirOffsetElseLocalTimeAndRefuseImpossibleDays) {
    test::ScopedTimeZone zone("Europe/Berlin"); // +02:00 in July, +01:00 in January
    struct Case {
        const char* dateTime;
        const char* subSeconds;
        const char* offset;
        std::optional<double> expected;
    };
    // An offset is subtracted from the reading: 14:30:12 at +02:00 is 12:30:12 UTC, 7200 seconds
    // before july15Utc, while -05:30 lands 19,800 seconds after it. Sub-seconds are the digits
    // behind the decimal point, so "25" adds 0.25. A bad fraction or offset is dropped and the
    // date kept, but an impossible date or time refuses the whole reading.
    const std::vector<Case> cases{
        {"2023:07:15 14:30:12", "", "+00:00", july15Utc},
        {"2023:07:15 14:30:12", "", "+02:00", july15Utc - 7200},
        {"2023:07:15 14:30:12", "", "-0530", july15Utc + 5.5 * 3600},
        {"2023:07:15 14:30:12", "", " -05:30 ", july15Utc + 5.5 * 3600},
        {"2023:07:15 14:30:12", "25", "+00:00", july15Utc + 0.25},
        {"2023:07:15 14:30:12", "x1", "+00:00", july15Utc},       // unusable fraction: ignored
        {"2023:07:15 14:30:12", "", "", july15Utc - 7200},        // local summer time
        {"2023:01:15 14:30:12", "", "", 1673793012.0 - 3600},     // local winter time
        {"2023:07:15 14:30:12", "", "garbage", july15Utc - 7200}, // unusable offset: local
        {"2023:07:15 14:30:12\0", "", "", july15Utc - 7200},
        {"2024:02:29 12:00:00", "", "+00:00", 1709208000},
        {"2023:02:29 12:00:00", "", "+00:00", std::nullopt}, // not a leap year
        {"2023:02:30 12:00:00", "", "+00:00", std::nullopt}, // not March 2
        {"2023:04:31 12:00:00", "", "+00:00", std::nullopt},
        {"2023:07:15 24:00:00", "", "+00:00", std::nullopt},
        {"2023:07:15 14:60:00", "", "+00:00", std::nullopt},
        {"0000:00:00 00:00:00", "", "", std::nullopt},
        {"    :  :     :  :  ", "", "", std::nullopt},
        {"2023:13:15 14:30:12", "", "", std::nullopt},
        {"2023-07-15 14:30:12", "", "", std::nullopt},
        {"2023:07:15", "", "", std::nullopt},
        {"", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(instantOf(exifDate(c.dateTime, c.subSeconds, c.offset)), c.expected)
            << c.dateTime << " / " << c.subSeconds << " / " << c.offset;
    }
}

TEST(DateParsing, ContainerDatesAreUtcUnlessZoned) {
    // New York is four hours behind UTC in July, so a reading without a zone that was wrongly
    // taken as local would be 14,400 seconds off.
    test::ScopedTimeZone zone("America/New_York"); // must not matter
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
        {"2023-02-30T09:00:12Z", std::nullopt},
        {"2023-07-15T14:30:12 nonsense", std::nullopt},
        {"2023-07-15T14:30Z", std::nullopt},
        {"2023-07-15", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(instantOf(containerDate(c.text)), c.expected) << c.text;
    }
    // The zone a phone wrote is kept beside the reading, not folded into it.
    const auto zoned = containerDate("2023-07-15T16:30:12+02:00");
    ASSERT_TRUE(zoned);
    EXPECT_EQ(zoned->utcOffset, 7200);
    // wallClock holds 16:30:12 counted as if it were UTC, so subtracting the offset of 7200 gives
    // the instant back.
    EXPECT_EQ(zoned->wallClock, july15Utc + 7200);
}

TEST(DateParsing, XmpAndIptcDatesMayBeDaysAndAreLocalWithoutAZone) {
    // With UTC as the local zone, readings without an offset can be compared with the same
    // constants as the zoned ones.
    test::ScopedTimeZone zone("UTC");
    struct Case {
        std::optional<CaptureTime> parsed;
        const char* label;
        std::optional<double> expected;
        std::optional<int> offset;
    };
    const double july15Midnight = 1689379200;
    // XMP may stop at the minute or the day, and the missing parts count as zero: 14:30 is 12
    // seconds before july15Utc. A month or year alone is too coarse and gives nothing. IPTC
    // accepts both punctuated and compact forms, and can lack the time but not the date.
    const std::vector<Case> cases{
        {xmpDate("2023-07-15T16:30:12+02:00"), "xmp zoned", july15Utc, 7200},
        {xmpDate("2023-07-15T14:30:12.5Z"), "xmp utc fraction", july15Utc + 0.5, 0},
        {xmpDate("2023-07-15T14:30:12"), "xmp local", july15Utc, std::nullopt},
        {xmpDate("2023-07-15T14:30"), "xmp minutes", july15Utc - 12, std::nullopt},
        {xmpDate("2023-07-15"), "xmp day", july15Midnight, std::nullopt},
        {xmpDate("2023-07"), "xmp month", std::nullopt, std::nullopt},
        {xmpDate("2023"), "xmp year", std::nullopt, std::nullopt},
        {xmpDate("2023-02-30"), "xmp impossible day", std::nullopt, std::nullopt},
        {xmpDate("2023-07-15T14:30:12+25:00"), "xmp bad zone", std::nullopt, std::nullopt},
        {iptcDate("2023-07-15", "16:30:12+02:00"), "iptc printed", july15Utc, 7200},
        {iptcDate("20230715", "163012+0200"), "iptc stored", july15Utc, 7200},
        {iptcDate("2023-07-15", ""), "iptc day", july15Midnight, std::nullopt},
        {iptcDate("0000-00-00", "00:00:00+00:00"), "iptc zero", std::nullopt, std::nullopt},
        {iptcDate("", "16:30:12+02:00"), "iptc time alone", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(instantOf(c.parsed), c.expected) << c.label;
        if (c.parsed) {
            // An explicit Z gives offset 0, which must stay distinct from no offset, because only
            // the latter follows the local zone.
            EXPECT_EQ(c.parsed->utcOffset, c.offset) << c.label;
            EXPECT_EQ(c.parsed->source, DateSource::embedded) << c.label;
        }
    }
}

TEST(DateParsing, OnlyDatesFrom1970ToADayAfterNowArePlausible) {
    // A fixed "now" keeps the upper limit independent of the day the test runs: 12 hours ahead
    // passes, 48 hours ahead does not.
    const auto now = timestampFromSeconds(july15Utc);
    struct Case {
        const char* label;
        std::optional<CaptureTime> time;
        bool plausible;
    };
    const std::vector<Case> cases{
        {"a normal day", containerDate("2020-01-01T00:00:00Z"), true},
        {"the Unix epoch (never set)", containerDate("1970-01-01T00:00:00Z"), false},
        {"the QuickTime epoch (never set)", containerDate("1904-01-01T00:00:00Z"), false},
        {"before 1970", exifDate("1969:12:31 12:00:00", "", ""), false},
        {"just after 1970", exifDate("1970:01:02 00:00:00", "", ""), true},
        {"half a day ahead", containerDate("2023-07-16T02:30:12Z"), true},
        {"two days ahead", containerDate("2023-07-17T14:30:12Z"), false},
        {"a camera clock in 2099", exifDate("2099:01:01 00:00:00", "", "+00:00"), false},
    };
    for (const auto& c : cases) {
        // Unlikely dates still have to parse; plausible() is a separate judgement on the result.
        // The epoch itself is rejected, so the lower limit is exclusive.
        ASSERT_TRUE(c.time) << c.label;
        EXPECT_EQ(c.time->plausible(now), c.plausible) << c.label;
    }
}

TEST(DateParsing, ReadingsWithoutOffsetFollowTheZoneTheyAreUsedIn) {
    // Parsed before either zone is set, so the differing results below show that instant() looks
    // up the zone when called. In July, Tokyo is nine hours ahead of UTC and Los Angeles seven
    // behind.
    const auto reading = exifDate("2023:07:15 14:30:12", "", "");
    ASSERT_TRUE(reading);
    {
        test::ScopedTimeZone zone("Asia/Tokyo");
        EXPECT_EQ(reading->instant(), july15Utc - 9 * 3600);
    }
    {
        test::ScopedTimeZone zone("America/Los_Angeles");
        EXPECT_EQ(reading->instant(), july15Utc + 7 * 3600);
    }
    const auto zoned = exifDate("2023:07:15 14:30:12", "", "+09:00");
    test::ScopedTimeZone zone("America/Los_Angeles");
    // The written +09:00 wins over the Los Angeles zone, giving 05:30:12 UTC.
    EXPECT_EQ(zoned->instant(), july15Utc - 9 * 3600);
}

} // namespace
} // namespace harbory
