// A real folder tree of photos and movies as a photo library: the adapter for people who keep
// their pictures as files (phone and camera imports, old archives, exports of other programs).
//
// Assets. Every folder below the root is walked (FolderTree: hidden names, trash and thumbnail
// caches skipped, no symbolic link followed). The image, RAW, movie and .AAE files of each
// folder are grouped into assets by FolderGrouping's rules (Live Photos, RAW+JPEG pairs,
// edited renditions, adjustment data); any other file is not part of the library.
//
// Facts. Creation date: from the best source the asset's files have, in this order (each source
// whose date is impossible or implausible passes to the next one):
//   1. inside a file (primary first, adjustment data left out): EmbeddedDate's order of EXIF,
//      XMP and IPTC dates for images, the creation time for movies (MediaFacts);
//   2. an XMP sidecar of one of its files ("IMG_1.CR2.xmp", "IMG_1.xmp");
//   3. a Google Takeout JSON file of one of them (photoTakenTime; SidecarNames' name rules);
//   4. a date in one of their names (FileNameDate's table);
//   5. the primary file's modification time.
// The index keeps dates as the files state them; a date without an offset is local time under
// the zone of the listing that uses it. PhotoAsset::dateSource says which source it was.
// Modification date: the newest modification time of the asset's files. Pixel size from the
// primary file; favourite when the primary file or an XMP sidecar of one of the asset's files
// rates it 5 stars; location from the first file that holds one.
// Never hidden. Resources report the file's real size as "fileSize", the uniform type
// identifier of its extension and, as their known content, the ledger's digest of the file's
// bytes (so the engine links a file it archived before instead of copying it again).
//
// Sidecars. The editors' sidecars (XMP, RawTherapee's .pp3, DxO's .dop, the phone's .AAE) and
// Takeout JSON files named after one of the asset's files (SidecarNames) are its sidecars. They
// are not part of its identity (below), except that .AAE adjustment data is also a resource.
//
// Albums. Every folder holding assets is a regular album titled by its path below the root
// ("2023/Summer"); assets directly in the root are in no album.
//
// Identity. An asset's local identifier is derived from the bytes of all its files and their
// roles (SHA-256), never from paths: moving or renaming files and folders inside the library
// keeps it, and byte-identical assets in several folders are one asset listed in each album.
// Changing, adding or removing one of an asset's files makes it a new asset, whose files are
// then copied again (never lost); the engine links those the archive already holds byte for
// byte instead. A file is taken as changed when its size, modification time or inode change
// time moved (FolderIndex; renaming a file moves the latter too); it is then read again, and
// only a new digest makes a new asset.
// A movie or an image the index does not know is not read whole by the listing (below), so its
// digest is not known yet: its asset gets a provisional identifier
// (PhotoAsset::provisionalIdentifier), made by a recipe of its own from its files' roles, paths
// below the root and sizes, which stays the same while they do. Files of equal contents have equal
// sizes, so such a file whose size another media file of the listing shares is read whole after
// all, before the assets are made: byte-identical files stay one asset. A copy of an undigested
// file (writeDigestedResourceData) digests it as it writes it, and settledIdentifier gives the
// content identifier from those digests; the index keeps them for later listings.
//
// Speed. Facts and digests are kept in an index (FolderIndex), so listing an unchanged library
// reads directory entries and file attributes only; the tree is walked on a thread of its own
// while the assets are built from the folders already walked. An asset keeps a small record of
// its files, and its resource and sidecar objects are made when first asked for (an archived
// asset's never are, in a sync that finds nothing to do). Of a new or changed image the
// listing reads its header and metadata blocks only, and of a new movie libavformat reads only
// its container's header and index; the copy reads the file whole, once, and the check of that
// copy tells whether an image is complete (PhotoAsset::originalUnchecked). The assets of groups
// with an undigested file are made when the walk ends; the others as their folders are walked,
// so listing an unchanged library waits for nothing. A listing holds a few folders' file lists
// at a time (the walk runs at most two folders ahead) besides the assets themselves and the
// groups that wait, never a file's contents or decoders.
//
// Unreadable parts. A folder that cannot be listed or entered and a media file that cannot be
// read (permission denied, a disk error) leave the listing, and unreadableItems names each with
// the system's reason, so nothing of the library is passed over in silence. (A disk error in the
// part of a movie the listing does not read shows when the movie is copied.)
//
// Access. "Not determined" until the location is confirmed (Options::confirmed or a
// requestAuthorization call); then authorized when the root can be listed, limited when some
// folder below it cannot, denied when the root cannot be listed or does not exist. Fetches
// answer nothing unless access is authorized or limited.
//
// Changes. A FolderWatcher observes the tree; each batch of changes marks the listing stale and
// calls every observer once, on the watcher thread. The next fetch lists the folder again.
//
// Every operation may be called from any thread; listings are made one at a time. Results
// already handed out keep describing the library as it was when they were fetched.
#pragma once

#include "engine/photos/FolderWatcher.h"
#include "engine/photos/PhotoLibrary.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace harbory {

class FolderLibrary final : public PhotoLibrary {
public:
    struct Options {
        // Where the index lives; empty: "folder-index.sqlite" in the support folder (or, when
        // that cannot be made, an index in memory that lasts one listing).
        std::filesystem::path indexFile;
        // True once the user has confirmed this library location (the controller keeps that).
        bool confirmed = false;
        // Observe changes at all; off, observers are never called.
        bool watchChanges = true;
        FolderWatcher::Options watcher;
    };

    // What the latest listing found.
    struct ListingStats {
        // Image, RAW, movie and adjustment files met.
        std::size_t files = 0;
        // Files whose contents were read (not answered by the index).
        std::size_t filesRead = 0;
        std::size_t assets = 0;
        std::size_t albums = 0;
        std::size_t unreadableFolders = 0;
        // Files that could not be read, or changed while they were read.
        std::size_t skippedFiles = 0;
    };

    explicit FolderLibrary(std::filesystem::path root);
    // Cheap: nothing is listed until the first fetch. Starts the watcher.
    FolderLibrary(std::filesystem::path root, Options options);
    // Stops and joins the watcher; no observer runs after this returns. Writes the digests
    // learned from copies that are not in the index yet.
    ~FolderLibrary() override;
    FolderLibrary(const FolderLibrary&) = delete;
    FolderLibrary& operator=(const FolderLibrary&) = delete;

    const std::filesystem::path& root() const { return root_; }
    ListingStats lastListing() const;

    // The root folder's name.
    std::string displayName() const override;
    long authorizationStatus() const override;
    // Takes the request as the user's confirmation of the location and answers the status that
    // the folder's readability gives, on the calling thread, before returning.
    void requestAuthorization(std::function<void(long status)> handler) override;
    void registerChangeObserver(std::function<void()> onChange) override;
    // Folders that could not be listed or entered, entries whose attributes could not be read,
    // and media files that could not be opened or read through, by path; a file that vanished
    // or changed while it was read is not among them (the next listing reads it again).
    std::vector<UnreadableItem> unreadableItems() const override;
    AssetFetchResult fetchAssets(AssetSortOrder order) const override;
    std::vector<CollectionPtr> fetchAlbums() const override;
    AssetFetchResult fetchAssets(const AssetCollection& collection) const override;
    ResourceList resources(const PhotoAsset& asset) const override;
    // Editors' sidecars (XMP, .pp3, .dop, .AAE) and Takeout JSON files of the asset's files, in
    // their folder. Their version is their size and modification time.
    SidecarList sidecars(const PhotoAsset& asset) const override;
    // Copies the file on the calling thread. A file that is gone, or whose size or
    // modification time differs from the listing's, fails in ErrorDomain::library.
    std::int64_t writeResourceData(const AssetResource& resource,
                                   const std::filesystem::path& target,
                                   const ProgressHandler& progress) override;
    // The same copy, digesting the bytes as they are written; of a file the listing did not read
    // whole, the identity digest is taken from the same bytes (see settledIdentifier).
    WrittenResource writeDigestedResourceData(const AssetResource& resource,
                                              const std::filesystem::path& target,
                                              const ProgressHandler& progress) override;
    // The content identifier of an asset listed with a provisional one: what a listing gives
    // once every one of its files is digested. The digests of files copied since the listing come
    // from their copies; the others are read now, on the calling thread, and kept as well. What
    // is learned so reaches the index (below), and the next listing (after a change, or in the
    // next process) gives content identifiers without reading. Learning never changes the
    // current listing: a run's album map and its assets come from one listing, and callers that
    // meet a provisional identifier settle it here, from what was learned. Throws PlatformError in
    // ErrorDomain::library for an asset of another library, and for a file that cannot be read
    // or changed since the listing.
    std::string settledIdentifier(const PhotoAsset& asset) override;
    bool identifiesAssetsByContents() const override { return true; }
    // A folder holds no edited video it cannot deliver as a file: calls `handler` once, on the
    // calling thread, with neither session nor info.
    void requestExportSession(const PhotoAsset& asset, ExportSessionResultHandler handler) override;

private:
    struct Listing;
    struct LearnedDigests;

    bool accessGranted() const;
    std::shared_ptr<const Listing> current() const;
    std::shared_ptr<const Listing> list() const;
    void changed();
    // After a file's digests were learned: writes them to the index once enough have gathered
    // (`writeDue`).
    void afterLearning(bool writeDue);
    // Writes the learned digests not written yet into the index. Unless `closing`, only when no
    // listing runs (a listing takes them itself).
    void writeLearned(bool closing) const;
    // The loop of learnedWriter_.
    void writeLearnedSoon(std::stop_token stop) const;
    // The root's path with a trailing "/"; the path of a file of the library below the root.
    std::string rootPrefix() const;
    std::string relativePathOf(const std::string& file) const;

    const std::filesystem::path root_;
    const std::filesystem::path indexFile_;
    std::atomic<bool> confirmed_;
    // The digests of files that the listing did not read whole, learned since from their copies
    // or read for a settled identifier; its own lock.
    const std::unique_ptr<LearnedDigests> learned_;

    mutable std::mutex listingMutex_;
    mutable std::shared_ptr<const Listing> listing_; // guarded by listingMutex_
    mutable std::atomic<bool> stale_{true};
    mutable std::mutex stateMutex_;
    mutable std::optional<std::size_t> unreadableFolders_; // guarded by stateMutex_
    mutable ListingStats stats_;                           // guarded by stateMutex_
    mutable std::vector<UnreadableItem> unreadable_;       // guarded by stateMutex_
    std::vector<std::function<void()>> observers_;         // guarded by stateMutex_

    // Last: stopped first, before anything it calls into goes away.
    std::unique_ptr<FolderWatcher> watcher_;
    // Writes learned digests into the index a moment after they were learned, so that a process
    // ended without its destructors (the desktop session's SIGTERM) loses little of them.
    std::jthread learnedWriter_;
};

} // namespace harbory
