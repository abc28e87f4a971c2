/*
 * Turns raw counts, byte totals and seconds since 1970 into the strings the screens show. The
 * functions for bytes, dates and times hand LocaleText a default QLocale made on each call, so a
 * changed default applies from the next call on. The remaining-time sentence is put together from
 * pieces that counted translates.
 */
#include "ui/DisplayFormat.h"

#include "app/LocaleText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace harbory::DisplayFormat {

namespace {

// Rounds down instead of cutting off the fraction, so times before 1970 land in the right second:
// -0.5 becomes -1, where a bare cast would give 0.
QDateTime localTime(double secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(secondsSince1970)));
}

} // namespace

QString tr(const char* english) {
    return QCoreApplication::translate("Harbory", english);
}

QString grouped(long long count) {
    return QLocale().toString(static_cast<qlonglong>(count));
}

QString plain(long long count) {
    return QString::number(count);
}

QString bytes(std::int64_t count) {
    return LocaleText::bytes(count, QLocale());
}

QString monthDay(double secondsSince1970) {
    return LocaleText::monthDay(localTime(secondsSince1970).date(), QLocale());
}

QString timeOfDay(double secondsSince1970) {
    return LocaleText::timeWithSeconds(localTime(secondsSince1970).time(), QLocale());
}

QString calendarDate(double secondsSince1970) {
    return LocaleText::date(localTime(secondsSince1970).date(), QLocale());
}

// Zero and negative values also take the first branch.
QString remainingTime(long long minutes) {
    if (minutes < 1) {
        return QCoreApplication::translate("Harbory", "less than a minute left");
    }
    if (minutes < 60) {
        return counted(minutes, QT_TRANSLATE_N_NOOP("Harbory", "about %Ln minute left"),
                       QT_TRANSLATE_N_NOOP("Harbory", "about %Ln minutes left"));
    }
    // Integer division splits the time: 125 minutes are 2 hours and, by the remainder further
    // down, 5 minutes.
    const QString hours = counted(minutes / 60, QT_TRANSLATE_N_NOOP("Harbory", "%Ln hour"),
                                  QT_TRANSLATE_N_NOOP("Harbory", "%Ln hours"));
    // Whole hours drop the minutes part, so 120 gives "about 2 hours left".
    if (minutes % 60 == 0) {
        return QCoreApplication::translate("Harbory", "about %1 left").arg(hours);
    }
    return QCoreApplication::translate("Harbory", "about %1 %2 left")
        .arg(hours, counted(minutes % 60, QT_TRANSLATE_N_NOOP("Harbory", "%Ln minute"),
                            QT_TRANSLATE_N_NOOP("Harbory", "%Ln minutes")));
}

QString counted(long long count, const char* singular, const char* plural) {
    return LocaleText::counted(count, singular, plural);
}

} // namespace harbory::DisplayFormat
