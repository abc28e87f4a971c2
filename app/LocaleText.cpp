#include "app/LocaleText.h"

#include "core/ByteFormat.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace harbory::LocaleText {

namespace {

// Text between two fields of a date pattern: anything but a field letter, or a quoted literal
// (Spanish "d 'de' MMMM 'de' yyyy").
const QString separator = QStringLiteral(R"((?:[^dMy']|'[^']*')*)");

} // namespace

QString counted(long long count, const char* singular, const char* plural) {
    // The translation chooses its language's plural form by the count; the two English texts
    // only give English its two. Counts past what an int holds take the many-form.
    const int n = static_cast<int>(std::min<long long>(count, std::numeric_limits<int>::max()));
    QString text =
        QCoreApplication::translate("Harbory", count == 1 ? singular : plural, nullptr, n);
    // %Ln was written from the int; a larger count is put in whole.
    return n == count ? text
                      : text.replace(QLocale().toString(n),
                                     QLocale().toString(static_cast<qlonglong>(count)));
}

QString bytes(std::int64_t count, const QLocale& locale) {
    const ByteFormat::Amount amount = ByteFormat::amount(count);
    QString text = locale.toString(static_cast<qlonglong>(amount.steps / amount.stepsPerUnit));
    if (const std::int64_t fraction = amount.steps % amount.stepsPerUnit; fraction != 0) {
        const int width = amount.stepsPerUnit == 10 ? 1 : 2;
        QString digits = QString::number(fraction).rightJustified(width, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) {
            digits.chop(1);
        }
        text += locale.decimalPoint() + digits;
    }
    return text + QLatin1Char(' ') + QLatin1String(amount.unit);
}

QString monthDay(QDate date, const QLocale& locale) {
    // The locale's long date without its weekday and year keeps its own order, month name and
    // punctuation ("dddd, MMMM d, yyyy" -> "MMMM d"; "dddd, d. MMMM yyyy" -> "d. MMMM").
    static const QRegularExpression weekday(QStringLiteral("d{3,}") + separator);
    static const QRegularExpression leadingYear(QStringLiteral("^y+") + separator);
    static const QRegularExpression year(separator + QStringLiteral("y+"));
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    pattern.remove(weekday);
    pattern.remove(pattern.startsWith(QLatin1Char('y')) ? leadingYear : year);
    pattern = pattern.trimmed();
    if (!pattern.contains(QLatin1Char('M')) || !pattern.contains(QLatin1Char('d'))) {
        pattern = QStringLiteral("d MMMM");
    }
    return locale.toString(date, pattern);
}

QString shortTime(QTime time, const QLocale& locale) {
    return locale.toString(time, QLocale::ShortFormat);
}

QString timeWithSeconds(QTime time, const QLocale& locale) {
    QString pattern = locale.timeFormat(QLocale::ShortFormat);
    if (!pattern.contains(QLatin1Char('s'))) {
        // The seconds follow the minutes with the separator that follows the hours.
        static const QRegularExpression minutes(QStringLiteral("([hH]+)([^hHm]*)(m+)"));
        pattern.replace(minutes, QStringLiteral("\\1\\2\\3\\2ss"));
    }
    return locale.toString(time, pattern);
}

QString date(QDate date, const QLocale& locale) {
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // Two-digit years are ambiguous in an archive that spans decades.
    static const QRegularExpression year(QStringLiteral("y+"));
    pattern.replace(year, QStringLiteral("yyyy"));
    return locale.toString(date, pattern);
}

} // namespace harbory::LocaleText
