// Counts, byte sizes, dates and times written the way a locale writes them, for every text the
// window shows (the command line keeps core/ByteFormat's and core/ETA's fixed English forms).
// The size, date and time functions are pure and safe on any thread; counted() is main thread
// only.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>

namespace harbory::LocaleText {

// "1 item", "2,345 items": the English singular or plural text, each marked with
// QT_TRANSLATE_N_NOOP("Harbory", "%Ln item"), translated in the context "Harbory" with the
// count so a language with other plural rules picks its own form. Main thread only (the
// installed translators are process-wide); counts are written with the default QLocale.
QString counted(long long count, const char* singular, const char* plural);

// core/ByteFormat's units and rounding (decimal MB, GB, TB; one fraction digit in MB, two
// in GB and TB, trailing zeros dropped) with the locale's decimal separator: "12.3 MB" in
// English, "12,3 MB" in German.
QString bytes(std::int64_t count, const QLocale& locale);

// Day and month without the year, in the locale's order and month name: "March 5", "5. März".
QString monthDay(QDate date, const QLocale& locale);

// The locale's short time: "9:12 AM", "09:12".
QString shortTime(QTime time, const QLocale& locale);

// The locale's short time with seconds: "9:12:05 AM", "09:12:05".
QString timeWithSeconds(QTime time, const QLocale& locale);

// The locale's short date with the whole year: "3/5/2024", "05.03.2024".
QString date(QDate date, const QLocale& locale);

} // namespace harbory::LocaleText
