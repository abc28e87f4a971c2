// How the screens write numbers, byte sizes, dates and times, and how they look texts up for
// translation. Counts are grouped with the default QLocale (the user's locale in the
// application; tests set it); dates are in the local time zone. Main thread (the default locale
// is process-wide).
#pragma once

#include <QString>
#include <cstdint>

namespace harbory::DisplayFormat {

// The translation of an English text, which is its own key, in the context "Harbory". The
// translation sources only collect literals written as Texts::tr("…") (or marked with
// QT_TRANSLATE_NOOP("Harbory", "…")); a text passed here by variable must be marked so.
QString tr(const char* english);

// 12,345 in English.
QString grouped(long long count);
// Plain digits, as "%lld" writes them.
QString plain(long long count);
// "1 item", "2,345 items": the English singular or plural text, each marked with
// QT_TRANSLATE_N_NOOP("Harbory", "%Ln item") and translated with the count so a language with
// other plural rules picks its own form.
QString counted(long long count, const char* singular, const char* plural);
// "1.5 GB" in English, "1,5 GB" in German (LocaleText::bytes).
QString bytes(std::int64_t count);
// "March 5", "5. März": the locale's day and month.
QString monthDay(double secondsSince1970);
// "2:03:59 PM", "14:03:59": the locale's time with seconds.
QString timeOfDay(double secondsSince1970);
// "3/5/2024", "05.03.2024": the locale's short date with the whole year.
QString calendarDate(double secondsSince1970);
// The sync's remaining-time line from its whole minutes: "less than a minute left", "about 5
// minutes left", "about 2 hours 5 minutes left", with the language's plural forms.
QString remainingTime(long long minutes);

} // namespace harbory::DisplayFormat
