/*
 * Turns calendar fields or an instant into a stored clock reading, and that reading back into an
 * instant on demand. fromCivil counts seconds on the written clock and stores the offset beside
 * them unapplied. instant later subtracts that offset or, when there is none, splits the reading
 * into calendar fields again and lets mktime apply the local rules.
 */
#include "core/CaptureTime.h"

#include <cmath>
#include <ctime>
#include <date/date.h>

namespace harbory {

namespace {

constexpr double secondsPerDay = 86400;

} // namespace

std::optional<CaptureTime> CaptureTime::fromCivil(const CivilTime& civil,
                                                  std::optional<int> utcOffset, DateSource source) {
    const date::year_month_day day{date::year{civil.year},
                                   date::month{static_cast<unsigned>(civil.month)},
                                   date::day{static_cast<unsigned>(civil.day)}};
    // The fraction test is written as a negated range so that NaN, which fails both comparisons,
    // is rejected as well.
    if (civil.month < 1 || civil.day < 1 || !day.ok() || civil.hour < 0 || civil.hour > 23 ||
        civil.minute < 0 || civil.minute > 59 || civil.second < 0 || civil.second > 60 ||
        !(civil.fraction >= 0 && civil.fraction < 1)) {
        return std::nullopt;
    }
    if (utcOffset && (*utcOffset < -18 * 3600 || *utcOffset > 18 * 3600)) {
        return std::nullopt;
    }
    const auto midnight = date::sys_days(day).time_since_epoch();
    // 1970-01-02 01:00:00 with an offset of 3600 is stored as 90000; instant then gives 86400.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(midnight).count() +
                         civil.hour * 3600LL + civil.minute * 60LL + std::min(civil.second, 59);
    return CaptureTime{static_cast<double>(seconds) + civil.fraction, utcOffset, source};
}

CaptureTime CaptureTime::fromInstant(double secondsSince1970, DateSource source) {
    // The offset is zero, not none: with none, instant would reread the value as local time and
    // shift it.
    return CaptureTime{secondsSince1970, 0, source};
}

double CaptureTime::instant() const noexcept {
    if (utcOffset) {
        return wallClock - *utcOffset;
    }
    // floor, not a cast: a cast would move readings before 1970 to the later second.
    const double whole = std::floor(wallClock);
    const auto reading = date::sys_seconds(std::chrono::seconds(static_cast<long long>(whole)));
    const auto day = date::floor<date::days>(reading);
    const date::year_month_day ymd(day);
    const date::hh_mm_ss time(reading - day);
    // The calendar fields are already valid here; mktime only applies the zone's rules
    // (summer time included) to them.
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = static_cast<int>(time.hours().count());
    tm.tm_min = static_cast<int>(time.minutes().count());
    tm.tm_sec = static_cast<int>(time.seconds().count());
    // A negative flag makes mktime work out whether summer time applies; zero would assert
    // standard time and misplace summer readings.
    tm.tm_isdst = -1;
    const std::time_t local = std::mktime(&tm);
    // Puts back the fraction that floor split off: for -0.5, whole is -1 and 0.5 is added.
    return static_cast<double>(local) + (wallClock - whole);
}

bool CaptureTime::plausible(Timestamp now) const noexcept {
    if (!std::isfinite(wallClock) || wallClock <= 0) {
        return false;
    }
    const double latest = secondsSince1970(now) + secondsPerDay;
    // A reading without an offset is compared as if it were UTC, so the answer does not depend on
    // the process's time zone.
    return wallClock - utcOffset.value_or(0) <= latest;
}

} // namespace harbory
