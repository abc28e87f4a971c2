#include "ui/DisplayFormat.h"

#include "core/ByteFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cmath>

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
    return QStringLiteral("%1 %2").arg(grouped(count), tr(count == 1 ? singular : plural));
}

} // namespace harbory::DisplayFormat
