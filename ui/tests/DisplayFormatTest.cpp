/*
 * Checks how counts, dates and byte sizes become text. Two tests switch the process-wide default
 * QLocale and end by setting US English, so that later tests in the same process still see commas.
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
    // EXPECT failures don't leave the test body, so this reset runs even after a mismatch above.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(DisplayFormatTest, DatesUseFixedEnglishPatternsWhateverTheLanguage) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(DisplayFormat::monthDay(test::march5), "Mar 5");
    EXPECT_EQ(DisplayFormat::calendarDate(test::march5), "2024-03-05");
    EXPECT_EQ(DisplayFormat::timeOfDay(test::march5 + 3599), "12:59:59");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(DisplayFormatTest, BytesUseTheArchivesByteFormat) {
    EXPECT_EQ(DisplayFormat::bytes(0), "0 MB");
    // Units are decimal: 1,500,000,000 / 1000³ is 1.5, where 1024³ would give 1.4.
    EXPECT_EQ(DisplayFormat::bytes(1'500'000'000), "1.5 GB");
}

} // namespace
} // namespace harbory
