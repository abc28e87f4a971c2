// Keeps AppSettings in "settings.json" in the support folder. Reading never fails (a missing or
// damaged file gives the default settings) and writing is best-effort: the file is replaced
// whole, so a failed write leaves the previous settings in place.
//
// No lock: the controller uses the store from the main thread. Two stores on one file replace
// each other's writes whole, never interleaved.
#pragma once

#include "core/AppSettings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory {

class SettingsStore {
public:
    static constexpr std::string_view fileName = "settings.json";
    // Where the settings live for this process when the support folder cannot be made.
    static constexpr std::string_view fallbackFileName = "harbory-settings.json";

    // "settings.json" in the support folder; throws PlatformError when the folder lookup fails.
    static std::filesystem::path defaultURL();

    // The store at defaultURL, or at the fallback file in the temporary directory.
    SettingsStore();
    explicit SettingsStore(std::filesystem::path url);

    // The process-wide store, built on first use with the constructor without arguments.
    static SettingsStore& shared();

    const std::filesystem::path& url() const { return url_; }

    AppSettings load() const;
    void save(const AppSettings& settings) const;

    // The file format, exposed for tests and tools: a compact JSON object. decode gives no value
    // for text the store would treat as unreadable.
    static std::string encode(const AppSettings& settings);
    static std::optional<AppSettings> decode(std::string_view bytes);

private:
    std::filesystem::path url_;
};

} // namespace harbory
