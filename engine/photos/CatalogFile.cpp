#include "engine/photos/CatalogFile.h"

#include "engine/RawImageTypes.h"
#include "engine/photos/CatalogError.h"
#include "engine/photos/CatalogNumbers.h"
#include "engine/photos/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <functional>
#include <simdjson.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace harbory {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string defaultDownloadError(catalogDownloadError);
const std::string defaultRenderError = "The video could not be rendered.";

// Seconds since 1970 between the years 1 and 9999, the dates an archive folder can name.
constexpr double earliestDate = -62135596800.0; // 0001-01-01T00:00:00Z
constexpr double latestDate = 253402300799.0;   // 9999-12-31T23:59:59Z
// Sizes beyond what a double holds exactly are no file's; the sums stay meaningful.
constexpr std::int64_t largestFileSize = std::int64_t{1} << 53;

// The records behind the handles of every catalog's albums.
const HandleIssuer<CatalogAlbum> albumRecords;

// An asset being read, until it is added to its catalog's assets.
struct AssetBeingRead {
    PhotoAsset asset;
    std::vector<CatalogResourceInput> resources;
    std::shared_ptr<const RenderSource> render;
};

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// The names of one folder's regular files, read from a listing of the folder rather than by
// a look-up per name: a catalog names thousands of files in each of its folders. Filled once a
// folder has been asked about often enough to repay the listing, so that a few files in a
// vast folder cost a few look-ups. A name not among them is not known to be missing (the
// folder may not say what type an entry is); the caller looks it up itself.
class RegularFileNames {
public:
    // Answers whether `name` was listed as a regular file; fills the list on the
    // `listAfter`-th question. `folderFd` may be opened with O_PATH.
    bool has(int folderFd, std::string_view name) {
        if (!listed_ && ++questions_ >= listAfter) {
            list(folderFd);
        }
        return listed_ && std::binary_search(names_.begin(), names_.end(), name);
    }

private:
    static constexpr int listAfter = 32;

    void list(int folderFd) {
        listed_ = true;
        const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        // Owns the descriptor from here on, closed with the listing.
        DIR* folder = ::fdopendir(fd);
        if (folder == nullptr) {
            ::close(fd);
            return;
        }
        std::vector<std::pair<std::size_t, std::size_t>> places;
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_type == DT_REG) {
                const std::size_t length = std::strlen(entry->d_name);
                places.emplace_back(text_.size(), length);
                text_.append(entry->d_name, length);
            }
        }
        ::closedir(folder);
        names_.reserve(places.size());
        for (const auto& [start, length] : places) {
            names_.emplace_back(text_.data() + start, length);
        }
        std::sort(names_.begin(), names_.end());
    }

    int questions_ = 0;
    bool listed_ = false;
    std::string text_;
    std::vector<std::string_view> names_;
};

// Reads one catalog; every check names the place in the file (assets[2].resources[0].file) so
// that the one error a user sees says what to fix.
class CatalogReader {
public:
    // Meant for a single read(), which moves the collected assets out of the reader.
    explicit CatalogReader(fs::path path) : path_(std::move(path)) {}

    CatalogFile read() {
        if (auto catalog = readFast()) {
            return *std::move(catalog);
        }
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
        streamed_.byIdentifier = {};
        catalog.assets = std::move(streamed_.assets);
        return catalog;
    }

private:
    // The fast reader answers only for a catalog it finds sound in every respect the full
    // reader checks. Anything else (a problem to describe, or a rare form such as a repeated
    // key) is left to the full reader, which says what is wrong, with line and column where
    // the JSON itself is at fault.
    struct LeaveToFullReader {};

    std::optional<CatalogFile> readFast() {
        try {
            return readFastOrLeave();
        } catch (const LeaveToFullReader&) {
        } catch (const simdjson::simdjson_error&) {
        } catch (const CatalogError&) {
        }
        streamed_.reset(folder_.native());
        resolvedFolders_.clear();
        openFolder_.clear();
        openFolderFd_ = UniqueFd();
        regularFileNames_.clear();
        openFolderNames_ = nullptr;
        return std::nullopt;
    }

    // The catalog's bytes read front to back in blocks, so that a catalog of a million assets
    // is never held whole: only the value being looked at stays in memory.
    class BlockReader {
    public:
        // None when `path` is not a regular file that can be opened.
        static std::optional<BlockReader> open(const fs::path& path) {
            UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            struct stat info {};
            if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
                return std::nullopt;
            }
            return BlockReader(std::move(fd));
        }

        // The bytes already read from `position` on (counted from the start of the file, not
        // before the last forget()), reading more when there are none; empty at the end of the
        // file. Valid until the next call that reads. A read error is left to the full reader.
        std::string_view from(std::size_t position) {
            while (position >= start_ + bytes_.size()) {
                if (ended_) {
                    return {};
                }
                fill();
            }
            return std::string_view(bytes_).substr(position - start_);
        }

        // The byte at `position`, or none at the end of the file.
        std::optional<char> at(std::size_t position) {
            const std::string_view bytes = from(position);
            if (bytes.empty()) {
                return std::nullopt;
            }
            return bytes.front();
        }

        // Bytes [from, to), all already read by at().
        std::string_view view(std::size_t from, std::size_t to) const {
            return {bytes_.data() + (from - start_), to - from};
        }

        // Lets go of the bytes before `position`, which are never asked for again.
        void forget(std::size_t position) {
            if (position - start_ >= block) {
                bytes_.erase(0, position - start_);
                start_ = position;
            }
        }

    private:
        static constexpr std::size_t block = std::size_t{1} << 20;

        explicit BlockReader(UniqueFd fd) : fd_(std::move(fd)) {}

        void fill() {
            const std::size_t old = bytes_.size();
            bytes_.resize(old + block);
            while (true) {
                const ssize_t got = ::read(fd_.get(), bytes_.data() + old, block);
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got < 0) {
                    throw LeaveToFullReader{};
                }
                bytes_.resize(old + static_cast<std::size_t>(got));
                ended_ = got == 0;
                return;
            }
        }

        UniqueFd fd_;
        std::string bytes_;
        std::size_t start_ = 0;
        bool ended_ = false;
    };

    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    // The position of the first byte at or after `position` that is not white space.
    static std::size_t skipSpace(BlockReader& in, std::size_t position) {
        while (true) {
            const auto c = in.at(position);
            if (!c || !isSpace(*c)) {
                return position;
            }
            ++position;
        }
    }

    // The position just past the JSON value starting at `position`, found by matching quotes
    // and brackets only. It needs to be right for valid JSON alone: the value is then read in
    // full by the JSON reader, which refuses a wrong extent as it refuses any invalid text.
    // Every byte of the assets passes through here, so it walks the bytes already read in one
    // loop rather than asking for them one at a time.
    static std::size_t skipValue(BlockReader& in, std::size_t position) {
        int depth = 0;
        bool inText = false;
        bool escaped = false;
        // A number or literal: it ends before the next separator or space.
        bool inScalar = false;
        while (true) {
            const std::string_view bytes = in.from(position);
            if (bytes.empty()) {
                if (inScalar) {
                    return position;
                }
                throw LeaveToFullReader{};
            }
            for (const char c : bytes) {
                if (inScalar) {
                    if (isSpace(c) || c == ',' || c == '}' || c == ']') {
                        return position;
                    }
                    ++position;
                    continue;
                }
                ++position;
                if (inText) {
                    if (escaped) {
                        escaped = false;
                    } else if (c == '\\') {
                        escaped = true;
                    } else if (c == '"') {
                        inText = false;
                        if (depth == 0) {
                            return position;
                        }
                    }
                } else if (c == '"') {
                    inText = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth <= 0) {
                        if (depth < 0) {
                            throw LeaveToFullReader{};
                        }
                        return position;
                    }
                } else if (depth == 0) {
                    inScalar = true;
                }
            }
        }
    }

    // A top-level key: plain printable ASCII without escapes, or the full reader decides.
    static std::string readKey(BlockReader& in, std::size_t& position) {
        if (in.at(position) != '"') {
            throw LeaveToFullReader{};
        }
        std::string key;
        for (++position;; ++position) {
            const auto c = in.at(position);
            if (!c || *c == '\\' || *c < 0x20 || *c > 0x7e) {
                throw LeaveToFullReader{};
            }
            if (*c == '"') {
                ++position;
                return key;
            }
            key += *c;
        }
    }

    // Reads one JSON value, the text `text`, in full: `use` gets it as the only element of an
    // array, and nothing may be left of it after.
    template <typename Use> void readValue(std::string_view text, Use&& use) {
        value_.clear();
        value_ += '[';
        value_ += text;
        value_ += ']';
        const std::size_t length = value_.size();
        // The zeroed padding the JSON reader may read past the end.
        value_.append(simdjson::SIMDJSON_PADDING, '\0');
        simdjson::ondemand::document document =
            parser_.iterate(simdjson::padded_string_view(value_.data(), length, value_.size()));
        simdjson::ondemand::array array = document.get_array();
        std::size_t count = 0;
        for (auto element : array) {
            if (count++ != 0) {
                throw LeaveToFullReader{};
            }
            use(element.value());
        }
        if (count != 1 || document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
            throw LeaveToFullReader{};
        }
    }

    CatalogFile readFastOrLeave() {
        if (resolveFolder()) {
            throw LeaveToFullReader{};
        }
        auto opened = BlockReader::open(path_);
        if (!opened) {
            throw LeaveToFullReader{};
        }
        BlockReader& in = *opened;

        CatalogFile catalog;
        catalog.folder = folder_;
        std::optional<std::string> name;
        std::optional<std::int64_t> authorization;
        std::optional<std::int64_t> authorizationAfterRequest;
        bool sawAssets = false;
        std::optional<std::vector<FastAlbum>> albums;

        std::size_t at = skipSpace(in, 0);
        if (in.at(at) != '{') {
            throw LeaveToFullReader{};
        }
        at = skipSpace(in, at + 1);
        bool first = true;
        while (in.at(at) != '}' || !first) {
            if (!first) {
                // After a member: a comma and the next, or the end of the object.
                if (in.at(at) == '}') {
                    break;
                }
                if (in.at(at) != ',') {
                    throw LeaveToFullReader{};
                }
                at = skipSpace(in, at + 1);
            }
            first = false;
            const std::string key = readKey(in, at);
            at = skipSpace(in, at);
            if (in.at(at) != ':') {
                throw LeaveToFullReader{};
            }
            at = skipSpace(in, at + 1);
            if (key == "assets" && in.at(at) == '[') {
                once(sawAssets);
                sawAssets = true;
                at = readAssets(in, at);
            } else if (key == "albums" && in.at(at) == '[') {
                once(albums.has_value());
                albums.emplace();
                at = readElements(in, at, [&](simdjson::ondemand::value value) {
                    albums->push_back(fastAlbum(value));
                });
            } else {
                const std::size_t end = skipValue(in, at);
                readValue(in.view(at, end), [&](simdjson::ondemand::value value) {
                    if (key == "name") {
                        once(name.has_value());
                        name = std::string(fastText(value));
                    } else if (key == "authorization") {
                        once(authorization.has_value());
                        authorization = fastInteger(value);
                    } else if (key == "authorizationAfterRequest") {
                        once(authorizationAfterRequest.has_value());
                        authorizationAfterRequest = fastInteger(value);
                    } else if (key == "assets") {
                        // Not an array: the full reader says so.
                        throw LeaveToFullReader{};
                    } else if (key == "albums") {
                        once(albums.has_value());
                        albums.emplace();
                        for (auto element : value.get_array()) {
                            albums->push_back(fastAlbum(element.value()));
                        }
                    } else {
                        validate(value);
                    }
                });
                at = end;
            }
            in.forget(at);
            at = skipSpace(in, at);
        }
        // Nothing may follow the top-level object.
        if (in.at(skipSpace(in, at + 1)) || !sawAssets) {
            throw LeaveToFullReader{};
        }
        catalog.name = name.value_or(path_.stem().string());
        catalog.authorization = static_cast<long>(authorization.value_or(3));
        catalog.authorizationAfterRequest =
            static_cast<long>(authorizationAfterRequest.value_or(3));
        // The assets' positions in the order of their identifiers' hashes: a repeated
        // identifier is left to the full reader, which names both assets, and the albums find
        // their members here. Sorting numbers costs a fraction of a hash table per asset, and of
        // sorting the identifiers themselves, whose comparisons reach into every asset.
        // Each entry is 32 bits of the identifier's hash above the asset's position: half the
        // room of a pair, at the peak of the catalog's memory, for a few more equal hashes.
        const CatalogAssets& assets = *streamed_.assets;
        const auto hashOf = [](std::string_view identifier) {
            const auto hash = static_cast<std::uint64_t>(std::hash<std::string_view>()(identifier));
            return static_cast<std::uint32_t>(hash ^ hash >> 32);
        };
        const auto positionOf = [](std::uint64_t entry) {
            return static_cast<std::uint32_t>(entry);
        };
        const auto hashIn = [](std::uint64_t entry) {
            return static_cast<std::uint32_t>(entry >> 32);
        };
        std::vector<std::uint64_t> byIdentifier;
        byIdentifier.reserve(assets.count());
        for (std::size_t i = 0; i < assets.count(); ++i) {
            byIdentifier.push_back(std::uint64_t{hashOf(assets.identifier(i))} << 32 | i);
        }
        std::sort(byIdentifier.begin(), byIdentifier.end());
        // Only identifiers of equal hashes, next to each other now, can be equal.
        for (std::size_t i = 0; i < byIdentifier.size(); ++i) {
            for (std::size_t j = i + 1;
                 j < byIdentifier.size() && hashIn(byIdentifier[j]) == hashIn(byIdentifier[i]);
                 ++j) {
                if (assets.identifier(positionOf(byIdentifier[i])) ==
                    assets.identifier(positionOf(byIdentifier[j]))) {
                    throw LeaveToFullReader{};
                }
            }
        }
        if (albums) {
            for (FastAlbum& fast : *albums) {
                auto album = std::make_shared<AssetCollection>();
                auto record = std::make_shared<CatalogAlbum>();
                record->assets = streamed_.assets;
                album->localizedTitle = std::move(fast.title);
                album->subtype = CatalogNumbers::albumSubtype(fast.subtype);
                for (const std::string& identifier : fast.members) {
                    const std::uint32_t wanted = hashOf(identifier);
                    for (auto it = std::lower_bound(byIdentifier.begin(), byIdentifier.end(),
                                                    std::uint64_t{wanted} << 32);
                         it != byIdentifier.end() && hashIn(*it) == wanted; ++it) {
                        if (assets.identifier(positionOf(*it)) == identifier) {
                            record->members.push_back(positionOf(*it));
                            break;
                        }
                    }
                }
                album->handle = albumRecords.issue(std::move(record));
                catalog.albums.push_back(std::move(album));
            }
        }
        catalog.assets = std::move(streamed_.assets);
        return catalog;
    }

    // Reads the elements of the "assets" array starting at `at` (its "["), one asset at a time;
    // answers the position just past its "]".
    std::size_t readAssets(BlockReader& in, std::size_t at) {
        streamed_.reset(folder_.native());
        return readElements(in, at, [&](simdjson::ondemand::value value) { takeFastAsset(value); });
    }

    // Gives `use` each element of the array starting at `at` (its "["), one at a time, so that
    // the JSON reader's buffers grow to the largest element rather than to the whole array;
    // answers the position just past its "]".
    template <typename Use> std::size_t readElements(BlockReader& in, std::size_t at, Use&& use) {
        at = skipSpace(in, at + 1);
        if (in.at(at) == ']') {
            return at + 1;
        }
        while (true) {
            const std::size_t end = skipValue(in, at);
            readValue(in.view(at, end), use);
            in.forget(end);
            at = skipSpace(in, end);
            const auto c = in.at(at);
            if (c == ']') {
                return at + 1;
            }
            if (c != ',') {
                throw LeaveToFullReader{};
            }
            at = skipSpace(in, at + 1);
        }
    }

    // An album as written; its members are looked up once every asset is known, since the
    // albums may come before the assets in the file.
    struct FastAlbum {
        std::string title;
        // As written: the catalog's number, 2 (regular) when absent.
        std::int64_t subtype = 2;
        std::vector<std::string> members;
    };

    // The field's name as written. A name written with an escape is left to the full reader,
    // which decodes it: "i\\u0064" names the identifier as well.
    static simdjson::ondemand::raw_json_string plainKey(simdjson::ondemand::field& field) {
        const simdjson::ondemand::raw_json_string key = field.key();
        for (const char* c = key.raw(); *c != '"'; ++c) {
            if (*c == '\\') {
                throw LeaveToFullReader{};
            }
        }
        return key;
    }

    // A repeated key: the full reader keeps the last one, as a parsed document does.
    static void once(bool seen) {
        if (seen) {
            throw LeaveToFullReader{};
        }
    }

    // Reads a value the catalog does not use as far as the full reader would: every number,
    // text and literal in it must be well-formed.
    static void validate(simdjson::ondemand::value value) {
        switch (value.type()) {
        case simdjson::ondemand::json_type::object:
            for (auto field : value.get_object()) {
                static_cast<void>(field.unescaped_key().value());
                validate(field.value());
            }
            break;
        case simdjson::ondemand::json_type::array:
            for (auto element : value.get_array()) {
                validate(element.value());
            }
            break;
        case simdjson::ondemand::json_type::string:
            static_cast<void>(value.get_string().value());
            break;
        case simdjson::ondemand::json_type::number:
            static_cast<void>(value.get_number().value());
            break;
        case simdjson::ondemand::json_type::boolean:
            static_cast<void>(value.get_bool().value());
            break;
        case simdjson::ondemand::json_type::null:
            if (!value.is_null()) {
                throw LeaveToFullReader{};
            }
            break;
        }
    }

    static std::string_view fastText(simdjson::ondemand::value value) { return value.get_string(); }

    // Integers as the full reader takes them: written without fraction or exponent, within
    // the signed 64-bit range.
    static std::int64_t fastInteger(simdjson::ondemand::value value) {
        if (value.get_number_type() != simdjson::ondemand::number_type::signed_integer) {
            throw LeaveToFullReader{};
        }
        return value.get_int64();
    }

    static std::int64_t fastCount(simdjson::ondemand::value value) {
        const std::int64_t count = fastInteger(value);
        if (count < 0) {
            throw LeaveToFullReader{};
        }
        return count;
    }

    static int fastInt(simdjson::ondemand::value value) {
        const std::int64_t number = fastInteger(value);
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            throw LeaveToFullReader{};
        }
        return static_cast<int>(number);
    }

    static bool isNull(simdjson::ondemand::value value) {
        if (value.type() != simdjson::ondemand::json_type::null) {
            return false;
        }
        if (!value.is_null()) {
            throw LeaveToFullReader{};
        }
        return true;
    }

    static double fastNumber(simdjson::ondemand::value value) {
        if (value.type() != simdjson::ondemand::json_type::number) {
            throw LeaveToFullReader{};
        }
        return value.get_double();
    }

    static std::optional<double> fastDate(simdjson::ondemand::value value) {
        if (isNull(value)) {
            return std::nullopt;
        }
        const double seconds = fastNumber(value);
        if (!(std::isfinite(seconds) && seconds >= earliestDate && seconds <= latestDate)) {
            throw LeaveToFullReader{};
        }
        return seconds;
    }

    // Keys of one object, each allowed once.
    class SeenKeys {
    public:
        void mark(unsigned bit) {
            once((seen_ & (1U << bit)) != 0);
            seen_ |= 1U << bit;
        }
        bool has(unsigned bit) const { return (seen_ & (1U << bit)) != 0; }

    private:
        unsigned seen_ = 0;
    };

    void takeFastAsset(simdjson::ondemand::value value) {
        AssetBeingRead read;
        PhotoAsset* const asset = &read.asset;
        SeenKeys seen;
        bool hasIdentifier = false;
        for (simdjson::ondemand::field field : value.get_object()) {
            const simdjson::ondemand::raw_json_string key = plainKey(field);
            simdjson::ondemand::value member = field.value();
            if (key == "id") {
                seen.mark(0);
                asset->localIdentifier = std::string(fastText(member));
                hasIdentifier = true;
            } else if (key == "creationDate") {
                seen.mark(1);
                asset->creationDate = fastDate(member);
            } else if (key == "modificationDate") {
                seen.mark(2);
                asset->modificationDate = fastDate(member);
            } else if (key == "mediaType") {
                seen.mark(3);
                asset->mediaType = CatalogNumbers::mediaType(fastInt(member));
            } else if (key == "mediaSubtypes") {
                seen.mark(4);
                asset->mediaSubtypes =
                    CatalogNumbers::mediaSubtypes(static_cast<std::uint64_t>(fastCount(member)));
            } else if (key == "pixelWidth") {
                seen.mark(5);
                asset->pixelWidth = fastInteger(member);
            } else if (key == "pixelHeight") {
                seen.mark(6);
                asset->pixelHeight = fastInteger(member);
            } else if (key == "hidden") {
                seen.mark(7);
                asset->isHidden = member.get_bool();
            } else if (key == "favorite") {
                seen.mark(8);
                asset->isFavorite = member.get_bool();
            } else if (key == "location") {
                seen.mark(9);
                if (!isNull(member)) {
                    asset->location = fastLocation(member);
                }
            } else if (key == "resources") {
                seen.mark(10);
                for (auto element : member.get_array()) {
                    read.resources.push_back(fastResource(element.value()));
                }
            } else if (key == "render") {
                seen.mark(11);
                if (!isNull(member)) {
                    read.render = fastRender(member);
                }
            } else {
                validate(member);
            }
        }
        if (!hasIdentifier || asset->localIdentifier.empty()) {
            throw LeaveToFullReader{};
        }
        // Repeated identifiers are looked for once every asset is read.
        streamed_.assets->add(read.asset, read.resources, std::move(read.render));
    }

    static GeoLocation fastLocation(simdjson::ondemand::value value) {
        std::optional<double> latitude;
        std::optional<double> longitude;
        for (simdjson::ondemand::field field : value.get_object()) {
            const simdjson::ondemand::raw_json_string key = plainKey(field);
            simdjson::ondemand::value member = field.value();
            if (key == "latitude") {
                once(latitude.has_value());
                latitude = fastNumber(member);
            } else if (key == "longitude") {
                once(longitude.has_value());
                longitude = fastNumber(member);
            } else {
                validate(member);
            }
        }
        if (!latitude || !longitude) {
            throw LeaveToFullReader{};
        }
        return GeoLocation{*latitude, *longitude};
    }

    CatalogResourceInput fastResource(simdjson::ondemand::value value) {
        CatalogResourceInput read;
        AssetResource* const resource = &read.facts;
        SeenKeys seen;
        for (simdjson::ondemand::field field : value.get_object()) {
            const simdjson::ondemand::raw_json_string key = plainKey(field);
            simdjson::ondemand::value member = field.value();
            if (key == "type") {
                seen.mark(0);
                resource->type = CatalogNumbers::resourceType(fastInt(member));
            } else if (key == "originalFilename") {
                seen.mark(1);
                resource->originalFilename = std::string(fastText(member));
            } else if (key == "uti") {
                seen.mark(2);
                resource->uniformTypeIdentifier = std::string(fastText(member));
            } else if (key == "fileSize") {
                seen.mark(3);
                const std::int64_t size = fastInteger(member);
                if (size < 0 || size > largestFileSize) {
                    throw LeaveToFullReader{};
                }
                resource->fileSize = size;
            } else if (key == "file") {
                seen.mark(4);
                read.catalogPath = std::string(fastText(member));
            } else if (key == "download") {
                seen.mark(5);
                read.download = std::make_shared<const TransferBehaviour>(
                    fastBehaviour(member, defaultDownloadError, true));
            } else {
                validate(member);
            }
        }
        if (!seen.has(0) || !seen.has(1) || !seen.has(4)) {
            throw LeaveToFullReader{};
        }
        resource->isRaw = isRawImageType(resource->uniformTypeIdentifier);
        read.file = resolveFile(read.catalogPath, "file");
        return read;
    }

    std::shared_ptr<const RenderSource> fastRender(simdjson::ondemand::value value) {
        RenderSource source;
        source.behaviour.errorMessage = defaultRenderError;
        bool hasFile = false;
        SeenKeys seen;
        for (simdjson::ondemand::field field : value.get_object()) {
            const simdjson::ondemand::raw_json_string key = plainKey(field);
            simdjson::ondemand::value member = field.value();
            if (key == "file") {
                once(hasFile);
                hasFile = true;
                source.catalogPath = std::string(fastText(member));
            } else if (!takeBehaviourField(key, member, source.behaviour, false, seen)) {
                validate(member);
            }
        }
        if (!hasFile) {
            throw LeaveToFullReader{};
        }
        source.file = resolveFile(source.catalogPath, "file");
        return std::make_shared<const RenderSource>(std::move(source));
    }

    static TransferBehaviour fastBehaviour(simdjson::ondemand::value value,
                                           const std::string& defaultError, bool withFailTimes) {
        TransferBehaviour behaviour;
        behaviour.errorMessage = defaultError;
        SeenKeys seen;
        for (simdjson::ondemand::field field : value.get_object()) {
            const simdjson::ondemand::raw_json_string key = plainKey(field);
            simdjson::ondemand::value member = field.value();
            if (!takeBehaviourField(key, member, behaviour, withFailTimes, seen)) {
                validate(member);
            }
        }
        return behaviour;
    }

    static bool takeBehaviourField(const simdjson::ondemand::raw_json_string& key,
                                   simdjson::ondemand::value value, TransferBehaviour& behaviour,
                                   bool withFailTimes, SeenKeys& seen) {
        if (key == "latencyMs") {
            seen.mark(0);
            behaviour.latencyMs = fastCount(value);
        } else if (key == "bytesPerSecond") {
            seen.mark(1);
            behaviour.bytesPerSecond = fastCount(value);
        } else if (key == "failTimes" && withFailTimes) {
            seen.mark(2);
            behaviour.failTimes = fastCount(value);
        } else if (key == "failAlways") {
            seen.mark(3);
            behaviour.failAlways = value.get_bool();
        } else if (key == "errorMessage") {
            seen.mark(4);
            behaviour.errorMessage = std::string(fastText(value));
        } else {
            return false;
        }
        return true;
    }

    static FastAlbum fastAlbum(simdjson::ondemand::value value) {
        FastAlbum album;
        SeenKeys seen;
        for (simdjson::ondemand::field field : value.get_object()) {
            const simdjson::ondemand::raw_json_string key = plainKey(field);
            simdjson::ondemand::value member = field.value();
            if (key == "title") {
                seen.mark(0);
                if (!isNull(member)) {
                    album.title = std::string(fastText(member));
                }
            } else if (key == "subtype") {
                seen.mark(1);
                album.subtype = fastInteger(member);
            } else if (key == "assets") {
                seen.mark(2);
                for (auto element : member.get_array()) {
                    album.members.emplace_back(fastText(element.value()));
                }
            } else {
                validate(member);
            }
        }
        return album;
    }

    // Never returns, which is why callers use a value right after its check without an else
    // branch. Problems are passed without a closing full stop; it is added here.
    [[noreturn]] void fail(const std::string& problem) const {
        throw CatalogError("The catalog " + path_.string() + " can't be used: " + problem + ".");
    }

    // The assets of the top-level "assets" array, read one element at a time while the file is
    // parsed so that only one asset's JSON is held at once. The first problem found is kept and
    // raised after the JSON as a whole has been found valid, so errors come in the same order
    // as when checking a fully parsed document.
    struct StreamedAssets {
        std::shared_ptr<CatalogAssets> assets;
        // Each identifier to its asset's position; the keys view the assets' own identifiers.
        std::unordered_map<std::string_view, std::uint32_t> byIdentifier;
        std::optional<CatalogError> problem;
        // Position of the next element in the file. It goes on counting after a problem.
        std::size_t next = 0;
        // True between the start and the end of the top-level "assets" array, so that elements of
        // other top-level arrays, such as albums, are not taken for assets.
        bool inside = false;

        // Empty again, for a catalog in `folder`.
        void reset(const std::string& folder) {
            *this = StreamedAssets{};
            assets = std::make_shared<CatalogAssets>(folder);
        }
    };

    void takeAsset(const json& value) {
        const std::size_t i = streamed_.next++;
        if (streamed_.problem) {
            return;
        }
        const std::string where = "assets[" + std::to_string(i) + "]";
        try {
            AssetBeingRead read = readAsset(value, where);
            CatalogAssets& assets = *streamed_.assets;
            const auto position = static_cast<std::uint32_t>(assets.count());
            assets.add(read.asset, read.resources, std::move(read.render));
            auto [it, inserted] =
                streamed_.byIdentifier.try_emplace(assets.identifier(position), position);
            if (!inserted) {
                fail(where + ".id " + inQuotes(read.asset.localIdentifier) +
                     " is already used by assets[" + std::to_string(it->second) + "]");
            }
        } catch (const CatalogError& error) {
            streamed_.problem = error;
            streamed_.byIdentifier.clear();
            streamed_.assets = std::make_shared<CatalogAssets>(folder_.native());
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
                streamed_.reset(folder_.native());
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
        // An error in this look is ignored: the answer is then false and the open below reports
        // the real reason.
        if (fs::is_directory(path_, ignored)) {
            fail("it is a folder, not a file");
        }
        {
            // Looked at without waiting first: opening a FIFO for reading would block until
            // something writes to it.
            UniqueFd probe(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            struct stat info {};
            // A path that can't be opened passes here on purpose; the stream fails on it next and
            // gives the system's message.
            if (probe.valid() && ::fstat(probe.get(), &info) == 0 && !S_ISREG(info.st_mode)) {
                fail("it is not a regular file");
            }
        }
        // One mebibyte, 1048576 bytes, to read large catalogs in few system calls. It is declared
        // before the stream so that it outlives it, and set before open() because libstdc++
        // ignores a buffer given to a file that is already open.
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
            // A failed read looks to the parser like an early end of the text, so the stream is
            // asked first; otherwise a disk error would be reported as bad JSON.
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
        // Made absolute first, because a bare "catalog.json" has an empty parent path. The result
        // has its links resolved, so that the checks for leaving the folder compare like with
        // like.
        folder_ = fs::weakly_canonical(fs::absolute(path_, error).parent_path(), error);
        if (error) {
            return "its folder can't be resolved (" + error.message() + ")";
        }
        return std::nullopt;
    }

    // Null means the key is absent; a key set to JSON null gives a pointer to that null value, and
    // each caller decides whether it is allowed. The pointer is good only as long as `object` is.
    static const json* member(const json& object, const char* key) {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    // "assets[2]" and "id" give "assets[2].id"; at the top level the key stands alone.
    static std::string name(const std::string& where, const char* key) {
        return where.empty() ? std::string(key) : where + "." + key;
    }

    // An absent key gives none, but a JSON null is refused as not being text.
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

    // Only absence is refused; empty text passes, so callers for whom it makes no sense test for
    // it themselves.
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
        // A number written with a fraction, even 3.0, is not an integer to the parser and is
        // refused.
        if (!value->is_number_integer()) {
            fail(name(where, key) + " must be an integer");
        }
        // The parser keeps non-negative integers as unsigned. One above 9223372036854775807 would
        // turn negative in the conversion below, so it is stopped here.
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            fail(name(where, key) + " is too large");
        }
        return value->get<std::int64_t>();
    }

    // An absent count is 0, and the result is never negative; callers cast it to unsigned on that
    // ground.
    std::int64_t count(const json& object, const char* key, const std::string& where) const {
        std::int64_t value = integer(object, key, where).value_or(0);
        if (value < 0) {
            fail(name(where, key) + " must not be negative");
        }
        return value;
    }

    // Absent means false; 0, 1 and null are refused instead of being converted.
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
        // With `nullable` a JSON null is the same as an absent key; without it null falls through
        // to the type check and is refused.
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
        // The quick lookup only ever says yes. When it finds nothing, every check is made again
        // below, in an order that yields the most fitting message.
        if (auto resolved = resolveCommonFile(relative)) {
            return *std::move(resolved);
        }
        if (relative.empty()) {
            fail(where + " is empty");
        }
        fs::path given(relative);
        // Has to come before the join: appending an absolute path with "/" drops the folder and
        // keeps only that path.
        if (given.is_absolute()) {
            fail(where + " " + inQuotes(relative) + " must be relative to the catalog's folder");
        }
        std::error_code error;
        // Unlike canonical(), this accepts a path whose last parts don't exist, so
        // "../missing.jpg" is reported as leaving the folder and not as missing.
        fs::path resolved = fs::weakly_canonical(folder_ / given, error);
        if (error) {
            fail(where + " " + inQuotes(relative) + " can't be resolved (" + error.message() + ")");
        }
        // Both paths are canonical here, so comparing their text is enough. With the folder "/c",
        // "/c/x/a.jpg" gives "x/a.jpg" and passes, "/c2/a.jpg" gives "../c2/a.jpg" and is refused,
        // and "/c" itself gives ".". Comparing whole parts keeps "/c2" from passing as a child of
        // "/c".
        fs::path inside = resolved.lexically_relative(folder_);
        if (inside.empty() || inside == "." || *inside.begin() == "..") {
            fail(where + " " + inQuotes(relative) + " leaves the catalog's folder");
        }
        auto status = fs::status(resolved, error);
        // Tested before `error`, because a missing file may set the error code too and would then
        // get the vaguer message.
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
            // A catalog names its files folder by folder, mostly: the listings of the folders
            // last asked about are kept, not every folder's until the end (a million names).
            // A folder asked about again after being let go is listed again.
            if (regularFileNames_.size() >= keptListings && !regularFileNames_.contains(folder)) {
                regularFileNames_.clear();
            }
            openFolderNames_ = &regularFileNames_[folder];
        }
        std::string file = folder;
        if (file.back() != '/') {
            file += '/';
        }
        file += name;
        if (openFolderFd_.valid() && openFolderNames_->has(openFolderFd_.get(), name)) {
            return file;
        }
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
            // Walks the parts between slashes. "a//b" and "a/" both contain an empty part and are
            // refused, while a name such as "..a" is an ordinary part and passes.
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
        // Requires the folder to exist and follows every link in it, so a linked folder is judged
        // by where it really lies.
        fs::path resolved = fs::canonical(folder_ / folder, error);
        if (error || !fs::is_directory(resolved, error) || error) {
            return std::nullopt;
        }
        fs::path inside = resolved.lexically_relative(folder_);
        // The same test as in resolveFile. A link leading back to the catalog's folder itself
        // gives "." and is left to the full resolution.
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
        // Renders are read without failTimes: the key is not looked at there and the field keeps
        // its default.
        if (withFailTimes) {
            behaviour.failTimes = count(object, "failTimes", where);
        }
        behaviour.failAlways = boolean(object, "failAlways", where);
        behaviour.errorMessage = text(object, "errorMessage", where).value_or(defaultError);
        return behaviour;
    }

    std::optional<double> date(const json& object, const char* key,
                               const std::string& where) const {
        std::optional<double> value = number(object, key, where, true);
        if (value && !(std::isfinite(*value) && *value >= earliestDate && *value <= latestDate)) {
            fail(name(where, key) + " is out of range (years 1 to 9999)");
        }
        return value;
    }

    CatalogResourceInput readResource(const json& value, const std::string& where) {
        requireObject(value, where);
        CatalogResourceInput read;
        AssetResource* const resource = &read.facts;
        auto type = integer(value, "type", where);
        if (!type) {
            fail(where + ".type is missing");
        }
        if (*type < std::numeric_limits<int>::min() || *type > std::numeric_limits<int>::max()) {
            fail(where + ".type is out of range");
        }
        resource->type = CatalogNumbers::resourceType(*type);
        resource->originalFilename = requiredText(value, "originalFilename", where);
        resource->uniformTypeIdentifier = text(value, "uti", where).value_or("");
        resource->isRaw = isRawImageType(resource->uniformTypeIdentifier);
        resource->fileSize = integer(value, "fileSize", where);
        if (resource->fileSize &&
            (*resource->fileSize < 0 || *resource->fileSize > largestFileSize)) {
            fail(where + ".fileSize is out of range (0 to " + std::to_string(largestFileSize) +
                 ")");
        }
        read.catalogPath = requiredText(value, "file", where);
        read.file = resolveFile(read.catalogPath, where + ".file");
        if (const json* download = member(value, "download")) {
            requireObject(*download, where + ".download");
            read.download = std::make_shared<const TransferBehaviour>(
                readBehaviour(*download, where + ".download", defaultDownloadError, true));
        }
        return read;
    }

    AssetBeingRead readAsset(const json& value, const std::string& where) {
        requireObject(value, where);
        AssetBeingRead read;
        PhotoAsset* const asset = &read.asset;
        asset->localIdentifier = requiredText(value, "id", where);
        if (asset->localIdentifier.empty()) {
            fail(where + ".id is empty");
        }
        asset->creationDate = date(value, "creationDate", where);
        asset->modificationDate = date(value, "modificationDate", where);
        // Absent: 1, an image.
        auto mediaType = integer(value, "mediaType", where).value_or(1);
        if (mediaType < std::numeric_limits<int>::min() ||
            mediaType > std::numeric_limits<int>::max()) {
            fail(where + ".mediaType is out of range");
        }
        asset->mediaType = CatalogNumbers::mediaType(mediaType);
        asset->mediaSubtypes = CatalogNumbers::mediaSubtypes(
            static_cast<std::uint64_t>(count(value, "mediaSubtypes", where)));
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
                read.resources.push_back(
                    readResource((*resources)[i], where + ".resources[" + std::to_string(i) + "]"));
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
            read.render = std::make_shared<const RenderSource>(std::move(source));
        }
        return read;
    }

    CollectionPtr readAlbum(const json& value, const std::string& where,
                            const StreamedAssets& assets) const {
        requireObject(value, where);
        auto album = std::make_shared<AssetCollection>();
        auto record = std::make_shared<CatalogAlbum>();
        record->assets = assets.assets;
        if (const json* title = member(value, "title"); title && !title->is_null()) {
            if (!title->is_string()) {
                fail(where + ".title must be text or null");
            }
            album->localizedTitle = title->get<std::string>();
        }
        // Absent: 2, a regular album.
        album->subtype = CatalogNumbers::albumSubtype(integer(value, "subtype", where).value_or(2));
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
                    record->members.push_back(it->second);
                }
            }
        }
        album->handle = albumRecords.issue(std::move(record));
        return album;
    }

    fs::path path_;
    fs::path folder_;
    std::string topLevelKey_;
    std::unordered_map<std::string, std::optional<std::string>> resolvedFolders_;
    std::string openFolder_;
    UniqueFd openFolderFd_;
    static constexpr std::size_t keptListings = 16;
    std::unordered_map<std::string, RegularFileNames> regularFileNames_;
    RegularFileNames* openFolderNames_ = nullptr;
    StreamedAssets streamed_;
    // The fast reader's, kept for the whole catalog: each value is read into the same buffers.
    simdjson::ondemand::parser parser_;
    std::string value_;
};

} // namespace

const CatalogResource* CatalogFile::recordOf(const AssetResource& resource) {
    return CatalogAssets::recordOf(resource);
}

const CatalogAsset* CatalogFile::recordOf(const PhotoAsset& asset) {
    return CatalogAssets::recordOf(asset);
}

const CatalogAlbum* CatalogFile::recordOf(const AssetCollection& album) {
    return albumRecords.find(album.handle);
}

// Each load gets a fresh reader, so no cached folder or half-read asset carries over from one
// catalog to the next.
CatalogFile CatalogFile::load(const std::filesystem::path& path) {
    return CatalogReader(path).read();
}

} // namespace harbory
