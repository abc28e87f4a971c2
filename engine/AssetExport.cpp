#include "engine/AssetExport.h"

#include "core/ArchiveLayout.h"
#include "core/DiskSpace.h"
#include "core/LedgerError.h"
#include "core/MetadataInspector.h"
#include "core/PlatformError.h"
#include "core/RunInterruption.h"
#include "core/SaturatingSum.h"
#include "engine/ArchiveFolder.h"
#include "engine/ArchivedCopyLink.h"
#include "engine/DurableBatch.h"
#include "engine/ExportError.h"
#include "engine/ExportPaths.h"
#include "engine/ReleasedLock.h"
#include "engine/ResourceSelection.h"
#include "engine/ResourceTransfer.h"
#include "engine/SidecarExport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace harbory {

namespace {

namespace fs = std::filesystem;

constexpr int maxAttempts = 3;
constexpr const char* failedNote = "couldn't download — will retry";

Timestamp now() {
    return std::chrono::system_clock::now();
}

std::optional<Timestamp> creationDateOf(const PhotoAsset& asset) {
    if (!asset.creationDate) {
        return std::nullopt;
    }
    return timestampFromSeconds(*asset.creationDate);
}

const char* kindOf(const PhotoAsset& asset) {
    return asset.isVideo() ? "video" : "photo";
}

// Everything one asset's export works with. The engine mutex is held through `lock` except
// inside a ReleasedLock scope.
struct AssetJob {
    EngineState& state;
    std::unique_lock<std::mutex>& lock;
    PhotoLibrary& library;
    const PhotoAsset& listed;
    const PhotoAsset& asset;
    const ResourceList& resources;
    const fs::path& root;
    LedgerStore& ledger;
    // The lasting identifier of an asset still under a provisional one, settled once its names
    // needed a token: a token is made of it, so that the next run, which knows the asset only by
    // its contents, plans the same names and finds its files there.
    std::optional<std::string> tokenIdentifier;
};

// Settles the identifier the asset's token is made of, without the mutex (its library may read
// the files). Throws what PhotoLibrary::settledIdentifier throws.
void settleForToken(AssetJob& job) {
    ReleasedLock released(job.lock);
    job.tokenIdentifier = job.library.settledIdentifier(job.asset);
}

// The error an attempt failed with: its description for the ledger and the activity log, and
// the platform error (domain and code) when it carried one, for RunInterruption.
struct AttemptError {
    std::string description;
    std::optional<PlatformError> platform;
};

AttemptError currentError() {
    try {
        throw;
    } catch (const PlatformError& error) {
        return {error.what(), error};
    } catch (const fs::filesystem_error& error) {
        const std::error_code code = error.code();
        if (code.category() == std::generic_category() ||
            code.category() == std::system_category()) {
            return {error.what(), PlatformError(ErrorDomain::posix, code.value(), error.what())};
        }
        return {error.what(), std::nullopt};
    } catch (const std::exception& error) {
        return {error.what(), std::nullopt};
    } catch (...) {
        return {"An unknown error occurred.", std::nullopt};
    }
}

// The archive names of one asset's files, all in the asset's date folder. Each is present only
// when that file is to be written.
struct PlannedNames {
    std::optional<std::string> primary;
    std::optional<std::string> edited;
    std::optional<std::string> alternate;
    std::optional<std::string> pairedVideo;
    std::optional<std::string> editedPairedVideo;

    // In the order the collision test and the claims go through them.
    std::vector<std::string> inOrder() const {
        std::vector<std::string> names;
        for (const auto* name : {&primary, &edited, &alternate, &pairedVideo, &editedPairedVideo}) {
            if (*name) {
                names.push_back(**name);
            }
        }
        return names;
    }
};

// What planning decided about the asset's resources; stays fixed for one attempt.
struct ResourcePlan {
    const AssetResource* primary = nullptr;
    const AssetResource* edited = nullptr;
    const AssetResource* alternate = nullptr;
    const AssetResource* pairedVideo = nullptr;
    // The video paired with the edited version: the full-size paired video, or the original's
    // when the original itself is not copied.
    const AssetResource* editedPairedSource = nullptr;
    bool needsRender = false;
    VersionSelection versions;
};

// Every name derives from the primary name (the edited names also from the edited name), so a
// disambiguated primary carries its token into all companions.
PlannedNames namesFor(const ResourcePlan& plan, const std::string& primaryName,
                      const std::optional<std::string>& alternateName) {
    static const std::string renderedName = "render.mov";
    PlannedNames names;
    if (plan.versions.includeOriginal) {
        names.primary = primaryName;
    }
    if (plan.versions.includeEdited) {
        names.edited = ArchiveLayout::editedFileName(
            primaryName, plan.edited ? plan.edited->originalFilename : renderedName);
    }
    if (plan.versions.includeOriginal && plan.alternate) {
        names.alternate = alternateName;
    }
    if (plan.versions.includeOriginal && plan.pairedVideo) {
        names.pairedVideo =
            ArchiveLayout::pairedVideoFileName(primaryName, plan.pairedVideo->originalFilename);
    }
    if (names.edited && plan.editedPairedSource) {
        names.editedPairedVideo = ArchiveLayout::pairedVideoFileName(
            *names.edited, plan.editedPairedSource->originalFilename);
    }
    return names;
}

// Whether the archive root, as `root` describes it, lies on the filesystem it was on when the
// run started (not so for an unmounted disk's empty mount point).
bool onStartingDevice(const EngineState& state, const struct stat& root) {
    return !state.destinationDevice ||
           *state.destinationDevice == static_cast<std::uint64_t>(root.st_dev);
}

// The same for the root's path; false when the root is gone.
bool onDestinationFilesystem(const EngineState& state, const fs::path& root) {
    struct stat info {};
    return ::stat(root.c_str(), &info) == 0 && onStartingDevice(state, info);
}

// Opens the asset's date folder below the archive root, creating what is missing one level at a
// time without following links. The root itself is never created: when it is gone (the disk was
// unplugged and its mount point left behind), recreating it would send the archive onto
// whatever disk now holds that path. For the same reason a root that now lies on another
// filesystem counts as missing.
// The folder kept from the previous asset is taken again only while its path still leads to
// it and it was not removed meanwhile.
ArchiveFolder openDateFolder(EngineState& state, const fs::path& root, const fs::path& folder) {
    // One look at the root answers both questions: it is asked for every asset, under the
    // engine's mutex.
    struct stat rootInfo {};
    const bool found = ::stat(root.c_str(), &rootInfo) == 0;
    if (!found || !S_ISDIR(rootInfo.st_mode)) {
        const int code = found ? ENOENT : errno;
        throw PlatformError::posix(code, "The destination folder " + root.string() + " is missing");
    }
    if (!onStartingDevice(state, rootInfo)) {
        throw PlatformError::posix(ENODEV, "The destination folder " + root.string() +
                                               " is no longer on the disk the sync started on");
    }
    if (state.lastDateFolder && state.lastDateFolderPath == folder) {
        struct stat kept {};
        struct stat atPath {};
        if (::fstat(state.lastDateFolder->fd(), &kept) == 0 && kept.st_nlink > 0 &&
            ::lstat(folder.c_str(), &atPath) == 0 && S_ISDIR(atPath.st_mode) &&
            atPath.st_dev == kept.st_dev && atPath.st_ino == kept.st_ino) {
            return state.lastDateFolder->duplicate();
        }
    }
    state.lastDateFolder.reset();
    state.lastDateFolderPath.reset();
    ArchiveFolder opened = ArchiveFolder::openBeneath(root, folder.lexically_relative(root));
    state.lastDateFolder = opened.duplicate();
    state.lastDateFolderPath = folder;
    return opened;
}

// Folds ASCII letters only, without the locale, as the disks that ignore case at least do.
std::string foldedAsciiCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return text;
}

// Another asset's claim on this name, or on one that differs from it only in case: on a disk
// that ignores case (FAT, exFAT, the usual macOS formats) both are one file, and so are their
// ".part" siblings. Whether this disk does is not known here, so every case variant counts.
bool claimedByAnother(const EngineState& state, const std::string& relative,
                      const std::string& identifier) {
    const auto [first, last] = state.inFlightFoldedPaths.equal_range(foldedAsciiCase(relative));
    return std::any_of(first, last, [&](const auto& claim) { return claim.second != identifier; });
}

// Drops one claim from the folded index.
void unfoldClaim(EngineState& state, const std::string& relative, const std::string& identifier) {
    const auto [first, last] = state.inFlightFoldedPaths.equal_range(foldedAsciiCase(relative));
    for (auto claim = first; claim != last; ++claim) {
        if (claim->second == identifier) {
            state.inFlightFoldedPaths.erase(claim);
            return;
        }
    }
}

void claimPath(EngineState& state, const std::string& relative, const std::string& identifier) {
    const auto [claim, added] = state.inFlightPaths.try_emplace(relative, identifier);
    if (!added) {
        if (claim->second == identifier) {
            return;
        }
        unfoldClaim(state, relative, claim->second);
        claim->second = identifier;
    }
    state.inFlightFoldedPaths.emplace(foldedAsciiCase(relative), identifier);
    state.claimsByAsset[identifier].push_back(relative);
}

// The name finds a file, yet no entry of its folder is spelled that way: the disk ignores case
// and the file is another name's (an asset archived in an earlier run), which the transfer would
// take as complete or replace. A folder that cannot be listed leaves the name as it is.
// `found` is whether the folder has an entry under the name, links not followed.
bool spellsAnotherFile(const fs::path& location, bool found) {
    if (!found) {
        return false;
    }
    const fs::path name = location.filename();
    std::error_code error;
    for (fs::directory_iterator entry(location.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename() == name) {
            return false;
        }
    }
    return !error;
}

// One asset's files in the archive: where each stands, its byte count and digest.
struct AssetFiles {
    ExportPaths paths;
    std::vector<PlacedFile> placed;
    // Written images whose bytes are those the library already read as complete images.
    std::vector<fs::path> knownWholeImages;
    // What the check of the written files read from the main file of a photo.
    std::optional<ImageMetadata> mainImage;
    // The check found the original's copy, which holds exactly the bytes the library read, not a
    // complete image, where the library had not read the file whole to say so itself.
    bool originalFoundIncomplete = false;
    // The lasting identifier of an asset listed under a provisional one, settled once its files
    // were copied.
    std::optional<std::string> settledIdentifier;
};

// Removes the files this attempt wrote; with `keptToo` also the asset's own files kept from
// earlier runs. Adopted files are never removed: the ledger never said they were ours.
void removePlaced(const std::vector<PlacedFile>& placed, bool keptToo) {
    for (const PlacedFile& file : placed) {
        if (file.origin == PlacedFile::Origin::written ||
            (keptToo && file.origin == PlacedFile::Origin::kept)) {
            std::error_code ignored;
            fs::remove(file.location, ignored);
        }
    }
}

// Thrown when a planned name holds a file that is not this asset's and not its bytes.
struct NameTaken {
    std::string name;
};

// What the archive holds under a planned name, judged against the ledger: a file listed among
// this asset's own paths may be kept or replaced; any other is never touched.
ExistingFile existingAt(LedgerStore& ledger, bool found, const std::string& relative,
                        const std::string& identifier) {
    if (!found) {
        return ExistingFile::none;
    }
    return ledger.isPathOf(relative, identifier) ? ExistingFile::ownFile
                                                 : ExistingFile::foreignFile;
}

AssetFiles writeAssetFilesOnce(AssetJob& job, bool forceToken) {
    const PhotoAsset& asset = job.asset;
    const std::string& identifier = asset.localIdentifier;

    // Planning and claiming: from here to the first transfer the mutex is held throughout, so no
    // other worker can find the same name free in between.
    ResourcePlan plan;
    plan.primary = primaryResource(job.resources);
    if (plan.primary == nullptr) {
        throw ExportError(ExportError::Case::noResource);
    }
    plan.edited = editedResource(job.resources);
    plan.needsRender = needsEditedVideoRender(asset, job.resources);
    plan.versions = selectVersions(job.state.policy, plan.edited != nullptr || plan.needsRender);

    const bool provisional = asset.provisionalIdentifier && !job.tokenIdentifier;
    if (provisional && !asset.creationDate) {
        // Its names carry its token from the start. Nothing is claimed yet in this call.
        settleForToken(job);
    }
    const Timestamp date = ArchiveLayout::archivalDate(creationDateOf(asset), now());
    const std::string token = ArchiveLayout::stableToken(job.tokenIdentifier.value_or(identifier));
    const std::string nameSeed = asset.creationDate ? plan.primary->originalFilename
                                                    : token + "_" + plan.primary->originalFilename;

    const fs::path folderPath =
        ArchiveLayout::destinationURL(job.root, date, nameSeed).parent_path();
    const ArchiveFolder folder = openDateFolder(job.state, job.root, folderPath);

    plan.alternate = alternateResource(job.resources);
    if (plan.alternate == plan.primary) {
        plan.alternate = nullptr;
    }
    if (asset.isLivePhoto()) {
        plan.pairedVideo = pairedVideoResource(job.resources);
        if (const AssetResource* fullSize = fullSizePairedVideoResource(job.resources)) {
            plan.editedPairedSource = fullSize;
        } else if (!plan.versions.includeOriginal) {
            plan.editedPairedSource = plan.pairedVideo;
        }
    }

    std::string primaryName = ArchiveLayout::fileName(date, nameSeed);
    std::optional<std::string> alternateName;
    if (plan.alternate) {
        alternateName = ArchiveLayout::fileName(date, plan.alternate->originalFilename);
    }
    PlannedNames names = namesFor(plan, primaryName, alternateName);

    auto relativeOf = [&](const std::string& name) {
        return ArchiveLayout::relativePath(folderPath / name, job.root);
    };
    // Each name is looked up in the folder once, for the collision test and for what the
    // transfer finds there: the mutex is held from here to the first transfer, so nothing of
    // this run changes the entry in between.
    std::unordered_map<std::string, bool> found;
    const auto foundInFolder = [&](const std::string& name) {
        if (const auto known = found.find(name); known != found.end()) {
            return known->second;
        }
        return found.emplace(name, folder.entry(name).has_value()).first->second;
    };
    bool collides = forceToken;
    for (const auto& name : names.inOrder()) {
        if (collides) {
            break;
        }
        const std::string relative = relativeOf(name);
        if (job.ledger.isPathTaken(relative, identifier) ||
            claimedByAnother(job.state, relative, identifier) ||
            spellsAnotherFile(folderPath / name, foundInFolder(name))) {
            collides = true;
        }
    }
    if (collides && provisional && asset.creationDate) {
        // The mutex is released while the files are read: the names are planned again after.
        settleForToken(job);
        return writeAssetFilesOnce(job, forceToken);
    }
    if (collides) {
        primaryName = ArchiveLayout::disambiguated(primaryName, token);
        if (alternateName) {
            alternateName = ArchiveLayout::disambiguated(*alternateName, token);
        }
        names = namesFor(plan, primaryName, alternateName);
    }
    releaseClaims(job.state, identifier);
    std::unordered_map<std::string, ExistingFile> existing;
    for (const auto& name : names.inOrder()) {
        const std::string relative = relativeOf(name);
        claimPath(job.state, relative, identifier);
        existing[name] = existingAt(job.ledger, foundInFolder(name), relative, identifier);
    }

    AssetFiles files;
    ExportPaths& paths = files.paths;
    const fs::path originalLocation = folder / primaryName;
    paths.originalIsRaw = plan.primary->isRaw;

    // Transfers: the mutex is released around each one.
    const EmitCallback emit = job.state.emitEvent;
    auto place = [&](std::optional<PlacedFile> placed, const std::string& name) {
        if (!placed) {
            throw NameTaken{name};
        }
        files.placed.push_back(std::move(*placed));
        return files.placed.back().location;
    };
    auto fetch = [&](const AssetResource& resource, const std::string& name) {
        // Bytes the archive already holds (an unchanged file of an asset edited in place) are
        // linked rather than copied again; the ledger is asked while the mutex is still held.
        std::vector<std::string> archivedCopies;
        if (resource.knownContent && existing.at(name) == ExistingFile::none) {
            archivedCopies = job.ledger.archivedFilesWith(resource.knownContent->digest.hex(),
                                                          resource.knownContent->bytes);
        }
        std::optional<std::string> recordedDigest;
        if (existing.at(name) == ExistingFile::ownFile) {
            recordedDigest = job.ledger.recordedDigestOf(relativeOf(name), identifier);
        }
        std::optional<PlacedFile> placed;
        {
            ReleasedLock released(job.lock);
            if (!archivedCopies.empty()) {
                placed = linkArchivedCopy(job.root, archivedCopies, *resource.knownContent, folder,
                                          name);
                if (placed && emit) {
                    emit(ExportEvents::AssetProgress{name, 1.0});
                }
            }
            if (!placed) {
                placed = fetchResource(job.library, resource, folder, name, existing.at(name), emit,
                                       recordedDigest);
            }
        }
        const fs::path location = place(std::move(placed), name);
        const PlacedFile& written = files.placed.back();
        if (const auto& known = resource.knownContent;
            written.wholeImage || (known && known->wholeImage && written.bytes == known->bytes &&
                                   known->digest.matches(written.digest))) {
            files.knownWholeImages.push_back(location);
        }
        return location;
    };
    try {
        if (names.primary) {
            paths.original = fetch(*plan.primary, *names.primary);
            if (names.alternate) {
                paths.alternate = fetch(*plan.alternate, *names.alternate);
            }
        }
        if (names.edited) {
            if (plan.edited) {
                paths.edited = fetch(*plan.edited, *names.edited);
            } else if (plan.needsRender) {
                std::optional<std::string> recordedDigest;
                if (existing.at(*names.edited) == ExistingFile::ownFile) {
                    recordedDigest =
                        job.ledger.recordedDigestOf(relativeOf(*names.edited), identifier);
                }
                std::optional<PlacedFile> placed;
                {
                    ReleasedLock released(job.lock);
                    placed = renderEditedVideoIfNeeded(job.library, asset, folder, *names.edited,
                                                       existing.at(*names.edited), recordedDigest);
                }
                paths.edited = place(std::move(placed), *names.edited);
            }
        }
        if (paths.original && names.pairedVideo) {
            paths.pairedVideo = fetch(*plan.pairedVideo, *names.pairedVideo);
        }
        if (paths.edited && names.editedPairedVideo) {
            paths.editedPairedVideo = fetch(*plan.editedPairedSource, *names.editedPairedVideo);
        }
    } catch (...) {
        // Only this attempt's new files go; complete files kept from earlier attempts or runs
        // stay, so the next attempt does not download them again.
        removePlaced(files.placed, false);
        throw;
    }

    paths.main = paths.original ? *paths.original : paths.edited ? *paths.edited : originalLocation;
    return files;
}

// Plans, claims and writes the asset's files. A name found holding another file that is not the
// resource's bytes is taken: the asset is planned again with its token on every name. Should
// even a token name be taken that way, the asset fails and the file stays as it is.
AssetFiles writeAssetFiles(AssetJob& job) {
    try {
        return writeAssetFilesOnce(job, false);
    } catch (const NameTaken&) {
    }
    try {
        return writeAssetFilesOnce(job, true);
    } catch (const NameTaken& taken) {
        throw PlatformError(ErrorDomain::posix, EEXIST,
                            "The archive already holds a different file named " + taken.name +
                                " that no sync recorded; it is left as it is.");
    }
}

// Each placed file must still be the regular file of the size recorded for it when placed.
void confirmPlaced(const std::vector<PlacedFile>& placed) {
    for (const PlacedFile& file : placed) {
        struct stat info {};
        if (::lstat(file.location.c_str(), &info) != 0) {
            throw PlatformError::posix(errno, "Couldn't check " + file.location.string());
        }
        if (!S_ISREG(info.st_mode) || static_cast<std::int64_t>(info.st_size) != file.bytes) {
            throw PlatformError(ErrorDomain::posix, EIO,
                                "The file " + file.location.string() +
                                    " changed after it was written and checked.");
        }
    }
}

// Reads only the asset and the written files, never the engine's state or the ledger, so it runs
// without the engine mutex: the other workers keep planning and recording meanwhile. Answers
// what MetadataInspector::read found in the main file of a photo (none for a video): each image
// is read once, for its check and for the pixel size the ledger keeps. Of the images in
// `knownWhole` only the header is read: their bytes are those the library read as complete
// images, so walking their compressed data again would only repeat that verdict.
std::optional<ImageMetadata> verifyAssetFiles(const PhotoAsset& asset, bool hasEditedResource,
                                              const ExportPaths& paths, std::int64_t sourceBytes,
                                              const std::vector<fs::path>& knownWhole,
                                              bool& originalFoundIncomplete) {
    std::vector<std::pair<fs::path, std::optional<ImageMetadata>>> images;
    const auto image = [&](const fs::path& file) -> const std::optional<ImageMetadata>& {
        for (const auto& [path, metadata] : images) {
            if (path == file) {
                return metadata;
            }
        }
        const bool whole =
            std::find(knownWhole.begin(), knownWhole.end(), file) != knownWhole.end();
        return images
            .emplace_back(file, whole ? MetadataInspector::readHeader(file)
                                      : MetadataInspector::read(file))
            .second;
    };
    const auto readableVideo = [](const fs::path& file) {
        return MetadataInspector::isReadableVideo(file);
    };
    auto require = [](bool holds, ExportError::Case failure) {
        if (!holds) {
            throw ExportError(failure);
        }
    };
    if (paths.original) {
        const fs::path& original = *paths.original;
        bool verified = false;
        if (asset.originalDamage) {
            // Decoding would only repeat what the library found. The transfer already compared
            // the written file's size with the bytes it read from the source; the size must also
            // be the source's as the library listed it, so a source cut short since is caught.
            verified = sourceBytes >= 0 && fileSizeOnDisk(original) == sourceBytes;
        } else if (paths.originalIsRaw) {
            // The library's pixel size describes the developed image, not the sensor data.
            verified = fileSizeOnDisk(original) > 0;
        } else if (asset.isVideo()) {
            verified = readableVideo(original);
        } else if (hasEditedResource) {
            verified = MetadataInspector::meetsOrExceedsResolution(
                image(original), asset.pixelWidth, asset.pixelHeight);
        } else {
            verified = MetadataInspector::matchesFullResolution(image(original), asset.pixelWidth,
                                                                asset.pixelHeight);
        }
        if (!verified && asset.originalUnchecked && !paths.originalIsRaw && !asset.isVideo() &&
            !MetadataInspector::isReadableImage(image(original)) && sourceBytes >= 0 &&
            fileSizeOnDisk(original) == sourceBytes) {
            // The listing read only the file's header; its whole bytes are first read by the
            // copy, whose size is the source's. Kept as it is, as if the listing had found it.
            originalFoundIncomplete = true;
            verified = true;
        }
        require(verified, ExportError::Case::integrityCheckFailed);
    }
    if (paths.alternate) {
        require(fileSizeOnDisk(*paths.alternate) >= 1, ExportError::Case::integrityCheckFailed);
    }
    if (paths.edited) {
        require(asset.isVideo() ? readableVideo(*paths.edited)
                                : MetadataInspector::isReadableImage(image(*paths.edited)),
                ExportError::Case::integrityCheckFailed);
    }
    for (const auto* video : {&paths.pairedVideo, &paths.editedPairedVideo}) {
        if (*video) {
            require(readableVideo(**video), ExportError::Case::pairedVideoCheckFailed);
        }
    }
    if (asset.isVideo()) {
        return std::nullopt;
    }
    return image(paths.main);
}

AssetOutcome recordSuccess(AssetJob& job, const AssetFiles& placed, long long itemId,
                           const std::string& name, std::int64_t expectedBytes) {
    // Everything the ledger keeps goes under the lasting identifier, and with what the check
    // found of an original the library had not read whole.
    std::optional<PhotoAsset> settled;
    if (placed.settledIdentifier || placed.originalFoundIncomplete) {
        settled.emplace(placed.settledIdentifier ? job.asset.settledAs(*placed.settledIdentifier)
                                                 : job.asset);
        if (placed.originalFoundIncomplete) {
            settled->originalDamage = OptionalText(std::string(incompleteImageNote));
            settled->originalUnchecked = false;
        }
    }
    const PhotoAsset& asset = settled ? *settled : job.asset;
    const ExportPaths& paths = placed.paths;
    const std::vector<fs::path> files = allFilePaths(paths);
    ExportedAsset record;
    record.width = asset.pixelWidth;
    record.height = asset.pixelHeight;
    {
        // Only the asset's own files are touched here, so the other workers need not wait.
        ReleasedLock released(job.lock);
        stampFileDates(files, ArchiveLayout::archivalDate(creationDateOf(asset), now()));
    }
    // confirmPlaced has just found each file holding the bytes recorded for it, so their sum
    // is what the disk holds; asking the disk again would cost every file another look-up.
    std::int64_t placedBytes = 0;
    for (const PlacedFile& file : placed.placed) {
        placedBytes = saturatingSum(placedBytes, file.bytes);
    }
    record.bytes = placedBytes > 0 ? placedBytes : expectedBytes;
    // The file's own size wins: the library's may describe a different rendition.
    if (const std::optional<ImageMetadata>& metadata = placed.mainImage;
        !asset.isVideo() && metadata && metadata->pixelWidth >= 1 && metadata->pixelHeight >= 1) {
        record.width = metadata->pixelWidth;
        record.height = metadata->pixelHeight;
    }

    auto relative = [&](const std::optional<fs::path>& path) -> std::optional<std::string> {
        if (!path) {
            return std::nullopt;
        }
        return ArchiveLayout::relativePath(*path, job.root);
    };

    record.id = asset.localIdentifier;
    record.filename = name;
    record.creationDate = asset.creationDate;
    record.relativePath = ArchiveLayout::relativePath(paths.main, job.root);
    record.kind = kindOf(asset);
    record.isLive = asset.isLivePhoto();
    record.pairedRelativePath = relative(paths.pairedVideo);
    // When only the edited version was copied it is the main file, named by relativePath.
    record.editedRelativePath = paths.original ? relative(paths.edited) : std::nullopt;
    record.alternateRelativePath = relative(paths.alternate);
    record.editedPairedRelativePath = relative(paths.editedPairedVideo);
    record.isHidden = asset.isHidden;
    record.isFavorite = asset.isFavorite;
    if (asset.location) {
        record.latitude = asset.location->latitude;
        record.longitude = asset.location->longitude;
    }
    record.albums = job.state.albumsByID.titlesOf(job.listed.localIdentifier);
    if (job.listed.localIdentifier != record.id) {
        record.supersededId = job.listed.localIdentifier;
    }

    record.facts.dateSource = asset.dateSource;
    // Only when the original itself was copied: an edited version stands on its own.
    if (paths.original) {
        record.facts.warning = asset.originalDamage;
    }
    for (const PlacedFile& file : placed.placed) {
        record.files.push_back(ArchivedFile{ArchiveLayout::relativePath(file.location, job.root),
                                            asset.localIdentifier, file.bytes, file.digest});
    }

    AssetOutcomes::Processed processed;
    processed.item = ActivityItem::forAsset(itemId, name, asset, record.relativePath, record.bytes);
    processed.size = expectedBytes;
    ArchivedAssetPaths archived;
    archived.main = record.relativePath;
    archived.original = relative(paths.original);
    archived.alternate = record.alternateRelativePath;
    archived.edited = relative(paths.edited);
    archived.pairedVideo = record.pairedRelativePath;
    archived.editedPairedVideo = record.editedPairedRelativePath;
    // The asset is in the archive and recorded: a sidecar that cannot follow it is said, not
    // counted against the asset, and tried again at the next sync.
    const std::optional<SidecarCopies> copies =
        copySidecars(job.lock, job.library, asset, job.resources, archived, job.root, job.ledger);
    LedgerEntry entry{std::move(record), {}};
    if (copies) {
        entry.sidecars = copies->recorded;
        processed.sidecarFailures = static_cast<long long>(copies->failures.size());
        noteSidecarFailures(*copies, processed.item);
    }
    // Counting the asset without its row would let the archive and the ledger part ways: it is
    // counted once its batch is durable and recorded.
    processed.toRecord = std::move(entry);
    return processed;
}

AssetOutcome recordFailure(AssetJob& job, const AttemptError& error, long long itemId,
                           const std::string& name, std::int64_t expectedBytes) {
    const PhotoAsset& asset = job.asset;
    std::string identifier = asset.localIdentifier;
    if (asset.provisionalIdentifier) {
        // A failure that lasts is met by the next process under the identifier the asset's
        // contents give (its copies told its library their digests): one row serves both runs.
        try {
            ReleasedLock released(job.lock);
            identifier = job.library.settledIdentifier(asset);
        } catch (const std::exception&) {
            // Unreadable: the provisional identifier is all there is.
        }
        if (identifier != asset.localIdentifier && job.ledger.isDone(identifier)) {
            identifier = asset.localIdentifier;
        }
    }
    try {
        job.ledger.markFailed(identifier, name, asset.creationDate, expectedBytes,
                              error.description, secondsSince1970(now()), asset.pixelWidth,
                              asset.pixelHeight, kindOf(asset), asset.isLivePhoto(),
                              AssetFacts{asset.dateSource, std::nullopt});
    } catch (const std::exception& ledgerError) {
        return ledgerStop(ledgerError);
    }

    // Where the original would have gone; undated assets are shown without their token prefix.
    const fs::path planned = ArchiveLayout::destinationURL(
        job.root, ArchiveLayout::archivalDate(creationDateOf(asset), now()), name);
    ActivityItem item = ActivityItem::forAsset(
        itemId, name, asset, ArchiveLayout::relativePath(planned, job.root), expectedBytes);
    item.failed = true;
    item.note = failedNote;
    item.errorDetail = error.description;
    AssetOutcomes::Processed failed;
    failed.item = std::move(item);
    failed.size = expectedBytes;
    return failed;
}

// A failure is the destination's when its error says so or when the destination cannot be
// reached at all (or now leads to another filesystem); then the run stops instead of failing
// asset after asset.
std::optional<InterruptReason> interruptionFor(const AttemptError& error, const EngineState& state,
                                               const fs::path& root) {
    auto reachable = [&] {
        return DiskSpace::freeBytes(root).has_value() && onDestinationFilesystem(state, root);
    };
    // One more look when the first fails: a busy disk may miss the first question.
    const bool destinationReachable = reachable() || reachable();
    const PlatformError classified =
        error.platform ? *error.platform : PlatformError::library(error.description);
    return RunInterruption::evaluate(classified, destinationReachable);
}

// The folder a permission or read-only failure names: the deepest existing level of the asset's
// date folder, where the write was refused.
fs::path refusingFolder(const AssetJob& job) {
    fs::path folder =
        ArchiveLayout::destinationURL(
            job.root, ArchiveLayout::archivalDate(creationDateOf(job.asset), now()), "name")
            .parent_path();
    while (folder != job.root && folder.has_relative_path()) {
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            break;
        }
        folder = folder.parent_path();
    }
    return folder;
}

AssetOutcome attemptExport(AssetJob& job, long long generation, long long itemId,
                           const std::string& name, std::int64_t expectedBytes) {
    const bool hasEditedResource = editedResource(job.resources) != nullptr;
    const AssetResource* primary = primaryResource(job.resources);
    // The original's size as the library listed it; negative when it did not say.
    const std::int64_t sourceBytes = primary && primary->fileSize ? *primary->fileSize : -1;
    for (int attempt = 1;; ++attempt) {
        if (job.state.cancelledGeneration == generation) {
            return AssetOutcomes::Cancelled{};
        }

        std::optional<AssetFiles> verified;
        AttemptError error;
        try {
            AssetFiles files = writeAssetFiles(job);
            try {
                ReleasedLock released(job.lock);
                files.mainImage =
                    verifyAssetFiles(job.asset, hasEditedResource, files.paths, sourceBytes,
                                     files.knownWholeImages, files.originalFoundIncomplete);
                confirmPlaced(files.placed);
                if (job.asset.provisionalIdentifier) {
                    // The copy has just read the files; only one it left out is read now.
                    files.settledIdentifier = job.library.settledIdentifier(job.asset);
                }
            } catch (...) {
                // Files kept from earlier runs go too: they just failed the same check.
                removePlaced(files.placed, true);
                throw;
            }
            verified = std::move(files);
        } catch (...) {
            error = currentError();
        }
        if (verified && job.state.twinsPossible) {
            const std::string& lasting = verified->settledIdentifier
                                             ? *verified->settledIdentifier
                                             : job.asset.localIdentifier;
            // Its contents were in the archive after all (none of its files' sizes was, when the
            // run began), or another asset of this listing, copied by this run, holds the same
            // photo (whichever of the two was listed under its lasting identifier): the copies
            // just written are not needed, and recording them would replace the other's row and
            // leave its files unrecorded. (One recorded but missing on disk is recorded again
            // with these.)
            if (job.state.doneOnDiskIDs.contains(lasting)) {
                removePlaced(verified->placed, false);
                return AssetOutcomes::Skipped{};
            }
            const auto [kept, first] = job.state.settledInRun.try_emplace(lasting);
            if (!first) {
                // A file the kept one placed stays, whoever wrote it: its row names it.
                std::erase_if(verified->placed, [&](const PlacedFile& file) {
                    return std::find(kept->second.begin(), kept->second.end(),
                                     file.location.native()) != kept->second.end();
                });
                removePlaced(verified->placed, false);
                return AssetOutcomes::Skipped{};
            }
            kept->second.reserve(verified->placed.size());
            for (const PlacedFile& file : verified->placed) {
                kept->second.push_back(file.location.native());
            }
        }
        if (verified) {
            return recordSuccess(job, *verified, itemId, name, expectedBytes);
        }

        // Decided before the cancellation test, so a stopped run still reports a full disk.
        if (auto reason = interruptionFor(error, job.state, job.root)) {
            std::string detail;
            if (*reason == InterruptReason::destinationPermissionDenied ||
                *reason == InterruptReason::destinationReadOnly) {
                detail = refusingFolder(job).string();
            }
            return AssetOutcomes::Aborted{*reason, std::move(detail)};
        }
        if (job.state.cancelledGeneration == generation) {
            return AssetOutcomes::Cancelled{};
        }
        if (attempt == maxAttempts) {
            return recordFailure(job, error, itemId, name, expectedBytes);
        }

        const auto delay = job.state.retryBaseDelay * (1 << attempt);
        ReleasedLock released(job.lock);
        std::this_thread::sleep_for(delay);
    }
}

// Drops the asset's claims however its export ends.
class ClaimRelease {
public:
    ClaimRelease(EngineState& state, const std::string& identifier)
        : state_(state), identifier_(identifier) {}
    ~ClaimRelease() {
        if (!kept_) {
            releaseClaims(state_, identifier_);
        }
    }
    // The claims stay until the asset's batch is recorded (the engine releases them then), so
    // no other asset plans a name whose file the ledger does not list yet.
    void keep() { kept_ = true; }
    ClaimRelease(const ClaimRelease&) = delete;
    ClaimRelease& operator=(const ClaimRelease&) = delete;

private:
    EngineState& state_;
    const std::string& identifier_;
    bool kept_ = false;
};

} // namespace

void releaseClaims(EngineState& state, const std::string& assetId) {
    const auto claims = state.claimsByAsset.find(assetId);
    if (claims == state.claimsByAsset.end()) {
        return;
    }
    for (const std::string& relative : claims->second) {
        // A claim another asset took over since is that asset's now.
        if (const auto claim = state.inFlightPaths.find(relative);
            claim != state.inFlightPaths.end() && claim->second == assetId) {
            unfoldClaim(state, relative, assetId);
            state.inFlightPaths.erase(claim);
        }
    }
    state.claimsByAsset.erase(claims);
}

AssetOutcome exportAsset(EngineState& state, std::unique_lock<std::mutex>& lock,
                         PhotoLibrary& library, long long generation, const PhotoAsset& listed,
                         const PhotoAsset& asset, const ResourceList& resources,
                         std::int64_t expectedBytes, const std::filesystem::path& root,
                         LedgerStore& ledger) {
    const long long itemId = ++state.seq;
    const AssetResource* primary = primaryResource(resources);
    const std::string name = primary ? primary->originalFilename : std::string();

    ClaimRelease claims(state, asset.localIdentifier);
    AssetJob job{state, lock, library, listed, asset, resources, root, ledger, std::nullopt};
    AssetOutcome outcome = attemptExport(job, generation, itemId, name, expectedBytes);
    if (const auto* processed = std::get_if<AssetOutcomes::Processed>(&outcome);
        processed && processed->toRecord) {
        claims.keep();
    }
    return outcome;
}

} // namespace harbory
