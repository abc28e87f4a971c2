// What the user chose for syncs that run without them: a daily time for the systemd user timer,
// a sync whenever the backup disk is connected, and whether a successful unattended sync is
// announced. Kept in "automation.json" in the support folder, apart from the main settings, so
// the background watcher and the command line read it without touching the desktop settings.
// Reading never fails (a missing or damaged file gives everything off); writing replaces the
// file whole. Stateless functions; safe on any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory {

struct AutomationSettings {
    // Minutes after midnight (0…1439) for the daily sync; none when it is off.
    std::optional<int> dailyAtMinute;
    bool syncWhenDiskConnected = false;
    // Unattended runs always announce a failure; a success only when this is on.
    bool notifyOnSuccess = false;

    friend bool operator==(const AutomationSettings&, const AutomationSettings&) = default;
};

namespace AutomationSettingsFile {

inline constexpr std::string_view fileName = "automation.json";

// "automation.json" in the support folder; throws PlatformError when the folder lookup fails.
std::filesystem::path defaultURL();

AutomationSettings load(const std::filesystem::path& url);
// Throws PlatformError when the file cannot be written.
void save(const std::filesystem::path& url, const AutomationSettings& settings);

std::string encode(const AutomationSettings& settings);
// None for text that is not such a record; a time outside the day counts as off.
std::optional<AutomationSettings> decode(std::string_view bytes);

} // namespace AutomationSettingsFile
} // namespace harbory
