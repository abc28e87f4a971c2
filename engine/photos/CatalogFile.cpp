#include "engine/photos/CatalogFile.h"

#include "engine/RawImageTypes.h"
#include "engine/photos/CatalogError.h"
#include "engine/photos/UniqueFd.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <sys/stat.h>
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
        // The folder is resolved before parsing because assets are checked while the file is
        // read; a failure is reported in its usual place, after the JSON itself.
        std::optional<std::string> folderProblem = resolveFolder();
        const json root = parse(!folderProblem);
        if (!root.is_object()) {
            fail("the top level must be an object");
        }
        if (folderProblem) {
            fail(*folderProblem);
        }

        CatalogFile catalog;
        catalog.folder = folder_;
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
        if (streamed_.problem) {
            throw *streamed_.problem;
        }
        if (const json* albums = member(root, "albums")) {
            if (!albums->is_array()) {
                fail("albums must be an array");
            }
            for (std::size_t i = 0; i < albums->size(); ++i) {
                catalog.albums.push_back(
                    readAlbum((*albums)[i], "albums[" + std::to_string(i) + "]", streamed_));
            }
        }
        // Last: the albums look their assets up in the streamed list.
        streamed_.byIdentifier.clear();
        catalog.assets = std::move(streamed_.assets);
        return catalog;
    }

private:
    [[noreturn]] void fail(const std::string& problem) const {
        throw CatalogError("The catalog " + path_.string() + " can't be used: " + problem + ".");
    }

    // The assets of the top-level "assets" array, read one element at a time while the file is
    // parsed so that only one asset's JSON is held at once. The first problem found is kept and
    // raised after the JSON as a whole has been found valid, so errors come in the same order
    // as when checking a fully parsed document.
    struct StreamedAssets {
        std::vector<AssetPtr> assets;
        // Each identifier to its asset's position; the keys view the assets' own identifiers.
        std::unordered_map<std::string_view, std::size_t> byIdentifier;
        std::optional<CatalogError> problem;
        std::size_t next = 0;
        bool inside = false;

        void reset() { *this = StreamedAssets{}; }
    };

    void takeAsset(const json& value) {
        const std::size_t i = streamed_.next++;
        if (streamed_.problem) {
            return;
        }
        const std::string where = "assets[" + std::to_string(i) + "]";
        try {
            auto asset = readAsset(value, where);
            auto [it, inserted] = streamed_.byIdentifier.try_emplace(asset->localIdentifier, i);
            if (!inserted) {
                fail(where + ".id " + inQuotes(asset->localIdentifier) +
                     " is already used by assets[" + std::to_string(it->second) + "]");
            }
            streamed_.assets.push_back(std::move(asset));
        } catch (const CatalogError& error) {
            streamed_.problem = error;
            streamed_.byIdentifier.clear();
            streamed_.assets.clear();
        }
    }

    // Depths as the parser counts them: the top-level object's keys and values at 1, the
    // elements of its arrays at 2. A repeated "assets" key replaces the earlier array, as it
    // does in a parsed document.
    bool onParseEvent(int depth, json::parse_event_t event, json& parsed, bool checkAssets) {
        using Event = json::parse_event_t;
        if (depth == 1) {
            if (event == Event::key) {
                topLevelKey_ = parsed.get<std::string>();
            } else if (event == Event::array_start && topLevelKey_ == "assets") {
                streamed_.reset();
                streamed_.inside = true;
            } else if (event == Event::array_end) {
                streamed_.inside = false;
            }
            return true;
        }
        if (depth == 2 && streamed_.inside &&
            (event == Event::object_end || event == Event::array_end || event == Event::value)) {
            if (checkAssets) {
                takeAsset(parsed);
            }
            return false;
        }
        return true;
    }

    json parse(bool checkAssets) {
        std::error_code ignored;
        if (fs::is_directory(path_, ignored)) {
            fail("it is a folder, not a file");
        }
        {
            // Looked at without waiting first: opening a FIFO for reading would block until
            // something writes to it.
            UniqueFd probe(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            struct stat info {};
            if (probe.valid() && ::fstat(probe.get(), &info) == 0 && !S_ISREG(info.st_mode)) {
                fail("it is not a regular file");
            }
        }
        std::vector<char> buffer(1 << 20);
        std::ifstream in;
        in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        in.open(path_, std::ios::binary);
        if (!in) {
            fail(std::string("it can't be opened (") + std::strerror(errno) + ")");
        }
        json root;
        try {
            root = json::parse(
                in, [this, checkAssets](int depth, json::parse_event_t event, json& parsed) {
                    return onParseEvent(depth, event, parsed, checkAssets);
                });
        } catch (const json::parse_error& error) {
            if (in.bad()) {
                fail("it can't be read");
            }
            // what() starts with the library's own tag; the rest reads "parse error at line 3,
            // column 7: syntax error while parsing ...".
            std::string message = error.what();
            if (auto start = message.find("] "); start != std::string::npos) {
                message.erase(0, start + 2);
            }
            fail("it is not valid JSON: " + message);
        } catch (const json::out_of_range& error) {
            // A number too large for a double (1e400): the parser says which, not where.
            const std::streamoff offset = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
            std::string message = error.what();
            if (auto start = message.find("] "); start != std::string::npos) {
                message.erase(0, start + 2);
            }
            fail("it is not valid JSON: " + message + placeOf(offset));
        }
        if (in.bad()) {
            fail("it can't be read");
        }
        return root;
    }

    // " at line L, column C" for the character just before byte `offset` of the file, or nothing
    // when the offset is unknown.
    std::string placeOf(std::streamoff offset) const {
        if (offset <= 0) {
            return {};
        }
        std::ifstream again(path_, std::ios::binary);
        std::size_t line = 1;
        std::size_t column = 0;
        char c = 0;
        for (std::streamoff i = 0; i < offset - 1 && again.get(c); ++i) {
            if (c == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return " at line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    std::optional<std::string> resolveFolder() {
        std::error_code error;
        folder_ = fs::weakly_canonical(fs::absolute(path_, error).parent_path(), error);
        if (error) {
            return "its folder can't be resolved (" + error.message() + ")";
        }
        return std::nullopt;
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
    std::string resolveFile(const std::string& relative, const std::string& where) {
        if (auto resolved = resolveCommonFile(relative)) {
            return *std::move(resolved);
        }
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
        return resolved.native();
    }

    // The usual case, at one system call per file: a plain relative path ("blobs/000/a.jpg",
    // no "." or ".." parts) naming a regular file, not a link, in a folder already resolved
    // inside the catalog's folder. Many resources share few folders, so each folder is resolved
    // once. Anything else answers nothing and takes the full resolution, which gives the
    // precise error.
    std::optional<std::string> resolveCommonFile(const std::string& relative) {
        const std::size_t slash = relative.rfind('/');
        const std::string_view name = slash == std::string::npos
                                          ? std::string_view(relative)
                                          : std::string_view(relative).substr(slash + 1);
        if (!isPlainRelativePath(relative)) {
            return std::nullopt;
        }
        const std::string parent =
            slash == std::string::npos ? std::string() : relative.substr(0, slash);
        auto found = resolvedFolders_.find(parent);
        if (found == resolvedFolders_.end()) {
            found = resolvedFolders_.emplace(parent, resolveInnerFolder(parent)).first;
        }
        if (!found->second) {
            return std::nullopt;
        }
        const std::string& folder = *found->second;
        // Looked up through the folder's descriptor: one name to find instead of the whole path.
        if (openFolder_ != folder || !openFolderFd_.valid()) {
            openFolderFd_ = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            openFolder_ = folder;
        }
        std::string file = folder;
        if (file.back() != '/') {
            file += '/';
        }
        file += name;
        struct stat info {};
        const int status = openFolderFd_.valid()
                               ? ::fstatat(openFolderFd_.get(), std::string(name).c_str(), &info,
                                           AT_SYMLINK_NOFOLLOW)
                               : ::lstat(file.c_str(), &info);
        if (status != 0 || !S_ISREG(info.st_mode)) {
            return std::nullopt;
        }
        return file;
    }

    // Non-empty, not absolute, and no empty, "." or ".." part.
    static bool isPlainRelativePath(std::string_view relative) {
        if (relative.empty() || relative.front() == '/') {
            return false;
        }
        std::size_t start = 0;
        while (true) {
            const std::size_t end = relative.find('/', start);
            const std::string_view part =
                relative.substr(start, end == std::string_view::npos ? end : end - start);
            if (part.empty() || part == "." || part == "..") {
                return false;
            }
            if (end == std::string_view::npos) {
                return true;
            }
            start = end + 1;
        }
    }

    // The canonical form of `folder` (relative to the catalog's folder, empty for the folder
    // itself) when it is an existing folder inside the catalog's folder; none otherwise.
    std::optional<std::string> resolveInnerFolder(const std::string& folder) const {
        if (folder.empty()) {
            return folder_.native();
        }
        std::error_code error;
        fs::path resolved = fs::canonical(folder_ / folder, error);
        if (error || !fs::is_directory(resolved, error) || error) {
            return std::nullopt;
        }
        fs::path inside = resolved.lexically_relative(folder_);
        if (inside.empty() || inside == "." || *inside.begin() == "..") {
            return std::nullopt;
        }
        return resolved.native();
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

    // Seconds since 1970 between the years 1 and 9999, the dates an archive folder can name.
    std::optional<double> date(const json& object, const char* key,
                               const std::string& where) const {
        constexpr double earliest = -62135596800.0; // 0001-01-01T00:00:00Z
        constexpr double latest = 253402300799.0;   // 9999-12-31T23:59:59Z
        std::optional<double> value = number(object, key, where, true);
        if (value && !(std::isfinite(*value) && *value >= earliest && *value <= latest)) {
            fail(name(where, key) + " is out of range (years 1 to 9999)");
        }
        return value;
    }

    std::shared_ptr<const CatalogResource> readResource(const json& value, const std::string& where,
                                                        const std::string& assetIdentifier,
                                                        std::size_t index) {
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
        resource->isRaw = isRawImageType(resource->uniformTypeIdentifier);
        resource->fileSize = integer(value, "fileSize", where);
        // Sizes beyond what a double holds exactly are no file's; the sums stay meaningful.
        constexpr std::int64_t largestSize = std::int64_t{1} << 53;
        if (resource->fileSize && (*resource->fileSize < 0 || *resource->fileSize > largestSize)) {
            fail(where + ".fileSize is out of range (0 to " + std::to_string(largestSize) + ")");
        }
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

    std::shared_ptr<const CatalogAsset> readAsset(const json& value, const std::string& where) {
        requireObject(value, where);
        auto asset = std::make_shared<CatalogAsset>();
        asset->localIdentifier = requiredText(value, "id", where);
        if (asset->localIdentifier.empty()) {
            fail(where + ".id is empty");
        }
        asset->creationDate = date(value, "creationDate", where);
        asset->modificationDate = date(value, "modificationDate", where);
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
            asset->render = std::make_shared<const RenderSource>(std::move(source));
        }
        return asset;
    }

    CollectionPtr readAlbum(const json& value, const std::string& where,
                            const StreamedAssets& assets) const {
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
                const auto it = assets.byIdentifier.find(identifier.get_ref<const std::string&>());
                if (it != assets.byIdentifier.end()) {
                    album->assets.push_back(assets.assets[it->second]);
                }
            }
        }
        return album;
    }

    fs::path path_;
    fs::path folder_;
    std::string topLevelKey_;
    std::unordered_map<std::string, std::optional<std::string>> resolvedFolders_;
    std::string openFolder_;
    UniqueFd openFolderFd_;
    StreamedAssets streamed_;
};

} // namespace

CatalogFile CatalogFile::load(const std::filesystem::path& path) {
    return CatalogReader(path).read();
}

} // namespace harbory
