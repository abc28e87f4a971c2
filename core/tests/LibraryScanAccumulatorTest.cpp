/*
 * Feeds assets, each an optional date, a video flag and a byte count, into an accumulator and
 * checks the statistics it hands back. Every test starts with a fresh accumulator, calls add for
 * its assets and then makeStats, which is given the album count because add never sees albums. The
 * years and months depend on the local time zone, so tests that compare them set it before the
 * first add.
 */
#include "core/LibraryScanAccumulator.h"

#include "core/tests/TestSupport.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace harbory {
namespace {

using Strings = std::vector<std::string>;

// Seconds since 1970 of a UTC wall-clock time.
double utc(int y, unsigned m, unsigned d, int hour = 12, int minute = 0) {
    using namespace std::chrono;
    // The date becomes a count of days, to which hours and minutes are added without any local
    // zone. utc(2022, 12, 31, 23, 30) gives 1672529400, half an hour before 2023 begins in UTC.
    sys_seconds instant = sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute};
    return static_cast<double>(instant.time_since_epoch().count());
}

TEST(LibraryScanAccumulator, EmptyAccumulatorMakesZeroStats) {
    LibraryScanAccumulator accumulator;
    LibraryStats stats = accumulator.makeStats(0);
    EXPECT_EQ(stats, LibraryStats{});
    EXPECT_EQ(stats.yearCount(), 0);
    EXPECT_EQ(stats.monthCount(), 0);
    EXPECT_EQ(accumulator.bytesSoFar(), 0);
}

TEST(LibraryScanAccumulator, CountsKindsBytesAndDistinctSortedPeriods) {
    test::ScopedTimeZone zone("UTC");
    LibraryScanAccumulator accumulator;
    // The 2023 asset goes in before those of 2022, so the ascending order expected below cannot
    // come from the order of insertion.
    accumulator.add(utc(2023, 1, 5), false, 1000);
    // 50 billion bytes do not fit in 32 bits, so a narrower running total would show up here.
    accumulator.add(utc(2022, 12, 24), true, 50'000'000'000);
    EXPECT_EQ(accumulator.bytesSoFar(), 50'000'001'000);
    accumulator.add(utc(2022, 12, 24, 18), false, 3); // same day as the video
    accumulator.add(utc(2022, 12, 1), false, 0);

    LibraryStats stats = accumulator.makeStats(7);
    EXPECT_EQ(stats.totalAssets, 4);
    EXPECT_EQ(stats.photoCount, 3);
    EXPECT_EQ(stats.videoCount, 1);
    EXPECT_EQ(stats.albumCount, 7);
    EXPECT_EQ(stats.totalBytes, 50'000'001'003);
    EXPECT_EQ(stats.years, (Strings{"2022", "2023"}));
    EXPECT_EQ(stats.months, (Strings{"2022-12", "2023-01"}));
    EXPECT_EQ(stats.yearCount(), 2);
    EXPECT_EQ(stats.monthCount(), 2);
}

TEST(LibraryScanAccumulator, PeriodsFollowTheLocalTimeZoneAndHaveNoRangeCheck) {
    struct Case {
        const char* zone;
        std::optional<double> date;
        const char* month;
    };
    // 23:30 UTC on 31 December is 08:30 the next morning in Tokyo, and 03:00 UTC on 1 January is
    // still 19:00 on 31 December in Los Angeles. Etc/GMT+12 lies twelve hours behind UTC despite
    // its plus sign, so the fallback noon is midnight there, still on 1 January.
    const Case cases[] = {
        {"UTC", utc(2022, 12, 31, 23, 30), "2022-12"},
        {"Asia/Tokyo", utc(2022, 12, 31, 23, 30), "2023-01"},
        {"America/Los_Angeles", utc(2023, 1, 1, 3), "2022-12"},
        // Undated assets count under the fallback noon UTC on 1 January 1970.
        {"UTC", std::nullopt, "1970-01"},
        {"Etc/GMT+12", std::nullopt, "1970-01"},
        {"Pacific/Kiritimati", std::nullopt, "1970-01"},
        // Before 1970 and far in the future still count in their own year.
        {"UTC", -0.5, "1969-12"},
        {"UTC", utc(1955, 6, 1), "1955-06"},
        {"UTC", utc(2150, 3, 1), "2150-03"},
        {"UTC", utc(800, 3, 1), "0800-03"},
        // Not a usable instant: counted without faulting, like the archive's folders would be.
        {"UTC", std::numeric_limits<double>::quiet_NaN(), "1970-01"},
        {"UTC", std::numeric_limits<double>::infinity(), "9999-12"},
        {"UTC", -1e300, "0001-01"},
    };
    for (const auto& c : cases) {
        test::ScopedTimeZone zone(c.zone);
        LibraryScanAccumulator accumulator;
        accumulator.add(c.date, false, 1);
        LibraryStats stats = accumulator.makeStats(0);
        EXPECT_EQ(stats.months, Strings{c.month}) << c.zone << " " << c.date.value_or(-1);
        // The year is the first four characters of the month, which also requires the leading zero
        // of "0800" to be kept.
        EXPECT_EQ(stats.years, Strings{std::string(c.month, 4)}) << c.zone;
    }
}

} // namespace
} // namespace harbory
