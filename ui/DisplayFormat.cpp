#include "ui/DisplayFormat.h"

#include "core/ByteFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace harbory::DisplayFormat {

namespace {

QDateTime localTime(double secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(secondsSince1970)));
}

// The fixed POSIX-like locale: English month names, no user preferences.
const QLocale& posixLocale() {
    static const QLocale locale = QLocale::c();
    return locale;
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
    return QString::fromStdString(ByteFormat::string(count));
}

QString monthDay(double secondsSince1970) {
    return posixLocale().toString(localTime(secondsSince1970), QStringLiteral("MMM d"));
}

QString timeOfDay(double secondsSince1970) {
    return posixLocale().toString(localTime(secondsSince1970), QStringLiteral("HH:mm:ss"));
}

QString calendarDate(double secondsSince1970) {
    return posixLocale().toString(localTime(secondsSince1970), QStringLiteral("yyyy-MM-dd"));
}

QString counted(long long count, const char* singular, const char* plural) {
    // The translation chooses its language's plural form by the count; the two English texts
    // only give English its two. Counts past what an int holds take the many-form.
    const int n = static_cast<int>(std::min<long long>(count, std::numeric_limits<int>::max()));
    QString text =
        QCoreApplication::translate("Harbory", count == 1 ? singular : plural, nullptr, n);
    // %Ln was written from the int; a larger count is put in whole.
    return n == count ? text : text.replace(QLocale().toString(n), grouped(count));
}

} // namespace harbory::DisplayFormat
