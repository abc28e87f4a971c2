/*
 * Converts between minutes after midnight and clock text, and builds the text and the path of the
 * systemd drop-in for a chosen time. dropInText leans on clockText for both the range check and
 * the formatting; parseClock goes the other way and also takes a one-digit hour. Nothing is
 * written here: the only outside input is the environment, which dropInPath reads on every call.
 */
#include "core/DailyTimer.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace harbory::DailyTimer {

namespace {

std::filesystem::path absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // Missing, empty and relative values all give the empty path, so dropInPath needs only one
    // test before it falls back.
    if (value == nullptr || *value == '\0' || value[0] != '/') {
        return {};
    }
    return value;
}

std::optional<int> number(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops quietly at the first character that is no digit, so "5x" is caught only by
    // comparing `end`. A leading minus is accepted, which is why parseClock also tests for
    // negative values.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> clockText(int minuteOfDay) {
    if (minuteOfDay < 0 || minuteOfDay >= 24 * 60) {
        return std::nullopt;
    }
    const int hour = minuteOfDay / 60;
    const int minute = minuteOfDay % 60;
    std::string text;
    // Digits are written one by one to keep the leading zeros: 425 is hour 7, minute 5, and gives
    // "07:05".
    text += static_cast<char>('0' + hour / 10);
    text += static_cast<char>('0' + hour % 10);
    text += ':';
    text += static_cast<char>('0' + minute / 10);
    text += static_cast<char>('0' + minute % 10);
    return text;
}

std::optional<int> parseClock(std::string_view text) {
    const auto colon = text.find(':');
    // One or two characters before the colon and exactly two after it: "7:05" goes on and gives
    // 425, while "7:5" and "007:05" stop here.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 ||
        text.size() - colon - 1 != 2) {
        return std::nullopt;
    }
    const auto hour = number(text.substr(0, colon));
    const auto minute = number(text.substr(colon + 1));
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) {
        return std::nullopt;
    }
    return *hour * 60 + *minute;
}

std::string dropInText(int minuteOfDay) {
    const auto clock = clockText(minuteOfDay);
    if (!clock) {
        throw std::invalid_argument("a time of day is between 00:00 and 23:59");
    }
    return "# Written by Harbory's Settings (\"Sync every day at\"); removed when it is "
           "turned off.\n"
           "[Timer]\n"
           "OnCalendar=\n"
           "OnCalendar=*-*-* " +
           *clock +
           ":00\n"
           // The installed timer spreads runs over ten minutes; a chosen time is kept as chosen.
           "RandomizedDelaySec=0\n";
}

std::filesystem::path dropInPath() {
    std::filesystem::path config = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (config.empty()) {
        const auto home = absoluteFromEnvironment("HOME");
        if (home.empty()) {
            return {};
        }
        config = home / ".config";
    }
    return config / "systemd" / "user" / (std::string(unitName) + ".d") / dropInName;
}

} // namespace harbory::DailyTimer
