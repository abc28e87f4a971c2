/*
 * Converts the settings to and from one flat JSON object and moves that text to and from disk
 * through AtomicFile. load passes the file's bytes to decode, and save hands encode's text to
 * write, so both directions depend on the same key names. Reading judges each key alone: a bad
 * value costs only its own setting.
 */
#include "core/AutomationSettings.h"

#include "core/AtomicFile.h"
#include "core/SupportFolder.h"

#include <nlohmann/json.hpp>

namespace harbory::AutomationSettingsFile {

std::filesystem::path defaultURL() {
    return SupportFolder::file(fileName);
}

AutomationSettings load(const std::filesystem::path& url) {
    const auto bytes = AtomicFile::read(url);
    if (!bytes) {
        return {};
    }
    return decode(*bytes).value_or(AutomationSettings{});
}

void save(const std::filesystem::path& url, const AutomationSettings& settings) {
    AtomicFile::write(url, encode(settings));
}

std::string encode(const AutomationSettings& settings) {
    nlohmann::json object = {{"syncWhenDiskConnected", settings.syncWhenDiskConnected},
                             {"notifyOnSuccess", settings.notifyOnSuccess}};
    // An absent time is left out rather than written as null; decode reads the missing key back as
    // none.
    if (settings.dailyAtMinute) {
        object["dailyAtMinute"] = *settings.dailyAtMinute;
    }
    return object.dump();
}

std::optional<AutomationSettings> decode(std::string_view bytes) {
    // With exceptions turned off, damaged text parses to a discarded value, which is not an
    // object.
    const auto object = nlohmann::json::parse(bytes, nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    AutomationSettings settings;
    const auto flag = [&object](const char* name) {
        const auto it = object.find(name);
        return it != object.end() && it->is_boolean() && it->get<bool>();
    };
    settings.syncWhenDiskConnected = flag("syncWhenDiskConnected");
    settings.notifyOnSuccess = flag("notifyOnSuccess");
    if (const auto it = object.find("dailyAtMinute");
        it != object.end() && it->is_number_integer()) {
        const auto minute = it->get<long long>();
        // Tested before narrowing to int, so a huge number can't wrap into a valid minute: 1439 is
        // kept, 1440 and -1 leave the time off.
        if (minute >= 0 && minute < 24 * 60) {
            settings.dailyAtMinute = static_cast<int>(minute);
        }
    }
    return settings;
}

} // namespace harbory::AutomationSettingsFile
