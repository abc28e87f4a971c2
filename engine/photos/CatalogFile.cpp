#include "engine/photos/CatalogFile.h"

#include "engine/photos/CatalogError.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

namespace harbory {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string defaultDownloadError = "The network connection was lost.";
const std::string defaultRenderError = "The video could not be rendered.";

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// Reads one catalog; every check names the place in the file (assets[2].resources[0].file) so
// that the one error a user sees says what to fix.
class CatalogReader {
public:
    explicit CatalogReader(fs::path path) : path_(std::move(path)) {}

    CatalogFile read() {
        const json root = parse();
        if (!root.is_object()) {
            fail("the top level must be an object");
        }
        folder_ = canonicalFolder();

        CatalogFile catalog;
        catalog.name = text(root, "name", "").value_or(path_.stem().string());
        catalog.authorization = static_cast<long>(integer(root, "authorization", "").value_or(3));
        catalog.authorizationAfterRequest =
            static_cast<long>(integer(root, "authorizationAfterRequest", "").value_or(3));

        const json* assets = member(root, "assets");
        if (assets == nullptr) {
            fail("assets is missing");
        }
        if (!assets->is_array()) {
            fail("assets must be an array");
        }
        std::unordered_map<std::string, std::pair<std::size_t, AssetPtr>> byIdentifier;
        for (std::size_t i = 0; i < assets->size(); ++i) {
            const std::string where = "assets[" + std::to_string(i) + "]";
            auto asset = readAsset((*assets)[i], where);
            auto [it, inserted] = byIdentifier.try_emplace(asset->localIdentifier, i, AssetPtr{});
            if (!inserted) {
                fail(where + ".id " + inQuotes(asset->localIdentifier) +
                     " is already used by assets[" + std::to_string(it->second.first) + "]");
            }
            it->second.second = asset;
            catalog.assets.push_back(std::move(asset));
        }

        if (const json* albums = member(root, "albums")) {
            if (!albums->is_array()) {
                fail("albums must be an array");
            }
            for (std::size_t i = 0; i < albums->size(); ++i) {
                catalog.albums.push_back(
                    readAlbum((*albums)[i], "albums[" + std::to_string(i) + "]", byIdentifier));
            }
        }
        return catalog;
    }

private:
    [[noreturn]] void fail(const std::string& problem) const {
        throw CatalogError("The catalog " + path_.string() + " can't be used: " + problem + ".");
    }

    json parse() const {
        std::error_code ignored;
        if (fs::is_directory(path_, ignored)) {
            fail("it is a folder, not a file");
        }
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            fail(std::string("it can't be opened (") + std::strerror(errno) + ")");
        }
        std::ostringstream contents;
        contents << in.rdbuf();
        if (in.bad()) {
            fail("it can't be read");
        }
        try {
            return json::parse(contents.str());
        } catch (const json::parse_error& error) {
            // what() starts with the library's own tag; the rest reads "parse error at line 3,
            // column 7: syntax error while parsing ...".
            std::string message = error.what();
            if (auto start = message.find("] "); start != std::string::npos) {
                message.erase(0, start + 2);
            }
            fail("it is not valid JSON: " + message);
        }
    }

    fs::path canonicalFolder() const {
        std::error_code error;
        fs::path folder = fs::weakly_canonical(fs::absolute(path_, error).parent_path(), error);
        if (error) {
            fail("its folder can't be resolved (" + error.message() + ")");
        }
        return folder;
    }

    static const json* member(const json& object, const char* key) {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    static std::string name(const std::string& where, const char* key) {
        return where.empty() ? std::string(key) : where + "." + key;
    }

    std::optional<std::string> text(const json& object, const char* key,
                                    const std::string& where) const {
        const json* value = member(object, key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            fail(name(where, key) + " must be text");
        }
        return value->get<std::string>();
    }

    std::string requiredText(const json& object, const char* key, const std::string& where) const {
        auto value = text(object, key, where);
        if (!value) {
            fail(name(where, key) + " is missing");
        }
        return *value;
    }

    std::optional<std::int64_t> integer(const json& object, const char* key,
                                        const std::string& where) const {
        const json* value = member(object, key);
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_number_integer()) {
            fail(name(where, key) + " must be an integer");
        }
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(name(where, key) + " is too large");
        }
        return value->get<std::int64_t>();
    }

    std::int64_t count(const json& object, const char* key, const std::string& where) const {
        std::int64_t value = integer(object, key, where).value_or(0);
        if (value < 0) {
            fail(name(where, key) + " must not be negative");
        }
        return value;
    }

    bool boolean(const json& object, const char* key, const std::string& where) const {
        const json* value = member(object, key);
        if (value == nullptr) {
            return false;
        }
        if (!value->is_boolean()) {
            fail(name(where, key) + " must be true or false");
        }
        return value->get<bool>();
    }

    std::optional<double> number(const json& object, const char* key, const std::string& where,
                                 bool nullable) const {
        const json* value = member(object, key);
        if (value == nullptr || (nullable && value->is_null())) {
            return std::nullopt;
        }
        if (!value->is_number()) {
            fail(name(where, key) + (nullable ? " must be a number or null" : " must be a number"));
        }
        return value->get<double>();
    }

    void requireObject(const json& value, const std::string& where) const {
        if (!value.is_object()) {
            fail(where + " must be an object");
        }
    }

    // Resolves a path the catalog names to an absolute path of a regular file inside the
    // catalog's folder. Symbolic links are resolved first, so a link pointing out of the folder
    // is refused like "../".
    fs::path resolveFile(const std::string& relative, const std::string& where) const {
        if (relative.empty()) {
            fail(where + " is empty");
        }
        fs::path given(relative);
        if (given.is_absolute()) {
            fail(where + " " + inQuotes(relative) + " must be relative to the catalog's folder");
        }
        std::error_code error;
        fs::path resolved = fs::weakly_canonical(folder_ / given, error);
        if (error) {
            fail(where + " " + inQuotes(relative) + " can't be resolved (" + error.message() + ")");
        }
        fs::path inside = resolved.lexically_relative(folder_);
        if (inside.empty() || inside == "." || *inside.begin() == "..") {
            fail(where + " " + inQuotes(relative) + " leaves the catalog's folder");
        }
        auto status = fs::status(resolved, error);
        if (status.type() == fs::file_type::not_found) {
            fail(where + " " + inQuotes(relative) + " does not exist");
        }
        if (error) {
            fail(where + " " + inQuotes(relative) + " can't be read (" + error.message() + ")");
        }
        if (status.type() != fs::file_type::regular) {
            fail(where + " " + inQuotes(relative) + " is not a regular file");
        }
        return resolved;
    }

    TransferBehaviour readBehaviour(const json& object, const std::string& where,
                                    const std::string& defaultError, bool withFailTimes) const {
        TransferBehaviour behaviour;
        behaviour.latencyMs = count(object, "latencyMs", where);
        behaviour.bytesPerSecond = count(object, "bytesPerSecond", where);
        if (withFailTimes) {
            behaviour.failTimes = count(object, "failTimes", where);
        }
        behaviour.failAlways = boolean(object, "failAlways", where);
        behaviour.errorMessage = text(object, "errorMessage", where).value_or(defaultError);
        return behaviour;
    }

    std::shared_ptr<const CatalogResource> readResource(const json& value, const std::string& where,
                                                        const std::string& assetIdentifier,
                                                        std::size_t index) const {
        requireObject(value, where);
        auto resource = std::make_shared<CatalogResource>();
        auto type = integer(value, "type", where);
        if (!type) {
            fail(where + ".type is missing");
        }
        if (*type < std::numeric_limits<int>::min() || *type > std::numeric_limits<int>::max()) {
            fail(where + ".type is out of range");
        }
        resource->type = static_cast<int>(*type);
        resource->originalFilename = requiredText(value, "originalFilename", where);
        resource->uniformTypeIdentifier = text(value, "uti", where).value_or("");
        resource->fileSize = integer(value, "fileSize", where);
        resource->catalogPath = requiredText(value, "file", where);
        resource->file = resolveFile(resource->catalogPath, where + ".file");
        resource->assetIdentifier = assetIdentifier;
        resource->index = index;
        resource->download.errorMessage = defaultDownloadError;
        if (const json* download = member(value, "download")) {
            requireObject(*download, where + ".download");
            resource->download =
                readBehaviour(*download, where + ".download", defaultDownloadError, true);
        }
        return resource;
    }

    std::shared_ptr<const CatalogAsset> readAsset(const json& value,
                                                  const std::string& where) const {
        requireObject(value, where);
        auto asset = std::make_shared<CatalogAsset>();
        asset->localIdentifier = requiredText(value, "id", where);
        if (asset->localIdentifier.empty()) {
            fail(where + ".id is empty");
        }
        asset->creationDate = number(value, "creationDate", where, true);
        asset->modificationDate = number(value, "modificationDate", where, true);
        auto mediaType = integer(value, "mediaType", where).value_or(MediaType::image);
        if (mediaType < std::numeric_limits<int>::min() ||
            mediaType > std::numeric_limits<int>::max()) {
            fail(where + ".mediaType is out of range");
        }
        asset->mediaType = static_cast<int>(mediaType);
        asset->mediaSubtypes = static_cast<std::uint64_t>(count(value, "mediaSubtypes", where));
        asset->pixelWidth = integer(value, "pixelWidth", where).value_or(0);
        asset->pixelHeight = integer(value, "pixelHeight", where).value_or(0);
        asset->isHidden = boolean(value, "hidden", where);
        asset->isFavorite = boolean(value, "favorite", where);

        if (const json* location = member(value, "location"); location && !location->is_null()) {
            const std::string at = where + ".location";
            if (!location->is_object()) {
                fail(at + " must be an object or null");
            }
            auto latitude = number(*location, "latitude", at, false);
            auto longitude = number(*location, "longitude", at, false);
            if (!latitude || !longitude) {
                fail(at + " needs latitude and longitude");
            }
            asset->location = GeoLocation{*latitude, *longitude};
        }

        if (const json* resources = member(value, "resources")) {
            if (!resources->is_array()) {
                fail(where + ".resources must be an array");
            }
            for (std::size_t i = 0; i < resources->size(); ++i) {
                asset->resources.push_back(
                    readResource((*resources)[i], where + ".resources[" + std::to_string(i) + "]",
                                 asset->localIdentifier, i));
            }
        }

        if (const json* render = member(value, "render"); render && !render->is_null()) {
            const std::string at = where + ".render";
            if (!render->is_object()) {
                fail(at + " must be an object or null");
            }
            RenderSource source;
            source.catalogPath = requiredText(*render, "file", at);
            source.file = resolveFile(source.catalogPath, at + ".file");
            source.behaviour = readBehaviour(*render, at, defaultRenderError, false);
            asset->render = std::move(source);
        }
        return asset;
    }

    CollectionPtr readAlbum(
        const json& value, const std::string& where,
        const std::unordered_map<std::string, std::pair<std::size_t, AssetPtr>>& assets) const {
        requireObject(value, where);
        auto album = std::make_shared<CatalogAlbum>();
        if (const json* title = member(value, "title"); title && !title->is_null()) {
            if (!title->is_string()) {
                fail(where + ".title must be text or null");
            }
            album->localizedTitle = title->get<std::string>();
        }
        album->subtype = integer(value, "subtype", where).value_or(AlbumSubtype::regular);
        if (const json* members = member(value, "assets")) {
            if (!members->is_array()) {
                fail(where + ".assets must be an array");
            }
            for (std::size_t i = 0; i < members->size(); ++i) {
                const json& identifier = (*members)[i];
                if (!identifier.is_string()) {
                    fail(where + ".assets[" + std::to_string(i) + "] must be text");
                }
                // Albums may name assets the catalog no longer holds; they are skipped.
                if (auto it = assets.find(identifier.get<std::string>()); it != assets.end()) {
                    album->assets.push_back(it->second.second);
                }
            }
        }
        return album;
    }

    fs::path path_;
    fs::path folder_;
};

} // namespace

CatalogFile CatalogFile::load(const std::filesystem::path& path) {
    return CatalogReader(path).read();
}

} // namespace harbory
