/*
 * Turns AppSettings into JSON text and back, and moves that text through AtomicFile. save encodes
 * and then writes, load reads and then decodes, and both directions share the key names below, so
 * renaming one loses the value already stored under it. The path is fixed at construction and no
 * settings are cached, so each load reads the file again.
 */
#include "core/SettingsStore.h"

#include "core/AtomicFile.h"
#include "core/Base64.h"
#include "core/SupportFolder.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace harbory {

namespace {

constexpr const char* policyKey = "resourcePolicy";
constexpr const char* bookmarkKey = "destinationBookmark";
constexpr const char* libraryBookmarkKey = "libraryBookmark";

std::filesystem::path fallbackURL() {
    std::error_code error;
    // The error_code overload reports a failed lookup without throwing, which lets "/tmp" stand
    // in.
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        folder = "/tmp";
    }
    return folder / SettingsStore::fallbackFileName;
}

// Catching here matters because the default constructor calls this in its initialiser list: an
// exception would otherwise come out of the first shared() call.
std::filesystem::path defaultOrFallbackURL() {
    try {
        return SettingsStore::defaultURL();
    } catch (const std::exception&) {
        return fallbackURL();
    }
}

} // namespace

std::filesystem::path SettingsStore::defaultURL() {
    return SupportFolder::file(fileName);
}

SettingsStore::SettingsStore() : url_(defaultOrFallbackURL()) {}

SettingsStore::SettingsStore(std::filesystem::path url) : url_(std::move(url)) {}

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

AppSettings SettingsStore::load() const {
    auto bytes = AtomicFile::read(url_);
    if (!bytes) {
        return {};
    }
    // Decoding is all or nothing: a file with a valid policy but the number 5 as a bookmark gives
    // the defaults for the policy too.
    return decode(*bytes).value_or(AppSettings{});
}

void SettingsStore::save(const AppSettings& settings) const {
    try {
        // encode is inside the try as well, so a failure to build the text is dropped like a
        // failed write, and the caller learns of neither.
        AtomicFile::write(url_, encode(settings));
    } catch (const std::exception&) {
        // Best-effort by design: the next launch sees the previous settings.
    }
}

std::string SettingsStore::encode(const AppSettings& settings) {
    nlohmann::json object = nlohmann::json::object();
    object[policyKey] = std::string(rawValue(settings.resourcePolicy));
    // An unset bookmark leaves its key out. A set one goes through Base64 because dump throws on a
    // string that is not valid UTF-8.
    if (settings.destinationBookmark) {
        object[bookmarkKey] = Base64::encode(*settings.destinationBookmark);
    }
    if (settings.libraryBookmark) {
        object[libraryBookmarkKey] = Base64::encode(*settings.libraryBookmark);
    }
    return object.dump();
}

std::optional<AppSettings> SettingsStore::decode(std::string_view bytes) {
    nlohmann::json object = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, unparsable text becomes a discarded value, which is not an object
    // either, so this one test covers both damage and a wrong top-level type.
    if (!object.is_object()) {
        return std::nullopt;
    }
    AppSettings settings;
    // null counts as absent for both keys; any other non-string makes the file unreadable.
    if (auto policy = object.find(policyKey); policy != object.end() && !policy->is_null()) {
        if (!policy->is_string()) {
            return std::nullopt;
        }
        // An unknown policy (a newer version's, or a typo) falls back to the default alone.
        settings.resourcePolicy = resourcePolicyFromRaw(policy->get_ref<const std::string&>())
                                      .value_or(defaultResourcePolicy);
    }
    // Both bookmarks follow the same rules: null is absent, anything but Base64 text is damage.
    for (auto [key, field] : {std::pair{bookmarkKey, &settings.destinationBookmark},
                              std::pair{libraryBookmarkKey, &settings.libraryBookmark}}) {
        auto bookmark = object.find(key);
        if (bookmark == object.end() || bookmark->is_null()) {
            continue;
        }
        if (!bookmark->is_string()) {
            return std::nullopt;
        }
        *field = Base64::decode(bookmark->get_ref<const std::string&>());
        if (!*field) {
            return std::nullopt;
        }
    }
    return settings;
}

} // namespace harbory
