// The daily sync as systemd sees it: the user timer "harbory-sync.timer" (installed with the
// program, off until the user turns it on) and the drop-in that moves it to the chosen time.
// Pure text and path rules; the platform layer writes the file and talks to systemctl. Safe on
// any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory::DailyTimer {

inline constexpr std::string_view unitName = "harbory-sync.timer";
inline constexpr std::string_view dropInName = "harbory-time.conf";

// "HH:MM" for minutes after midnight; none outside 0…1439.
std::optional<std::string> clockText(int minuteOfDay);
// Minutes after midnight for "H:MM" or "HH:MM" (24-hour clock); none for anything else.
std::optional<int> parseClock(std::string_view text);

// The drop-in's text for a daily run at `minuteOfDay`: the installed calendar is cleared first
// (OnCalendar adds up otherwise) and replaced by that time of day. Throws std::invalid_argument
// for a minute outside the day.
std::string dropInText(int minuteOfDay);

// "$XDG_CONFIG_HOME/systemd/user/harbory-sync.timer.d/harbory-time.conf", or below
// "~/.config" when XDG_CONFIG_HOME is unset, empty or relative. Empty when no home is known.
std::filesystem::path dropInPath();

} // namespace harbory::DailyTimer
