/*
 * Checks the text LocaleText gives for byte sizes, dates, times and counts against strings written
 * out by hand. Sizes, dates and times take their locale as an argument, so those tests need no
 * global state. Counts take none and follow QLocale's process-wide default, which the last test
 * switches and then sets to the system locale.
 */
#include "app/LocaleText.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace harbory {
namespace {

// Qt versions differ on the space before AM/PM (a narrow no-break space in newer locale data).
QString plainSpaces(QString text) {
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

TEST(LocaleTextTest, ByteSizesKeepTheArchivesUnitsWithTheLocalesDecimalSeparator) {
    struct Case {
        std::int64_t bytes;
        const char* english;
        const char* german;
    };
    // Units step by 1000. 999,949,999 bytes are 999.949999 MB and give 999.9, while one byte more
    // is 999.95 MB, which would round to 1000.0 and so moves up to GB. MB keep one decimal, GB and
    // TB up to two, and trailing zeros are dropped.
    const Case cases[] = {
        {0, "0 MB", "0 MB"},
        {-5, "0 MB", "0 MB"},
        {12'345'678, "12.3 MB", "12,3 MB"},
        {999'949'999, "999.9 MB", "999,9 MB"},
        // Rounds up into the next unit rather than "1000 MB".
        {999'950'000, "1 GB", "1 GB"},
        {1'500'000'000, "1.5 GB", "1,5 GB"},
        {1'050'000'000, "1.05 GB", "1,05 GB"},
        {2'000'000'000'000, "2 TB", "2 TB"},
        // Past 1000 TB the whole part is grouped the locale's way.
        {1'234'560'000'000'000, "1,234.56 TB", "1.234,56 TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleText::bytes(c.bytes, english), QString::fromUtf8(c.english)) << c.bytes;
        EXPECT_EQ(LocaleText::bytes(c.bytes, german), QString::fromUtf8(c.german)) << c.bytes;
    }
}

TEST(LocaleTextTest, DatesAndTimesFollowTheLocale) {
    const QDate march5(2024, 3, 5);
    const QTime afternoon(14, 3, 59);
    const QTime morning(9, 12, 5);
    EXPECT_EQ(LocaleText::monthDay(march5, english), "March 5");
    EXPECT_EQ(LocaleText::monthDay(march5, german), QString::fromUtf8("5. März"));
    EXPECT_EQ(LocaleText::monthDay(march5, QLocale(QLocale::English, QLocale::UnitedKingdom)),
              "5 March");
    // A pattern with quoted words between its fields keeps them whole.
    EXPECT_EQ(LocaleText::monthDay(march5, QLocale(QLocale::Spanish, QLocale::Spain)),
              "5 de marzo");
    // The single-digit day and month show the padding: none in the US form, two digits in the
    // German one.
    EXPECT_EQ(LocaleText::date(march5, english), "3/5/2024");
    EXPECT_EQ(LocaleText::date(march5, german), "05.03.2024");
    EXPECT_EQ(plainSpaces(LocaleText::shortTime(morning, english)), "9:12 AM");
    EXPECT_EQ(LocaleText::shortTime(morning, german), "09:12");
    EXPECT_EQ(plainSpaces(LocaleText::timeWithSeconds(afternoon, english)), "2:03:59 PM");
    EXPECT_EQ(LocaleText::timeWithSeconds(afternoon, german), "14:03:59");
}

TEST(LocaleTextTest, CountsChooseTheEnglishFormAndAreGrouped) {
    QLocale::setDefault(english);
    EXPECT_EQ(LocaleText::counted(1, "%Ln file", "%Ln files"), "1 file");
    EXPECT_EQ(LocaleText::counted(0, "%Ln file", "%Ln files"), "0 files");
    EXPECT_EQ(LocaleText::counted(12345, "%Ln file", "%Ln files"), "12,345 files");
    // Does not fit in 32 bits, so a count narrowed on its way to the text would show here.
    EXPECT_EQ(LocaleText::counted(5'000'000'000, "%Ln file", "%Ln files"), "5,000,000,000 files");
    QLocale::setDefault(german);
    EXPECT_EQ(LocaleText::counted(12345, "%Ln file", "%Ln files"), "12.345 files");
    // The default outlives this test, so German would otherwise reach later tests in the same
    // process. The checks above are EXPECT, so a failed one still lets this line run.
    QLocale::setDefault(QLocale::system());
}

} // namespace
} // namespace harbory
