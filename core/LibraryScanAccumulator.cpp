#include "core/LibraryScanAccumulator.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace harbory {

namespace {

// 1970-01-01 12:00:00 UTC: the date the archive gives assets without a creation date.
constexpr double undatedFallback = 43200;

struct LocalYearMonth {
    std::string year;
    std::string yearMonth;
};

std::optional<std::tm> localCalendarDate(double seconds) {
    // Converting a double outside time_t's range is undefined, and localtime_r cannot express
    // years beyond int; such dates cannot come from a real library.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15) {
        return std::nullopt;
    }
    std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    if (localtime_r(&whole, &local) == nullptr) {
        return std::nullopt;
    }
    return local;
}

// The texts of the patterns "yyyy" and "yyyy-MM" in the Gregorian calendar and local time:
// the year of the era, at least four digits; the month as two digits.
LocalYearMonth localYearMonth(double seconds) {
    std::optional<std::tm> local = localCalendarDate(seconds);
    if (!local) {
        local = localCalendarDate(undatedFallback);
    }
    long long year = static_cast<long long>(local->tm_year) + 1900;
    long long yearOfEra = year > 0 ? year : 1 - year;
    char yearText[32];
    std::snprintf(yearText, sizeof yearText, "%04lld", yearOfEra);
    char monthText[16];
    std::snprintf(monthText, sizeof monthText, "%02d", local->tm_mon + 1);
    return {yearText, std::string(yearText) + "-" + monthText};
}

} // namespace

void LibraryScanAccumulator::add(std::optional<double> creationDate, bool isVideo,
                                 std::int64_t byteSize) {
    total_ += 1;
    if (isVideo) {
        videos_ += 1;
    } else {
        photos_ += 1;
    }
    bytes_ += byteSize;
    LocalYearMonth texts = localYearMonth(creationDate.value_or(undatedFallback));
    yearSet_.insert(std::move(texts.year));
    monthSet_.insert(std::move(texts.yearMonth));
}

LibraryStats LibraryScanAccumulator::makeStats(std::int64_t albumCount) const {
    // std::set keeps plain text order, which for these patterns is date order.
    return LibraryStats{
        .totalAssets = total_,
        .photoCount = photos_,
        .videoCount = videos_,
        .albumCount = albumCount,
        .totalBytes = bytes_,
        .years = {yearSet_.begin(), yearSet_.end()},
        .months = {monthSet_.begin(), monthSet_.end()},
    };
}

} // namespace harbory
