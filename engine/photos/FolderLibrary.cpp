#include "engine/photos/FolderLibrary.h"

#include "core/ContentHash.h"
#include "core/FileNameDate.h"
#include "core/MediaFacts.h"
#include "core/MetadataInspector.h"
#include "core/SidecarDate.h"
#include "core/SidecarNames.h"
#include "core/SidecarRating.h"
#include "core/SupportFolder.h"
#include "engine/photos/AssetSorting.h"
#include "engine/photos/ContentDigest.h"
#include "engine/photos/FileCopy.h"
#include "engine/photos/FolderFileType.h"
#include "engine/photos/FolderGrouping.h"
#include "engine/photos/FolderIndex.h"
#include "engine/photos/FolderSidecars.h"
#include "engine/photos/FolderTree.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <stop_token>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace harbory {

namespace {

// How many hex digits of the digest make an identifier: 128 bits.
constexpr std::size_t identifierLength = 32;
constexpr std::int64_t progressChunk = 8 * 1024 * 1024;
// The largest image a copy checks in memory (see writeDigestedResourceData); a larger one is
// checked by reading its copy back.
constexpr std::int64_t largestImageCheckedInMemory = 64 * 1024 * 1024;

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

// The change time counts: a photo manager may rewrite a file in place and put its size and
// modification time back, and only the inode's change time then tells.
bool sameVersion(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

// The system's words for an errno value: "Permission denied".
std::string reasonOf(int code) {
    return std::generic_category().message(code);
}

double seconds(const FileStamp& stamp) {
    return static_cast<double>(stamp.modifiedNs) / 1e9;
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// The library's records behind its objects' handles. Paths are kept as plain text: a library
// holds one per file, and a path object would keep each of its parts as well.
struct FolderResource {
    std::string file;
    FileStamp stamp;
    // The listing has not read the file whole: a copy of it also takes its identity digest.
    bool undigested = false;
};

// One file of an asset as the listing found it, in its folder.
struct AssetFile {
    std::string name;
    FileStamp stamp;
    // ContentHash's digest of its bytes; empty when the index has none.
    std::string contentHash;
    ResourceType role = ResourceType::photo;
    // Read by the listing as a complete image (see AssetResource::KnownContent::wholeImage).
    bool wholeImage = false;
    // Its identity digest was not known when the asset was listed.
    bool undigested = false;
};

// A sidecar of one of an asset's files.
struct AssetSidecarFile {
    std::string name;
    FileStamp stamp;
    // Which of the asset's files it describes.
    std::size_t describes = 0;
};

// Guards every asset record's handed-out objects below. Their building takes microseconds and
// happens once per asset and caller, so one lock for all costs nothing measurable and keeps the
// records small.
std::mutex handedOutMutex;

// An asset's files and sidecars, from which its resource and sidecar objects are made when they
// are first asked for: a sync that finds an asset archived never asks for its resources, and a
// listing of 100 000 assets need not build (and free again) an object, a record and a path for
// every file. The objects handed out are remembered without being owned: while any of them is
// held, the same object is answered again, as PhotoLibrary promises; once none is held, nobody
// can tell a new one from it.
struct FolderAsset {
    // The folder's path with a trailing "/", shared by the folder's assets.
    std::shared_ptr<const std::string> folder;
    std::vector<AssetFile> files;
    std::vector<AssetSidecarFile> sidecars;
    mutable std::vector<std::weak_ptr<const AssetResource>> resources; // guarded by handedOutMutex
    mutable std::vector<std::weak_ptr<const AssetResource>>
        sidecarFiles; // guarded by handedOutMutex

    // Call with handedOutMutex held.
    ResourceList resourcesLocked() const;
    SidecarList sidecarsLocked() const;
};

struct FolderAlbum {
    std::vector<AssetPtr> assets;
};

const HandleIssuer<FolderResource> resourceRecords;
const HandleIssuer<FolderAsset> assetRecords;
const HandleIssuer<FolderAlbum> albumRecords;

// A resource for the file at `path` as the listing found it.
std::shared_ptr<AssetResource> listedResource(std::string path, const FileStamp& stamp,
                                              bool undigested = false) {
    auto resource = std::make_shared<AssetResource>();
    resource->handle = resourceRecords.issue(
        std::make_shared<const FolderResource>(FolderResource{std::move(path), stamp, undigested}));
    return resource;
}

// The object remembered in `slot`, or a new one made by `make` and remembered.
template <typename Make>
ResourcePtr handedOut(std::weak_ptr<const AssetResource>& slot, const Make& make) {
    if (ResourcePtr held = slot.lock()) {
        return held;
    }
    ResourcePtr made = make();
    slot = made;
    return made;
}

ResourceList FolderAsset::resourcesLocked() const {
    resources.resize(files.size());
    ResourceList list;
    list.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        list.push_back(handedOut(resources[i], [&] {
            const AssetFile& file = files[i];
            const FolderFileType type = FolderFileTypes::typeOf(file.name);
            auto resource = listedResource(*folder + file.name, file.stamp, file.undigested);
            resource->type = file.role;
            resource->originalFilename = file.name;
            resource->uniformTypeIdentifier = std::string(type.uniformTypeIdentifier);
            resource->isRaw = type.kind == FolderFileKind::raw;
            resource->fileSize = file.stamp.size;
            if (!file.contentHash.empty()) {
                resource->knownContent =
                    AssetResource::KnownContent{file.stamp.size, file.contentHash, file.wholeImage};
            }
            return resource;
        }));
    }
    return list;
}

SidecarList FolderAsset::sidecarsLocked() const {
    if (sidecars.empty()) {
        return {};
    }
    const ResourceList described = resourcesLocked();
    sidecarFiles.resize(sidecars.size());
    SidecarList list;
    list.reserve(sidecars.size());
    for (std::size_t i = 0; i < sidecars.size(); ++i) {
        const AssetSidecarFile& file = sidecars[i];
        ResourcePtr resource = handedOut(sidecarFiles[i], [&] {
            auto made = listedResource(*folder + file.name, file.stamp);
            made->originalFilename = file.name;
            made->fileSize = file.stamp.size;
            return made;
        });
        list.push_back(
            {std::move(resource), described[file.describes],
             std::to_string(file.stamp.size) + ":" + std::to_string(file.stamp.modifiedNs)});
    }
    return list;
}

// One media file of the folder being listed.
struct ListedFile {
    std::string_view name;
    FolderFileType type;
    FileStamp stamp;
    IndexedFile indexed;
};

// A sidecar of the folder being listed: an editor's (XMP, .pp3, .dop, .AAE) or a Takeout JSON
// file. Only XMP and JSON files are ever read, for the date and rating they state.
struct SidecarFile {
    std::string path;
    std::string relativePath;
    std::string name;
    FileStamp stamp;
    bool xmp = false;
    bool json = false;
};

std::filesystem::path absoluteRoot(std::filesystem::path root) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(root, error);
    auto normal = (error ? root : absolute).lexically_normal();
    if (normal.has_relative_path() && normal.filename().empty()) {
        normal = normal.parent_path(); // "Pictures/" names the same folder as "Pictures"
    }
    return normal;
}

std::filesystem::path defaultIndexFile() {
    try {
        return SupportFolder::file(FolderIndex::defaultFileName);
    } catch (const std::exception&) {
        return ":memory:";
    }
}

// Opens a file of the library without following a link that replaced it since the listing.
UniqueFd openListed(const std::string& file, const std::string& what) {
    // Non-blocking: a FIFO put in a photo's place must fail the asset, not hang the open.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) {
        const int code = errno;
        if (code == ENOENT) {
            throw PlatformError::library("The " + what +
                                             " is missing: it was moved or deleted after the "
                                             "photo folder was read.",
                                         code);
        }
        if (code == ELOOP) {
            throw PlatformError::library("The " + what +
                                             " was replaced by a link after the photo folder was "
                                             "read.",
                                         code);
        }
        // The rest (permissions and the like) reads the same as for any other source.
        return FileCopy::openSource(file, what);
    }
    return fd;
}

FileStamp stampOfOpen(const UniqueFd& fd, const std::string& what) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        const int code = errno;
        throw PlatformError::library("Couldn't read the " + what + ".", code);
    }
    if (!S_ISREG(info.st_mode)) {
        throw PlatformError::library("The " + what + " is not a regular file.", EINVAL);
    }
    return stampOf(info);
}

PlatformError changedError(const std::string& what) {
    return PlatformError::library("The " + what +
                                      " changed after the photo folder was read; it is read "
                                      "again at the next scan.",
                                  ESTALE);
}

// Reads the facts of a media file that the index does not know from what the metadata readers
// need of it: a movie's container header and index, an image's header and metadata blocks. The
// file is not read whole: its digests are left to its copy, which reads it anyway, and whether an
// image is complete to the check of that copy (IndexedFile::headerOnly). Adjustment data, as
// small as a sidecar, is read whole for its digests. None when
// the file cannot be opened or read (`error` then holds why) or changes while it is read (a copy
// still being written; `error` stays 0): it is left out of this listing, and its next change
// brings a new one.
std::optional<std::pair<FileStamp, IndexedFile>>
readFile(const std::string& path, const FolderFileType& type, Timestamp now, int& error) {
    error = 0;
    try {
        const std::string what = "file " + path;
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid()) {
            // Gone since the folder was listed: nothing is missed.
            error = errno == ENOENT ? 0 : errno;
            return std::nullopt;
        }
        const FileStamp before = stampOfOpen(fd, what);
        IndexedFile indexed;
        ContentDigest::Digests digests;
        if (type.kind == FolderFileKind::movie) {
            indexed.facts = MediaFactsReader::readMovie(path, now);
        } else if (type.kind == FolderFileKind::image || type.kind == FolderFileKind::raw) {
            indexed.facts = MediaFactsReader::readImageHeader(path, now);
            indexed.headerOnly = true;
        } else {
            digests = ContentDigest::bothOfFile(fd.get(), what);
        }
        indexed.digest = std::move(digests.identity);
        indexed.contentHash = std::move(digests.content);
        if (!sameVersion(before, stampOfOpen(fd, what))) {
            return std::nullopt;
        }
        return std::pair{before, std::move(indexed)};
    } catch (const PlatformError& failure) {
        error = failure.code() > 0 ? static_cast<int>(failure.code()) : EIO;
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What readFile answered for one file.
struct FileRead {
    std::optional<std::pair<FileStamp, IndexedFile>> read;
    int error = 0;
};

// The CPUs this process may run on.
unsigned usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

// readFile of each of `files` (paths and types), several at once: the new files of a folder are
// mostly headers in the page cache to parse, work for every core the process may use rather than
// for the one thread listing. Answers in the order of `files`.
std::vector<FileRead> readFiles(const std::vector<std::pair<std::string, FolderFileType>>& files,
                                Timestamp now) {
    // Threads cost more than a few reads.
    constexpr std::size_t readsPerHelper = 16;
    constexpr unsigned mostHelpers = 3;
    std::vector<FileRead> results(files.size());
    std::atomic<std::size_t> next{0};
    // readFile answers every failure; nothing is thrown out of a helper.
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
            results[i].read = readFile(files[i].first, files[i].second, now, results[i].error);
        }
    };
    const std::size_t helpers = std::min<std::size_t>(
        {files.size() / readsPerHelper, usableCpus() - 1, std::size_t{mostHelpers}});
    {
        std::vector<std::jthread> threads;
        threads.reserve(helpers);
        for (std::size_t i = 0; i < helpers; ++i) {
            threads.emplace_back(work);
        }
        work();
    }
    return results;
}

// Both digests of the listed file at `path`, read whole; for an image of at most
// `largestImageCheckedInMemory` bytes, `completeImage` also says whether those very bytes are a
// complete image. Throws PlatformError in the library domain when it cannot be read or is no
// longer the version `listed` describes.
ContentDigest::Digests digestsOfListed(const std::string& path, const FileStamp& listed,
                                       bool image = false, bool* completeImage = nullptr) {
    const std::string what = "file " + path;
    UniqueFd in = openListed(path, what);
    if (!sameVersion(stampOfOpen(in, what), listed)) {
        throw changedError(what);
    }
    ContentDigest::Digests digests;
    if (image && completeImage != nullptr && listed.size <= largestImageCheckedInMemory) {
        std::string bytes(static_cast<std::size_t>(listed.size), '\0');
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t got = ::pread(in.get(), bytes.data() + done, bytes.size() - done,
                                        static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                throw got < 0 ? PlatformError::library("Couldn't read the " + what + ".", errno)
                              : changedError(what);
            }
            done += static_cast<std::size_t>(got);
        }
        digests = ContentDigest::bothOfBytes(bytes);
        *completeImage = MetadataInspector::isReadableImage(MetadataInspector::readBytes(bytes));
    } else {
        digests = ContentDigest::bothOfFile(in.get(), what);
    }
    if (!sameVersion(stampOfOpen(in, what), listed)) {
        throw changedError(what);
    }
    return digests;
}

// Reads a sidecar's digest, date and (XMP) rating, as readFile does for media files. A file too
// large to be a sidecar is remembered without a date, so it is not read again while it stays the
// same.
std::optional<IndexedFile> readSidecar(const SidecarFile& file, Timestamp now) {
    try {
        const std::string what = "file " + file.path;
        UniqueFd fd(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!fd.valid()) {
            return std::nullopt;
        }
        const FileStamp before = stampOfOpen(fd, what);
        IndexedFile indexed;
        if (before.size <= static_cast<std::int64_t>(SidecarDate::largestSidecar)) {
            std::string text(static_cast<std::size_t>(before.size), '\0');
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t got = ::pread(fd.get(), text.data() + done, text.size() - done,
                                            static_cast<off_t>(done));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    return std::nullopt;
                }
                done += static_cast<std::size_t>(got);
            }
            indexed.digest = ContentDigest::ofBytes(text);
            indexed.facts.captureTime =
                file.xmp ? SidecarDate::fromXmp(text, now) : SidecarDate::fromTakeout(text, now);
            if (file.xmp) {
                indexed.facts.rating = SidecarRating::fromXmp(text);
            }
        } else {
            indexed.digest = ContentDigest::ofFile(fd.get(), what);
        }
        if (!sameVersion(before, stampOfOpen(fd, what))) {
            return std::nullopt;
        }
        return indexed;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The number that stands for a file's role in an asset's identifier. Identifiers are the
// ledger's keys, so these numbers are fixed for good: a new number would make every archived
// asset a new one.
int identityNumber(ResourceType type) {
    switch (type) {
    case ResourceType::photo:
        return 1;
    case ResourceType::video:
        return 2;
    case ResourceType::audio:
        return 3;
    case ResourceType::alternatePhoto:
        return 4;
    case ResourceType::fullSizePhoto:
        return 5;
    case ResourceType::fullSizeVideo:
        return 6;
    case ResourceType::adjustmentData:
        return 7;
    case ResourceType::adjustmentBasePhoto:
        return 8;
    case ResourceType::pairedVideo:
        return 9;
    case ResourceType::fullSizePairedVideo:
        return 10;
    case ResourceType::adjustmentBasePairedVideo:
        return 11;
    case ResourceType::adjustmentBaseVideo:
        return 12;
    case ResourceType::photoProxy:
        return 13;
    case ResourceType::other:
        break;
    }
    return 0;
}

// An asset's identifier is made from its files' roles and identity digests, in its resources'
// order, never from their names: this text, a line per file, then SHA-256.
constexpr std::string_view contentRecipeStart = "harbory folder asset\n";

void addContentLine(std::string& recipe, ResourceType role, std::string_view digest) {
    recipe += std::to_string(identityNumber(role));
    recipe += ' ';
    recipe += digest;
    recipe += '\n';
}

std::string identifierFromRecipe(const std::string& recipe) {
    // A copy of its own size: the full digest's text would stay allocated behind every asset.
    return ContentDigest::ofBytes(recipe).substr(0, identifierLength);
}

// The identifier of a grouped asset whose every file is digested.
std::string identifierOf(const GroupedAsset& group, const std::vector<ListedFile>& files) {
    std::string recipe(contentRecipeStart);
    recipe.reserve(recipe.size() + group.resources.size() * 72);
    for (const auto& resource : group.resources) {
        addContentLine(recipe, resource.type, files[resource.file].indexed.digest);
    }
    return identifierFromRecipe(recipe);
}

// The identifier of a grouped asset some of whose files are not digested yet: from their roles,
// their paths below the root, which no two files of a listing share, and their sizes, by a recipe
// of its own (so it never equals a content identifier). It stays the same while the files keep
// their paths and sizes: a file touched, or rewritten in place at its size, keeps it, so a
// failure recorded under it is the one the asset's copy drops once it succeeds (a failure under
// a provisional identifier of the file's earlier version would stay for good).
std::string provisionalIdentifierOf(const GroupedAsset& group, const std::vector<ListedFile>& files,
                                    std::string_view folderPart) {
    std::string recipe = "harbory folder asset before its contents are read\n";
    for (const auto& resource : group.resources) {
        const ListedFile& file = files[resource.file];
        // The path's length first: a name may hold any byte but "/", a line break too.
        recipe += std::to_string(identityNumber(resource.type));
        recipe += ' ';
        recipe += std::to_string(folderPart.size() + file.name.size());
        recipe += ' ';
        recipe += folderPart;
        recipe += file.name;
        recipe += ' ';
        recipe += std::to_string(file.stamp.size);
        recipe += '\n';
    }
    return identifierFromRecipe(recipe);
}

// The identifiers met so far in a listing, to find the asset that byte-identical files in
// another folder already made. An open table of the identifiers' first 64 bits read as a number
// (a digest's bits, so as good as any hash), each with its asset's place in the listing: a look-up
// of a new identifier, the usual one, touches one slot and never the asset; the identifier's text
// decides between equal keys.
class AssetsByIdentifier {
public:
    explicit AssetsByIdentifier(const std::vector<AssetPtr>& assets) : assets_(assets) {}

    AssetPtr find(const std::string& identifier) const {
        if (slots_.empty()) {
            return nullptr;
        }
        const std::uint64_t key = keyOf(identifier);
        for (std::size_t slot = key & mask(); slots_[slot].place != 0; slot = (slot + 1) & mask()) {
            if (slots_[slot].key == key) {
                const AssetPtr& asset = assets_[slots_[slot].place - 1];
                if (asset->localIdentifier == identifier) {
                    return asset;
                }
            }
        }
        return nullptr;
    }

    // Takes the listing's asset at `place`.
    void add(std::size_t place) {
        if (2 * (used_ + 1) > slots_.size()) {
            grow();
        }
        insert(keyOf(assets_[place]->localIdentifier), place + 1);
        ++used_;
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        // The asset's place in the listing plus one; 0 for an empty slot.
        std::size_t place = 0;
    };

    static std::uint64_t keyOf(const std::string& identifier) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < std::min<std::size_t>(16, identifier.size()); ++i) {
            const char c = identifier[i];
            key = (key << 4) | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        return key;
    }
    std::size_t mask() const { return slots_.size() - 1; }
    void insert(std::uint64_t key, std::size_t place) {
        std::size_t slot = key & mask();
        while (slots_[slot].place != 0) {
            slot = (slot + 1) & mask();
        }
        slots_[slot] = {key, place};
    }
    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.place != 0) {
                insert(slot.key, slot.place);
            }
        }
    }

    const std::vector<AssetPtr>& assets_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// Why the primary file is not a complete image or movie, judged from what the listing read from
// it; none when it looks whole. A RAW file is judged by its size alone: the metadata reader does
// not know every camera's layout, and a RAW it cannot measure is still a good RAW.
std::optional<std::string> damageOf(const ListedFile& file) {
    if (file.stamp.size == 0) {
        return "The original is empty (0 bytes); it was copied as it is.";
    }
    const MediaFacts& facts = file.indexed.facts;
    // An image listed from its header alone and measured by it may still be cut short after it:
    // that is for the check of its copy to find (PhotoAsset::originalUnchecked).
    if (file.type.kind == FolderFileKind::image &&
        (facts.pixelWidth < 1 || facts.pixelHeight < 1)) {
        return std::string(incompleteImageNote);
    }
    if (file.type.kind == FolderFileKind::movie && !facts.durationSeconds) {
        return "The original is not a complete movie (it cannot be read as one); it was copied "
               "as it is.";
    }
    return std::nullopt;
}

// The asset of a group; its files go into `record`.
std::shared_ptr<PhotoAsset> makeAsset(const GroupedAsset& group,
                                      const std::vector<ListedFile>& files, std::string identifier,
                                      const CaptureTime& captured, FolderAsset& record) {
    auto asset = std::make_shared<PhotoAsset>();
    asset->localIdentifier = std::move(identifier);
    asset->mediaType = group.mediaType;
    asset->mediaSubtypes = group.mediaSubtypes;

    const ListedFile& primary = files[group.resources.front().file];
    asset->pixelWidth = primary.indexed.facts.pixelWidth;
    asset->pixelHeight = primary.indexed.facts.pixelHeight;
    asset->isFavorite = primary.indexed.facts.rating == 5;
    asset->originalDamage = damageOf(primary);
    asset->originalUnchecked = !asset->originalDamage && primary.indexed.headerOnly;
    // The instant under the zone of this listing: a reading without an offset is local time.
    asset->creationDate = captured.instant();
    asset->dateSource = captured.source;
    double newest = seconds(primary.stamp);
    record.files.reserve(group.resources.size());
    for (const auto& grouped : group.resources) {
        const ListedFile& file = files[grouped.file];
        const MediaFacts& facts = file.indexed.facts;
        newest = std::max(newest, seconds(file.stamp));
        if (!asset->location && facts.latitude && facts.longitude) {
            asset->location = GeoLocation{*facts.latitude, *facts.longitude};
        }
        record.files.push_back(
            {std::string(file.name), file.stamp, file.indexed.contentHash, grouped.type,
             file.type.kind == FolderFileKind::image && !file.indexed.headerOnly &&
                 facts.pixelWidth >= 1 && facts.pixelHeight >= 1,
             file.indexed.digest.empty()});
    }
    asset->modificationDate = newest;
    return asset;
}

// The sidecars of the asset's files (adjustment data left out: it describes the photo, whose own
// name finds it), each file's in SidecarNames' order, each sidecar once.
std::vector<AssetSidecarFile> sidecarsOf(const GroupedAsset& group,
                                         const std::vector<ListedFile>& files,
                                         const std::vector<SidecarFile>& sidecarFiles,
                                         const FolderSidecars& sidecars) {
    std::vector<AssetSidecarFile> found;
    std::vector<std::size_t> taken;
    for (std::size_t i = 0; i < group.resources.size(); ++i) {
        if (group.resources[i].type == ResourceType::adjustmentData) {
            continue;
        }
        const std::string_view name = files[group.resources[i].file].name;
        auto entries = sidecars.editorFor(name);
        const auto takeout = sidecars.takeoutFor(name);
        entries.insert(entries.end(), takeout.begin(), takeout.end());
        for (const std::size_t entry : entries) {
            if (std::find(taken.begin(), taken.end(), entry) != taken.end()) {
                continue;
            }
            taken.push_back(entry);
            const SidecarFile& file = sidecarFiles[entry];
            found.push_back({file.name, file.stamp, i});
        }
    }
    return found;
}

// Dates the assets of one folder being listed, from the best source their files have: a date
// inside one of the asset's files (primary first, adjustment data left out); else the XMP
// sidecar of one of them; else its Takeout JSON file; else a date in one of their names; else
// the primary file's modification time. Sidecars are read once and kept in the index.
class FolderDater {
public:
    FolderDater(const std::vector<ListedFile>& files, const std::vector<SidecarFile>& sidecarFiles,
                const FolderSidecars& sidecars, FolderIndex& index, Timestamp now,
                std::size_t& filesRead)
        : files_(files), sidecarFiles_(sidecarFiles), sidecars_(sidecars), index_(index), now_(now),
          filesRead_(filesRead) {}

    CaptureTime captureTimeOf(const GroupedAsset& group) {
        std::vector<const ListedFile*> described;
        for (const auto& resource : group.resources) {
            if (resource.type != ResourceType::adjustmentData) {
                described.push_back(&files_[resource.file]);
            }
        }
        for (const ListedFile* file : described) {
            if (file->indexed.facts.captureTime) {
                return *file->indexed.facts.captureTime;
            }
        }
        for (const bool xmp : {true, false}) {
            for (const ListedFile* file : described) {
                const auto entries =
                    xmp ? sidecars_.xmpFor(file->name) : sidecars_.takeoutFor(file->name);
                for (const std::size_t entry : entries) {
                    if (const auto facts = sidecarFacts(entry); facts && facts->captureTime) {
                        return *facts->captureTime;
                    }
                }
            }
        }
        for (const ListedFile* file : described) {
            const auto time = FileNameDate::parse(file->name);
            if (time && time->plausible(now_)) {
                return *time;
            }
        }
        const ListedFile& primary = files_[group.resources.front().file];
        return CaptureTime::fromInstant(seconds(primary.stamp), DateSource::fileTime);
    }

    // An XMP sidecar of one of the asset's files rates it 5 stars.
    bool ratedFiveBySidecar(const GroupedAsset& group) {
        for (const auto& resource : group.resources) {
            if (resource.type == ResourceType::adjustmentData) {
                continue;
            }
            for (const std::size_t entry : sidecars_.xmpFor(files_[resource.file].name)) {
                if (const auto facts = sidecarFacts(entry); facts && facts->rating == 5) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    // What an XMP or Takeout file states, read once per listing and kept in the index.
    std::optional<MediaFacts> sidecarFacts(std::size_t entry) {
        if (const auto known = facts_.find(entry); known != facts_.end()) {
            return known->second;
        }
        const SidecarFile& file = sidecarFiles_[entry];
        std::optional<MediaFacts> facts;
        if (!file.xmp && !file.json) {
            // Other editors' settings state nothing the library uses.
        } else if (auto known = index_.find(file.relativePath, file.stamp)) {
            facts = known->facts;
        } else {
            ++filesRead_;
            if (auto read = readSidecar(file, now_)) {
                facts = read->facts;
                index_.remember(file.relativePath, file.stamp, *read);
            }
        }
        facts_.emplace(entry, facts);
        return facts;
    }

    const std::vector<ListedFile>& files_;
    const std::vector<SidecarFile>& sidecarFiles_;
    const FolderSidecars& sidecars_;
    FolderIndex& index_;
    const Timestamp now_;
    std::size_t& filesRead_;
    std::unordered_map<std::size_t, std::optional<MediaFacts>> facts_;
};

// A group whose files are not all digested, kept until the walk ends: its asset is made then,
// when the size of every file of the listing is known (see FolderLibrary::list).
struct DeferredAsset {
    // Its resources' files numbered into `files`.
    GroupedAsset group;
    // The names `files` refer to; a moved vector keeps its strings where they are.
    std::vector<std::string> names;
    std::vector<ListedFile> files;
    // Its folder's path below the root with a trailing "/"; empty for the root.
    std::string folderPart;
    std::shared_ptr<const std::string> folder;
    CaptureTime captured;
    bool ratedFive = false;
    std::vector<AssetSidecarFile> sidecars;
    // Its place in the listing's assets, held until it is made.
    std::size_t place = 0;
    AssetPtr asset;
};

// The album of a folder some of whose groups were deferred, built once they are made.
struct PendingAlbum {
    // Its place in the listing's albums, held until it is built.
    std::size_t place = 0;
    std::string title;
    // The folder's assets made while it was walked, in order.
    std::vector<AssetPtr> made;
    // Each deferred group by its place among `made` (the number made before it) and its number.
    std::vector<std::pair<std::size_t, std::size_t>> deferred;
};

// A digest the listing knows of a file of an asset that stays provisional.
struct KnownDigest {
    std::string relativePath;
    FileStamp stamp;
    ContentDigest::Digests digests;
};

// Makes the assets of the deferred groups into their places among `assets` and builds the
// pending albums into theirs, then drops the places left empty (a group that turned out to be
// byte-identical to an asset made before). Files of equal contents have equal sizes, so an
// undigested file whose size another media file of the listing shares is read whole first:
// byte-identical files stay one asset. The other groups keep provisional identifiers; the
// digests known of their files are answered, for settling them later without a read.
std::vector<KnownDigest> makeDeferred(std::vector<DeferredAsset>& deferred,
                                      const std::vector<PendingAlbum>& pendingAlbums,
                                      std::vector<AssetPtr>& assets,
                                      std::vector<CollectionPtr>& albums,
                                      AssetsByIdentifier& byIdentifier, FolderIndex& index) {
    std::unordered_map<std::int64_t, std::size_t> sizes;
    for (const AssetPtr& asset : assets) {
        if (const FolderAsset* record = asset ? assetRecords.find(asset->handle) : nullptr) {
            for (const AssetFile& file : record->files) {
                ++sizes[file.stamp.size];
            }
        }
    }
    for (const DeferredAsset& later : deferred) {
        for (const ListedFile& file : later.files) {
            ++sizes[file.stamp.size];
        }
    }
    for (DeferredAsset& later : deferred) {
        for (std::size_t i = 0; i < later.files.size(); ++i) {
            ListedFile& file = later.files[i];
            if (!file.indexed.digest.empty() || sizes[file.stamp.size] < 2) {
                continue;
            }
            try {
                // Read whole anyway, so an image is also proven complete (or not) here, as a
                // listing that reads it whole always did.
                bool complete = false;
                auto digests = digestsOfListed(*later.folder + later.names[i], file.stamp,
                                               file.type.kind == FolderFileKind::image, &complete);
                file.indexed.digest = std::move(digests.identity);
                file.indexed.contentHash = std::move(digests.content);
                if (complete) {
                    file.indexed.headerOnly = false;
                }
                index.remember(later.folderPart + later.names[i], file.stamp, file.indexed);
            } catch (const std::exception&) {
                // Unreadable or changed now: the asset stays provisional, and its copy tells.
            }
        }
    }

    std::vector<KnownDigest> known;
    for (DeferredAsset& later : deferred) {
        for (std::size_t i = 0; i < later.files.size(); ++i) {
            later.files[i].name = later.names[i];
        }
        const bool digested =
            std::all_of(later.files.begin(), later.files.end(),
                        [](const ListedFile& file) { return !file.indexed.digest.empty(); });
        std::string identifier =
            digested ? identifierOf(later.group, later.files)
                     : provisionalIdentifierOf(later.group, later.files, later.folderPart);
        later.asset = digested ? byIdentifier.find(identifier) : nullptr;
        if (later.asset) {
            continue;
        }
        auto record = std::make_shared<FolderAsset>();
        record->folder = later.folder;
        auto made =
            makeAsset(later.group, later.files, std::move(identifier), later.captured, *record);
        made->isFavorite = made->isFavorite || later.ratedFive;
        made->provisionalIdentifier = !digested;
        record->sidecars = std::move(later.sidecars);
        made->handle = assetRecords.issue(std::move(record));
        later.asset = made;
        assets[later.place] = std::move(made);
        if (digested) {
            byIdentifier.add(later.place);
            continue;
        }
        for (std::size_t i = 0; i < later.files.size(); ++i) {
            const ListedFile& file = later.files[i];
            if (!file.indexed.digest.empty()) {
                known.push_back({later.folderPart + later.names[i],
                                 file.stamp,
                                 {file.indexed.digest, file.indexed.contentHash}});
            }
        }
    }

    for (const PendingAlbum& pending : pendingAlbums) {
        std::vector<AssetPtr> members;
        std::unordered_set<const PhotoAsset*> inAlbum;
        const auto put = [&](const AssetPtr& asset) {
            if (inAlbum.insert(asset.get()).second) {
                members.push_back(asset);
            }
        };
        std::size_t next = 0;
        for (std::size_t made = 0; made <= pending.made.size(); ++made) {
            for (; next < pending.deferred.size() && pending.deferred[next].first == made; ++next) {
                put(deferred[pending.deferred[next].second].asset);
            }
            if (made < pending.made.size()) {
                put(pending.made[made]);
            }
        }
        auto album = std::make_shared<AssetCollection>();
        album->subtype = AlbumSubtype::regular;
        album->localizedTitle = pending.title;
        album->handle = albumRecords.issue(
            std::make_shared<const FolderAlbum>(FolderAlbum{std::move(members)}));
        albums[pending.place] = std::move(album);
    }
    std::erase(assets, nullptr);
    std::erase(albums, nullptr);
    return known;
}

} // namespace

// Any thread learns; a listing takes what it finds undigested in the index.
struct FolderLibrary::LearnedDigests {
    struct Entry {
        FileStamp stamp;
        ContentDigest::Digests digests;
        // In the index already, or taken by a listing that writes it there.
        bool written = false;
    };

    // Written by the copying thread after this many new entries, and by the library's writer
    // once the oldest unwritten one is this old (or again this long after a write that could not
    // run), so a process that is killed loses little: the desktop session ends a program with
    // SIGTERM, and a sync of a few hundred photos learns fewer than `perWrite`.
    static constexpr std::size_t perWrite = 2000;
    static constexpr std::chrono::seconds longestUnwritten{2};

    std::mutex mutex;
    std::condition_variable_any learnedSome;
    std::unordered_map<std::string, Entry> byPath;         // guarded by mutex
    std::size_t unwritten = 0;                             // guarded by mutex
    std::chrono::steady_clock::time_point oldestUnwritten; // guarded by mutex

    // The digests learned of that version of the file; `forIndex` (a listing that writes them
    // into its index) also counts them as written.
    std::optional<ContentDigest::Digests> find(const std::string& relativePath,
                                               const FileStamp& stamp, bool forIndex = false) {
        std::lock_guard lock(mutex);
        const auto found = byPath.find(relativePath);
        if (found == byPath.end() || !sameVersion(found->second.stamp, stamp)) {
            return std::nullopt;
        }
        if (forIndex && !found->second.written) {
            found->second.written = true;
            unwritten -= std::min<std::size_t>(unwritten, 1);
        }
        return found->second.digests;
    }

    // Answers whether enough unwritten entries gathered to write them.
    bool add(const std::string& relativePath, const FileStamp& stamp,
             const ContentDigest::Digests& digests, bool written) {
        std::lock_guard lock(mutex);
        Entry& entry = byPath[relativePath];
        if (!entry.written && !entry.digests.identity.empty()) {
            unwritten -= std::min<std::size_t>(unwritten, 1);
        }
        entry = Entry{stamp, digests, written};
        if (!written && unwritten++ == 0) {
            oldestUnwritten = std::chrono::steady_clock::now();
            learnedSome.notify_all();
        }
        return unwritten >= perWrite;
    }
};

struct FolderLibrary::Listing {
    std::vector<AssetPtr> assets;
    std::vector<CollectionPtr> albums;
    // Each order's result, sorted when first asked for: a sync asks for the same order at its
    // start, for its estimate and for its run, and the listing does not change in between.
    mutable std::mutex sortedMutex;
    mutable std::optional<AssetFetchResult> byCreationDate;     // guarded by sortedMutex
    mutable std::optional<AssetFetchResult> byModificationDate; // guarded by sortedMutex
};

FolderLibrary::FolderLibrary(std::filesystem::path root)
    : FolderLibrary(std::move(root), Options{}) {}

FolderLibrary::FolderLibrary(std::filesystem::path root, Options options)
    : root_(absoluteRoot(std::move(root))),
      indexFile_(options.indexFile.empty() ? defaultIndexFile() : options.indexFile),
      confirmed_(options.confirmed), learned_(std::make_unique<LearnedDigests>()) {
    if (options.watchChanges) {
        watcher_ = std::make_unique<FolderWatcher>(root_, options.watcher, [this] { changed(); });
    }
    learnedWriter_ = std::jthread([this](std::stop_token stop) { writeLearnedSoon(stop); });
}

FolderLibrary::~FolderLibrary() {
    watcher_.reset();
    learnedWriter_.request_stop();
    if (learnedWriter_.joinable()) {
        learnedWriter_.join();
    }
    try {
        writeLearned(true);
    } catch (const std::exception&) {
        // Out of memory: those files are read again when next settled.
    }
}

std::string FolderLibrary::rootPrefix() const {
    std::string prefix = root_.native();
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    return prefix;
}

std::string FolderLibrary::relativePathOf(const std::string& file) const {
    const std::size_t start = rootPrefix().size();
    return file.size() > start ? file.substr(start) : std::string();
}

void FolderLibrary::afterLearning(bool writeDue) {
    if (writeDue) {
        writeLearned(false);
    }
}

void FolderLibrary::writeLearnedSoon(std::stop_token stop) const {
    LearnedDigests& learned = *learned_;
    std::unique_lock lock(learned.mutex);
    while (!stop.stop_requested()) {
        if (!learned.learnedSome.wait(lock, stop, [&] { return learned.unwritten > 0; })) {
            return;
        }
        const auto due = learned.oldestUnwritten + LearnedDigests::longestUnwritten;
        learned.learnedSome.wait_until(lock, stop, due, [] { return false; });
        if (stop.stop_requested()) {
            return;
        }
        lock.unlock();
        try {
            writeLearned(false);
        } catch (const std::exception&) {
            // Out of memory: tried again below, and the destructor tries too.
        }
        lock.lock();
        // Whatever is still unwritten (a listing held the index, or more was learned meanwhile)
        // waits its turn again.
        learned.oldestUnwritten = std::chrono::steady_clock::now();
    }
}

void FolderLibrary::writeLearned(bool closing) const {
    std::unique_lock listing(listingMutex_, std::defer_lock);
    if (closing) {
        listing.lock();
    } else if (!listing.try_lock()) {
        return;
    }
    std::vector<std::pair<std::string, LearnedDigests::Entry>> batch;
    {
        std::lock_guard lock(learned_->mutex);
        for (const auto& [path, entry] : learned_->byPath) {
            if (!entry.written) {
                batch.emplace_back(path, entry);
            }
        }
    }
    if (batch.empty() || indexFile_ == ":memory:") {
        return;
    }
    {
        // Its own short-lived connection: the index is a cache, and a write that waits too long
        // for another process only leaves those files to be read again.
        FolderIndex index(indexFile_, root_.string());
        for (const auto& [path, entry] : batch) {
            index.learn(path, entry.stamp, entry.digests.identity, entry.digests.content);
        }
    }
    std::lock_guard lock(learned_->mutex);
    for (const auto& [path, entry] : batch) {
        const auto found = learned_->byPath.find(path);
        if (found != learned_->byPath.end() && !found->second.written &&
            found->second.stamp == entry.stamp) {
            found->second.written = true;
            learned_->unwritten -= std::min<std::size_t>(learned_->unwritten, 1);
        }
    }
}

FolderLibrary::ListingStats FolderLibrary::lastListing() const {
    std::lock_guard lock(stateMutex_);
    return stats_;
}

std::string FolderLibrary::displayName() const {
    const std::string name = root_.filename().string();
    return name.empty() ? root_.string() : name;
}

long FolderLibrary::authorizationStatus() const {
    if (!confirmed_) {
        return AuthorizationStatus::notDetermined;
    }
    if (!FolderTree::isReadableFolder(root_)) {
        return AuthorizationStatus::denied;
    }
    std::size_t unreadable = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (!unreadableFolders_) {
            // Before the first listing: the folders alone tell, without a stat per file.
            unreadableFolders_ = FolderTree::walk(
                                     root_, [](const FolderTreeFolder&) {}, true)
                                     .unreadableFolders;
        }
        unreadable = *unreadableFolders_;
    }
    return unreadable > 0 ? AuthorizationStatus::limited : AuthorizationStatus::authorized;
}

void FolderLibrary::requestAuthorization(std::function<void(long status)> handler) {
    confirmed_ = true;
    const long status = authorizationStatus();
    if (handler) {
        handler(status);
    }
}

void FolderLibrary::registerChangeObserver(std::function<void()> onChange) {
    if (!onChange) {
        return;
    }
    std::lock_guard lock(stateMutex_);
    observers_.push_back(std::move(onChange));
}

void FolderLibrary::changed() {
    stale_ = true;
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(stateMutex_);
        observers = observers_;
    }
    for (const auto& observer : observers) {
        observer();
    }
}

bool FolderLibrary::accessGranted() const {
    // Authorized or limited, told apart by a walk of every folder that the listing about to
    // follow makes anyway; either one grants access.
    return confirmed_ && FolderTree::isReadableFolder(root_);
}

std::shared_ptr<const FolderLibrary::Listing> FolderLibrary::current() const {
    if (!accessGranted()) {
        return std::make_shared<const Listing>();
    }
    std::lock_guard lock(listingMutex_);
    // Cleared before listing, so a change seen while listing makes the next fetch list again.
    if (stale_.exchange(false) || !listing_) {
        try {
            listing_ = list();
        } catch (const std::exception&) {
            // Out of memory or the like: answer the last listing and try again next time.
            stale_ = true;
            if (!listing_) {
                return std::make_shared<const Listing>();
            }
        }
    }
    return listing_;
}

std::shared_ptr<const FolderLibrary::Listing> FolderLibrary::list() const {
    auto listing = std::make_shared<Listing>();
    ListingStats stats;
    FolderIndex index(indexFile_, root_.string());
    AssetsByIdentifier byIdentifier(listing->assets);
    // Also the bound of believable dates: a day later is a camera clock set wrong.
    const Timestamp now = std::chrono::system_clock::now();
    std::vector<UnreadableItem> unreadable;
    std::vector<DeferredAsset> deferred;
    std::vector<PendingAlbum> pendingAlbums;

    const FolderTreeWalk walk = FolderTree::walkAhead(root_, [&](FolderTreeFolder& folder) {
        std::vector<ListedFile> files;
        std::vector<FolderGroupingFile> grouping;
        files.reserve(folder.files.size());
        grouping.reserve(folder.files.size());
        std::string folderPath = folder.path.native();
        if (folderPath.empty() || folderPath.back() != '/') {
            folderPath += '/';
        }
        const auto sharedFolderPath = std::make_shared<const std::string>(folderPath);
        std::vector<SidecarFile> sidecarFiles;
        FolderSidecars sidecars;
        // One text for every file's path below the root, its name put after the folder's: a
        // thousand files of a folder make no thousand allocations.
        std::string relativePath =
            folder.relativePath.empty() ? std::string() : folder.relativePath + "/";
        const std::size_t folderPart = relativePath.size();
        // What the index knows of each media file; the files it does not know are read first,
        // side by side, and taken below in the folder's order.
        std::vector<FolderFileType> types;
        std::vector<std::optional<IndexedFile>> known;
        std::vector<std::pair<std::string, FolderFileType>> toRead;
        types.reserve(folder.files.size());
        known.reserve(folder.files.size());
        for (const auto& entry : folder.files) {
            const FolderFileType& type = types.emplace_back(FolderFileTypes::typeOf(entry.name));
            std::optional<IndexedFile>& found = known.emplace_back();
            if (type.kind != FolderFileKind::other) {
                relativePath.resize(folderPart);
                relativePath += entry.name;
                found = index.find(relativePath, stampOf(entry.info));
                if (!found) {
                    toRead.emplace_back(folderPath + entry.name, type);
                }
            }
        }
        std::vector<FileRead> reads = readFiles(toRead, now);
        std::size_t nextRead = 0;
        for (std::size_t at = 0; at < folder.files.size(); ++at) {
            const FolderTreeFile& entry = folder.files[at];
            const FolderFileType& type = types[at];
            relativePath.resize(folderPart);
            relativePath += entry.name;
            if (type.kind == FolderFileKind::other || type.kind == FolderFileKind::adjustment) {
                // Adjustment data is also a resource of the photo it goes with (below).
                if (sidecars.add(entry.name, sidecarFiles.size())) {
                    sidecarFiles.push_back({folderPath + entry.name, relativePath, entry.name,
                                            stampOf(entry.info),
                                            SidecarNames::isXmpName(entry.name),
                                            SidecarNames::isJsonName(entry.name)});
                }
                if (type.kind == FolderFileKind::other) {
                    continue;
                }
            }
            ++stats.files;
            ListedFile file{entry.name, type, stampOf(entry.info), {}};
            if (known[at]) {
                file.indexed = std::move(*known[at]);
                if (file.indexed.digest.empty()) {
                    if (auto learned = learned_->find(relativePath, file.stamp, true)) {
                        file.indexed.digest = std::move(learned->identity);
                        file.indexed.contentHash = std::move(learned->content);
                        index.remember(relativePath, file.stamp, file.indexed);
                    }
                }
            } else {
                ++stats.filesRead;
                FileRead& read = reads[nextRead];
                std::string& path = toRead[nextRead].first;
                ++nextRead;
                if (!read.read) {
                    ++stats.skippedFiles;
                    if (read.error != 0) {
                        unreadable.push_back({std::move(path), false, reasonOf(read.error)});
                    }
                    continue;
                }
                file.stamp = read.read->first;
                file.indexed = std::move(read.read->second);
                index.remember(relativePath, file.stamp, file.indexed);
            }
            grouping.push_back({entry.name, type, file.indexed.facts.durationSeconds});
            files.push_back(std::move(file));
        }

        sidecars.ready();
        FolderDater dater(files, sidecarFiles, sidecars, index, now, stats.filesRead);

        std::vector<AssetPtr> albumAssets;
        std::unordered_set<const PhotoAsset*> inAlbum;
        std::optional<PendingAlbum> pendingAlbum;
        for (GroupedAsset& group : FolderGrouping::group(grouping)) {
            if (std::any_of(group.resources.begin(), group.resources.end(),
                            [&](const auto& r) { return files[r.file].indexed.digest.empty(); })) {
                // Only such groups wait: the listing of an unchanged library goes on as before.
                DeferredAsset& later = deferred.emplace_back();
                later.folderPart = relativePath.substr(0, folderPart);
                later.folder = sharedFolderPath;
                later.captured = dater.captureTimeOf(group);
                later.ratedFive = dater.ratedFiveBySidecar(group);
                later.sidecars = sidecarsOf(group, files, sidecarFiles, sidecars);
                for (auto& resource : group.resources) {
                    later.names.emplace_back(files[resource.file].name);
                    later.files.push_back(files[resource.file]);
                    resource.file = later.files.size() - 1;
                }
                later.group = std::move(group);
                later.place = listing->assets.size();
                listing->assets.emplace_back();
                if (!folder.relativePath.empty()) {
                    if (!pendingAlbum) {
                        pendingAlbum.emplace();
                        pendingAlbum->title = folder.relativePath;
                    }
                    pendingAlbum->deferred.emplace_back(albumAssets.size(), deferred.size() - 1);
                }
                continue;
            }
            std::string identifier = identifierOf(group, files);
            AssetPtr asset = byIdentifier.find(identifier);
            if (!asset) {
                auto record = std::make_shared<FolderAsset>();
                record->folder = sharedFolderPath;
                auto made = makeAsset(group, files, std::move(identifier),
                                      dater.captureTimeOf(group), *record);
                made->isFavorite = made->isFavorite || dater.ratedFiveBySidecar(group);
                record->sidecars = sidecarsOf(group, files, sidecarFiles, sidecars);
                made->handle = assetRecords.issue(std::move(record));
                asset = made;
                listing->assets.push_back(std::move(made));
                byIdentifier.add(listing->assets.size() - 1);
            }
            if (!folder.relativePath.empty() && inAlbum.insert(asset.get()).second) {
                albumAssets.push_back(asset);
            }
        }
        if (pendingAlbum) {
            pendingAlbum->made = std::move(albumAssets);
            pendingAlbum->place = listing->albums.size();
            listing->albums.emplace_back();
            pendingAlbums.push_back(std::move(*pendingAlbum));
        } else if (!albumAssets.empty()) {
            auto album = std::make_shared<AssetCollection>();
            album->subtype = AlbumSubtype::regular;
            album->localizedTitle = folder.relativePath;
            album->handle = albumRecords.issue(
                std::make_shared<const FolderAlbum>(FolderAlbum{std::move(albumAssets)}));
            listing->albums.push_back(std::move(album));
        }
    });
    if (!deferred.empty()) {
        for (const KnownDigest& digest : makeDeferred(deferred, pendingAlbums, listing->assets,
                                                      listing->albums, byIdentifier, index)) {
            learned_->add(digest.relativePath, digest.stamp, digest.digests, true);
        }
    }
    // A root that could not be read (a disk not mounted right now) must not empty the index.
    if (walk.rootReadable) {
        index.finish();
    }

    stats.assets = listing->assets.size();
    stats.albums = listing->albums.size();
    stats.unreadableFolders = walk.unreadableFolders;
    for (const FolderTreeProblem& problem : walk.problems) {
        unreadable.push_back(
            {(root_ / problem.relativePath).string(), problem.isFolder, reasonOf(problem.error)});
    }
    std::sort(unreadable.begin(), unreadable.end(),
              [](const UnreadableItem& a, const UnreadableItem& b) { return a.path < b.path; });
    {
        std::lock_guard lock(stateMutex_);
        stats_ = stats;
        unreadableFolders_ = walk.unreadableFolders;
        unreadable_ = std::move(unreadable);
    }
    return listing;
}

std::vector<UnreadableItem> FolderLibrary::unreadableItems() const {
    std::lock_guard lock(stateMutex_);
    return unreadable_;
}

AssetFetchResult FolderLibrary::fetchAssets(AssetSortOrder order) const {
    const std::shared_ptr<const Listing> listing = current();
    std::lock_guard lock(listing->sortedMutex);
    std::optional<AssetFetchResult>& sorted = order == AssetSortOrder::creationDateAscending
                                                  ? listing->byCreationDate
                                                  : listing->byModificationDate;
    if (!sorted) {
        sorted = sortedAssets(listing->assets, order);
    }
    return *sorted;
}

std::vector<CollectionPtr> FolderLibrary::fetchAlbums() const {
    return current()->albums;
}

AssetFetchResult FolderLibrary::fetchAssets(const AssetCollection& collection) const {
    if (const FolderAlbum* album = albumRecords.find(collection.handle)) {
        return AssetFetchResult(album->assets);
    }
    return {};
}

ResourceList FolderLibrary::resources(const PhotoAsset& asset) const {
    if (const FolderAsset* folderAsset = assetRecords.find(asset.handle)) {
        try {
            std::lock_guard lock(handedOutMutex);
            return folderAsset->resourcesLocked();
        } catch (const std::exception&) {
            // Out of memory: a query answers nothing rather than throw.
        }
    }
    return {};
}

SidecarList FolderLibrary::sidecars(const PhotoAsset& asset) const {
    if (const FolderAsset* folderAsset = assetRecords.find(asset.handle)) {
        if (folderAsset->sidecars.empty()) {
            return {};
        }
        try {
            std::lock_guard lock(handedOutMutex);
            return folderAsset->sidecarsLocked();
        } catch (const std::exception&) {
        }
    }
    return {};
}

std::int64_t FolderLibrary::writeResourceData(const AssetResource& resource,
                                              const std::filesystem::path& target,
                                              const ProgressHandler& progress) {
    return writeDigestedResourceData(resource, target, progress).bytes;
}

WrittenResource FolderLibrary::writeDigestedResourceData(const AssetResource& resource,
                                                         const std::filesystem::path& target,
                                                         const ProgressHandler& progress) {
    const FolderResource* listed = resourceRecords.find(resource.handle);
    if (listed == nullptr) {
        throw PlatformError::library("The resource " + inQuotes(resource.originalFilename) +
                                     " does not belong to the photo folder " + root_.string() +
                                     ".");
    }
    const std::string what = "file " + listed->file;
    UniqueFd in = openListed(listed->file, what);
    if (!sameVersion(stampOfOpen(in, what), listed->stamp)) {
        throw changedError(what);
    }
    const std::int64_t size = listed->stamp.size;
    UniqueFd out = FileCopy::createTarget(target);
    ContentHash digest;
    std::optional<ContentDigest::Stream> identity;
    // An image the listing read only the header of is copied through one buffer of its size:
    // the check that it is complete then works on the very bytes written, instead of on the copy
    // read back.
    std::unique_ptr<char[]> whole;
    if (listed->undigested) {
        identity.emplace();
        if (size <= largestImageCheckedInMemory &&
            FolderFileTypes::typeOf(listed->file.substr(listed->file.rfind('/') + 1)).kind ==
                FolderFileKind::image) {
            whole = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
        }
    }
    if (progress) {
        progress(0.0);
    }
    for (std::int64_t offset = 0; offset < size;) {
        const std::int64_t length = std::min(progressChunk, size - offset);
        if (identity) {
            // One read serves the copy, the ledger's digest and the identity digest alike.
            FileCopy::copyRange(
                in, what, out, target, offset, length, &digest,
                [&](const char* data, std::size_t bytes) { identity->update(data, bytes); },
                whole ? whole.get() + offset : nullptr);
        } else {
            FileCopy::copyRange(in, what, out, target, offset, length, &digest);
        }
        offset += length;
        if (progress && offset < size) {
            progress(static_cast<double>(offset) / static_cast<double>(size));
        }
    }
    // Written to while it was copied: the copy may mix two versions.
    if (!sameVersion(stampOfOpen(in, what), listed->stamp)) {
        throw changedError(what);
    }
    std::string content = digest.hexDigest();
    if (identity) {
        const bool writeDue = learned_->add(relativePathOf(listed->file), listed->stamp,
                                            {identity->hexDigest(), content}, false);
        afterLearning(writeDue);
    }
    FileCopy::finishTarget(out, target, size);
    const bool wholeImage =
        whole && MetadataInspector::isReadableImage(MetadataInspector::readBytes(
                     std::string_view(whole.get(), static_cast<std::size_t>(size))));
    if (progress) {
        progress(1.0);
    }
    return WrittenResource{size, std::move(content), wholeImage};
}

std::string FolderLibrary::settledIdentifier(const PhotoAsset& asset) {
    const FolderAsset* record = assetRecords.find(asset.handle);
    // Handles find the records of every folder library; the folder tells whose it is.
    if (record == nullptr || !record->folder->starts_with(rootPrefix())) {
        throw PlatformError::library("The asset " + inQuotes(asset.localIdentifier) +
                                     " does not belong to the photo folder " + root_.string() +
                                     ".");
    }
    if (!asset.provisionalIdentifier) {
        return asset.localIdentifier;
    }
    std::string recipe(contentRecipeStart);
    bool writeDue = false;
    bool learnedAny = false;
    for (const AssetFile& file : record->files) {
        const std::string path = *record->folder + file.name;
        const std::string relativePath = relativePathOf(path);
        auto digests = learned_->find(relativePath, file.stamp);
        if (!digests) {
            digests = digestsOfListed(path, file.stamp);
            writeDue = learned_->add(relativePath, file.stamp, *digests, false) || writeDue;
            learnedAny = true;
        }
        addContentLine(recipe, file.role, digests->identity);
    }
    if (learnedAny) {
        afterLearning(writeDue);
    }
    return identifierFromRecipe(recipe);
}

void FolderLibrary::requestExportSession(const PhotoAsset&, ExportSessionResultHandler handler) {
    if (handler) {
        handler(nullptr, std::nullopt);
    }
}

} // namespace harbory
