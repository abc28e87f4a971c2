/*
 * Copies each sidecar of one asset beside the archived file it describes and collects the ledger
 * rows, unflushed paths and failure sentences that its caller must act on. archiveSidecars picks
 * the described file and a name, then hands both to one SidecarCopier, which decides between
 * skipping, writing anew, recording unchanged bytes and moving an earlier copy aside. The copier
 * appends straight into the SidecarCopies being answered, so rows added before an exception stay
 * in the answer. Bytes reach the archive through writeViaPartFile, and what it measured is what
 * the rows hold.
 */
#include "engine/SidecarArchive.h"

#include "core/ContentHash.h"
#include "core/PlatformError.h"
#include "core/SidecarNames.h"
#include "engine/ArchiveFolder.h"
#include "engine/ResourceSelection.h"
#include "engine/ResourceTransfer.h"
#include "engine/photos/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {

namespace {

namespace fs = std::filesystem;

// Earlier versions of one sidecar beyond this many mean something rewrites it on every sync; a
// name is always found well before.
constexpr int mostVersions = 100000;

// The archived file the sidecar describes, by the role of its resource.
const std::string& describedPath(const AssetSidecar& sidecar, const ResourceList& resources,
                                 const ArchivedAssetPaths& paths) {
    // Roles are matched by pointer identity, so `describes` must point at the very object held in
    // `resources`; an equal copy would match nothing. A matching role without an archived path
    // falls through to the main file.
    const AssetResource* described = sidecar.describes.get();
    const std::pair<const AssetResource*, const std::optional<std::string>*> roles[] = {
        {primaryResource(resources), &paths.original},
        {alternateResource(resources), &paths.alternate},
        {editedResource(resources), &paths.edited},
        {pairedVideoResource(resources), &paths.pairedVideo},
        {fullSizePairedVideoResource(resources), &paths.editedPairedVideo},
    };
    for (const auto& [resource, path] : roles) {
        if (resource != nullptr && resource == described && *path) {
            return **path;
        }
    }
    return paths.main;
}

// Joins with "/" as ledger paths do: "2024/05" and "a.xmp" give "2024/05/a.xmp", while a file at
// the archive root gives plain "a.xmp" with no leading slash.
std::string relativeIn(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// The digest and size of an archived file, read without following a link.
struct Contents {
    std::int64_t bytes = 0;
    std::string digest;
};

Contents contentsOf(const ArchiveFolder& folder, const std::string& name) {
    // O_NOFOLLOW makes a symbolic link under the name fail here, and O_NONBLOCK keeps the open
    // from waiting for a writer if the name is a FIFO. The type is then checked on the open
    // descriptor, so the file checked is the file hashed.
    UniqueFd fd(
        ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        throw PlatformError::posix(errno, "Couldn't open " + (folder / name).string());
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw PlatformError(ErrorDomain::posix, EINVAL,
                            (folder / name).string() + " is not a regular file.");
    }
    Contents contents;
    contents.digest = ContentHash::ofFile(fd.get(), (folder / name).string(), contents.bytes);
    return contents;
}

class SidecarCopier {
public:
    SidecarCopier(PhotoLibrary& library, const std::string& assetId,
                  const std::vector<ArchivedSidecar>& known, const fs::path& root,
                  SidecarCopies& copies)
        : library_(library), assetId_(assetId), known_(known), root_(root), copies_(copies) {
        // Holds the paths of numbered earlier copies as well as current ones, so that
        // freeVersionName passes over a recorded number even when its file has gone from the disk.
        for (const ArchivedSidecar& copy : known) {
            recordedPaths_.insert(copy.relativePath);
        }
    }

    void copy(const AssetSidecar& sidecar, const std::string& describes, const std::string& name) {
        const fs::path describedPath(describes);
        const std::string folderPath = describedPath.parent_path().generic_string();
        const std::string relative = relativeIn(folderPath, name);
        // Only the row marked current counts. A numbered earlier copy is never taken for the copy
        // that a new version replaces.
        const auto current =
            std::find_if(known_.begin(), known_.end(), [&](const ArchivedSidecar& copy) {
                return copy.current && copy.relativePath == relative;
            });
        const bool recorded = current != known_.end();
        // An equal version ends the work before the folder is opened, so nothing is read from the
        // library or the disk.
        if (recorded && current->sourceVersion == sidecar.version) {
            return;
        }

        const ArchiveFolder folder = ArchiveFolder::openBeneath(root_, folderPath);
        // Size and digest start as 0 and empty; they are filled in before the row is recorded, by
        // finish() or from the file already there.
        ArchivedSidecar row{relative,        assetId_, describes, sidecar.file->originalFilename,
                            sidecar.version, true,     0,         {}};
        // Also reached when a recorded copy has been removed from the archive: it is written again
        // under the same name.
        if (!folder.entry(name)) {
            const auto placed = writeFrom(sidecar, folder, name, false);
            if (!placed) {
                throw PlatformError(ErrorDomain::posix, EEXIST,
                                    "The name " + name + " was taken while it was written.");
            }
            finish(row, *placed);
            return;
        }

        // Something is under the name: the new bytes go to a scratch name first, and only a
        // copy with other bytes than the one there moves anything.
        const std::string scratch = "." + name + ".incoming";
        // With `replace` true, a scratch file left by an interrupted run is overwritten, and
        // writeViaPartFile cannot answer none, which is why `incoming` is dereferenced unchecked.
        const auto incoming = writeFrom(sidecar, folder, scratch, true);
        try {
            const Contents there = contentsOf(folder, name);
            if (there.digest == incoming->digest && there.bytes == incoming->bytes) {
                removeScratch(folder, scratch);
                // The same bytes: ours with a new version, or one a run left unrecorded.
                row.bytes = there.bytes;
                row.digest = there.digest;
                copies_.recorded.push_back(row);
                if (!recorded) {
                    // That run may have ended before its batch was flushed, so these bytes may
                    // be in memory only: they are recorded like a copy, with a flushed batch.
                    copies_.written.push_back(row.relativePath);
                }
                return;
            }
            // Without a current row the file belongs to somebody else. The throw passes through
            // the catch below, which drops the scratch copy and leaves that file in place.
            if (!recorded) {
                throw PlatformError(ErrorDomain::posix, EEXIST,
                                    "The archive already holds a different file named " +
                                        (folder / name).string() +
                                        " that no sync recorded; it is left as it is.");
            }
            // The copy there keeps what it holds now (an editor may have written to it in the
            // archive) under the first free number.
            const std::string earlier = freeVersionName(folder, folderPath, name);
            // The old copy must leave first, because the second move does not replace and would
            // fail while the name is occupied.
            if (!folder.moveNoReplace(name, earlier)) {
                throw PlatformError(ErrorDomain::posix, EEXIST,
                                    "The name " + earlier + " was taken while it was chosen.");
            }
            // The row takes the size and digest just read from the file, not the recorded ones,
            // and has no source version because its bytes may no longer match any library version.
            ArchivedSidecar kept = *current;
            kept.relativePath = relativeIn(folderPath, earlier);
            kept.sourceVersion.reset();
            kept.current = false;
            kept.bytes = there.bytes;
            kept.digest = there.digest;
            // Recorded before the second move: should that one fail, the answer still tells the
            // ledger where the earlier copy went.
            copies_.recorded.push_back(kept);
            recordedPaths_.insert(kept.relativePath);
            if (!folder.moveNoReplace(scratch, name)) {
                throw PlatformError(ErrorDomain::posix, EEXIST,
                                    "The name " + name + " was taken while it was written.");
            }
        } catch (...) {
            removeScratch(folder, scratch);
            throw;
        }
        // Moving the scratch file changed its name but not its bytes, so the count and digest
        // taken while writing still hold.
        finish(row, *incoming);
    }

private:
    std::optional<PlacedFile> writeFrom(const AssetSidecar& sidecar, const ArchiveFolder& folder,
                                        const std::string& name, bool replace) {
        // When the library gives no digest, only the count is passed on and writeViaPartFile reads
        // the file back to compute one.
        return writeViaPartFile(folder, name, replace, [&](const fs::path& target) {
            WrittenResource written = library_.writeDigestedResourceData(*sidecar.file, target, {});
            return written.digest ? ProducedPart(written.bytes, std::move(*written.digest))
                                  : ProducedPart(written.bytes);
        });
    }

    // For bytes this call wrote: listing the path in `written` as well makes the caller hold the
    // row back until its batch is flushed.
    void finish(ArchivedSidecar& row, const PlacedFile& placed) {
        row.bytes = placed.bytes;
        row.digest = placed.digest;
        copies_.recorded.push_back(row);
        copies_.written.push_back(row.relativePath);
    }

    // The result is ignored, so a scratch file that is already gone does no harm and a failed
    // removal cannot hide the error being handled.
    static void removeScratch(const ArchiveFolder& folder, const std::string& scratch) {
        ::unlinkat(folder.fd(), scratch.c_str(), 0);
    }

    // A number is free when neither the ledger nor the folder has it: with 1 recorded and 2 only
    // on disk, the answer is 3. The name is not reserved, so the caller must still move without
    // replacing.
    std::string freeVersionName(const ArchiveFolder& folder, const std::string& folderPath,
                                const std::string& name) const {
        for (int number = 1; number <= mostVersions; ++number) {
            std::string candidate = SidecarNames::versionedName(name, number);
            if (!recordedPaths_.contains(relativeIn(folderPath, candidate)) &&
                !folder.entry(candidate)) {
                return candidate;
            }
        }
        throw PlatformError(ErrorDomain::posix, EEXIST,
                            "Too many earlier versions of " + (folder / name).string() + ".");
    }

    // The references are borrowed from archiveSidecars' arguments and its local answer, so a
    // copier must not outlive that call.
    PhotoLibrary& library_;
    const std::string& assetId_;
    const std::vector<ArchivedSidecar>& known_;
    const fs::path& root_;
    SidecarCopies& copies_;
    std::set<std::string> recordedPaths_;
};

// An empty path in the ledger row counts as no file, so describedPath falls back to the main one.
std::optional<std::string> optionalPath(const std::optional<std::string>& path) {
    if (path && !path->empty()) {
        return path;
    }
    return std::nullopt;
}

} // namespace

ArchivedAssetPaths ArchivedAssetPaths::of(const LedgerRow& row) {
    ArchivedAssetPaths paths;
    paths.main = row.relativePath;
    paths.original = optionalPath(row.relativePath);
    paths.alternate = optionalPath(row.alternateRelativePath);
    paths.edited = optionalPath(row.editedRelativePath);
    paths.pairedVideo = optionalPath(row.pairedRelativePath);
    paths.editedPairedVideo = optionalPath(row.editedPairedRelativePath);
    return paths;
}

SidecarCopies archiveSidecars(PhotoLibrary& library, const std::string& assetId,
                              const ResourceList& resources, const SidecarList& sidecars,
                              const ArchivedAssetPaths& paths,
                              const std::vector<ArchivedSidecar>& known, const fs::path& root) {
    SidecarCopies copies;
    // Without a main file there is nothing to place a sidecar beside, and nothing is reported as
    // failed.
    if (paths.main.empty()) {
        return copies;
    }
    SidecarCopier copier(library, assetId, known, root, copies);
    std::set<std::string> names;
    for (const AssetSidecar& sidecar : sidecars) {
        if (!sidecar.file || !sidecar.describes) {
            continue;
        }
        const std::string& describes = describedPath(sidecar, resources, paths);
        const std::string describedName = fs::path(describes).filename().string();
        // Built from the described file's archived name, which may differ from its library name.
        std::string name = SidecarNames::archivedName(
            sidecar.file->originalFilename, sidecar.describes->originalFilename, describedName);
        // Two sidecars that come to one name (two Takeout files cut alike): the later one keeps
        // its whole library name after the archived one.
        if (!names.insert(SidecarNames::lowerAscii(name)).second) {
            // Names are compared in lower case, so "a.XMP" and "A.xmp" clash. For "IMG_1.jpg" and
            // a library name "x.json" the later sidecar becomes "IMG_1.jpg.x.json".
            name = describedName + "." + sidecar.file->originalFilename;
            names.insert(SidecarNames::lowerAscii(name));
        }
        // Caught per sidecar, so one failure does not keep the rest from being copied.
        try {
            copier.copy(sidecar, describes, name);
        } catch (const std::exception& error) {
            copies.failures.push_back("The sidecar " + sidecar.file->originalFilename +
                                      " was not copied: " + error.what());
        }
    }
    return copies;
}

} // namespace harbory
