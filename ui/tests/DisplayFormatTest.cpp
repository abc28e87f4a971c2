/*
 * Pins the exact text DisplayFormat gives for counts, dates, times, sizes and remaining minutes.
 * The first two tests switch QLocale's default, which the whole process shares, and put US English
 * back at the end. The remaining-time test sets no locale yet expects a comma in "1,000", so it
 * depends on that restoring.
 */
#include "ui/DisplayFormat.h"

#include "ui/tests/FactsSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(DisplayFormatTest, CountsAreGroupedByTheUsersLocaleAndPlainOnRequest) {
    EXPECT_EQ(DisplayFormat::grouped(1234), "1,234");
    EXPECT_EQ(DisplayFormat::grouped(0), "0");
    EXPECT_EQ(DisplayFormat::plain(1234), "1234");

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DisplayFormat::grouped(1234), "1.234");
    EXPECT_EQ(DisplayFormat::plain(1234), "1234");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// In the local time zone (UTC in these tests, set in main) and the user's locale.
TEST(DisplayFormatTest, SizesDatesAndTimesFollowTheLocale) {
    struct Case {
        QLocale locale;
        const char* monthDay;
        const char* date;
        const char* time;
        const char* bytes;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "March 5", "3/5/2024", "12:59:59 PM",
         "1.5 GB"},
        {QLocale(QLocale::German, QLocale::Germany), "5. März", "05.03.2024", "12:59:59", "1,5 GB"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(DisplayFormat::monthDay(test::march5), QString::fromUtf8(c.monthDay));
        EXPECT_EQ(DisplayFormat::calendarDate(test::march5), c.date);
        // 3599 seconds after march5, which is noon, gives 12:59:59, the last second of that hour.
        // Locale data may put a narrow or an ordinary no-break space before PM, so both become a
        // plain space before comparing.
        EXPECT_EQ(DisplayFormat::timeOfDay(test::march5 + 3599)
                      .replace(QChar(0x202F), QLatin1Char(' '))
                      .replace(QChar(0x00A0), QLatin1Char(' ')),
                  c.time);
        // Units are decimal: 1,500,000,000 / 1,000,000,000 is 1.5 GB, and only the decimal mark
        // changes with the locale.
        EXPECT_EQ(DisplayFormat::bytes(1'500'000'000), c.bytes);
        EXPECT_EQ(DisplayFormat::bytes(0), "0 MB");
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(DisplayFormatTest, TheRemainingTimeInWholeMinutesAndHours) {
    struct Case {
        long long minutes;
        const char* expected;
    };
    // The rows sit where the wording changes: singular at 1, hours from 60, and no minutes part
    // when the remainder is zero. 125 is 2 × 60 + 5, and 60,000 / 60 stays 1,000 hours, not days.
    const Case cases[] = {
        {0, "less than a minute left"},     {1, "about 1 minute left"},
        {59, "about 59 minutes left"},      {60, "about 1 hour left"},
        {61, "about 1 hour 1 minute left"}, {125, "about 2 hours 5 minutes left"},
        {60'000, "about 1,000 hours left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayFormat::remainingTime(c.minutes), c.expected) << c.minutes;
    }
}

} // namespace
} // namespace harbory
