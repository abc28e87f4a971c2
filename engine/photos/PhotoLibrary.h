// The one interface through which the engine and the controller read a photo library: access
// status, change notifications, assets in a sort order, albums, resources, sidecars, resource
// data and edited-video renders. Harbory only ever reads the library.
//
// Every operation may be called from any thread. Queries never throw: an object that did not
// come from this library answers an empty value. Callbacks run on any thread, possibly the
// caller's own before the call returns; callers hand their work to their own context.
#pragma once

#include "engine/photos/AssetCollection.h"
#include "engine/photos/AssetFetchResult.h"
#include "engine/photos/AssetResource.h"
#include "engine/photos/AssetSidecar.h"
#include "engine/photos/PhotoAsset.h"
#include "engine/photos/UnreadableItem.h"
#include "engine/photos/VideoExportSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

// Authorization status numbers. A library may report a number outside this range; callers map
// unknown numbers themselves.
namespace AuthorizationStatus {
inline constexpr long notDetermined = 0;
inline constexpr long restricted = 1;
inline constexpr long denied = 2;
inline constexpr long authorized = 3;
inline constexpr long limited = 4;
} // namespace AuthorizationStatus

// What PhotoLibrary::writeDigestedResourceData wrote into its target.
struct WrittenResource {
    // The number of bytes written, counted as they were read from the source.
    std::int64_t bytes = 0;
    // ContentHash's digest of exactly those bytes, when the library hashed them as it wrote.
    std::optional<std::string> digest;
    // The library read exactly those bytes as a complete image (MetadataInspector accepted them,
    // at least 1×1) as it wrote them: with `digest`, a check of the target needs only its header.
    bool wholeImage = false;
};

enum class AssetSortOrder {
    // Assets without a creation date first, then oldest first; ties keep the library's order.
    creationDateAscending,
    // Newest modification first, assets without a modification date last; ties keep the
    // library's order.
    modificationDateDescending,
};

// Optional answers of a render request. `error` set: the library could not prepare the render;
// `cancelled` true: the request was cancelled.
struct ExportSessionInfo {
    std::optional<PlatformError> error;
    bool cancelled = false;
};

// May run several times for one request, on any thread. `session` is null when the library
// offers none (no edited video to render, or a failure described by `info`).
using ExportSessionResultHandler = std::function<void(std::shared_ptr<VideoExportSession> session,
                                                      std::optional<ExportSessionInfo> info)>;

class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;

    // The name the screens use for this library (a folder's name, a catalog's declared name).
    virtual std::string displayName() const = 0;

    // The status for read-write access (AuthorizationStatus numbers).
    virtual long authorizationStatus() const = 0;
    // Asks for read-write access; `handler` runs exactly once with the resulting status.
    virtual void requestAuthorization(std::function<void(long status)> handler) = 0;

    // `onChange` runs once per change of the library, on any thread, for the life of the
    // library. Observers cannot be removed.
    virtual void registerChangeObserver(std::function<void()> onChange) = 0;

    // Every asset, hidden ones included, in `order`.
    virtual AssetFetchResult fetchAssets(AssetSortOrder order) const = 0;
    // The album collections in the order the library enumerates them.
    virtual std::vector<CollectionPtr> fetchAlbums() const = 0;
    // A collection's assets in the collection's order, hidden ones included.
    virtual AssetFetchResult fetchAssets(const AssetCollection& collection) const = 0;

    // The asset's resources in the library's fixed order. Asking twice for the same asset object
    // answers the very same resource objects.
    virtual ResourceList resources(const PhotoAsset& asset) const = 0;

    // The files beside the asset's own that describe them, by the resource they describe in the
    // library's resource order. Libraries that keep no such files answer none.
    virtual SidecarList sidecars(const PhotoAsset& asset) const {
        (void)asset;
        return {};
    }

    // Writes the resource's (or a sidecar's file's) complete data into `target` (created, or
    // replaced when present), downloading it first when the library must. Blocks until done;
    // `progress` (may be empty) receives fractions from 0 to 1 meanwhile. `target` is opened
    // without following a link at its name. Answers the number of bytes written into `target`,
    // counted as they were read from the source: the caller checks the file against it. Throws
    // PlatformError: failures on the library's side (a missing, unreadable or non-regular source, a
    // failed download, a source shorter than it was) in ErrorDomain::library; failures writing
    // `target` as POSIX errors with their errno. A failure may leave a partial `target` behind; it
    // never leaves a short file reported as success.
    virtual std::int64_t writeResourceData(const AssetResource& resource,
                                           const std::filesystem::path& target,
                                           const ProgressHandler& progress) = 0;

    // writeResourceData that may also answer the ContentHash digest of the bytes it wrote, taken
    // from the very buffers it wrote into `target`, so that the caller need not read the file
    // back. A library that cannot vouch for the bytes it writes (they pass through code it does
    // not see) answers no digest; that is what this default does.
    virtual WrittenResource writeDigestedResourceData(const AssetResource& resource,
                                                      const std::filesystem::path& target,
                                                      const ProgressHandler& progress) {
        return WrittenResource{writeResourceData(resource, target, progress), std::nullopt};
    }

    // The lasting identifier of an asset handed out with a provisional one (a library that
    // identifies assets by their files' contents before it has read them): made from its files'
    // contents, reading now whichever of them writeDigestedResourceData has not copied since the
    // listing. An asset whose identifier is not provisional answers its own. Blocks while it
    // reads. Throws PlatformError in ErrorDomain::library when a file cannot be read or has
    // changed since it was listed.
    virtual std::string settledIdentifier(const PhotoAsset& asset) { return asset.localIdentifier; }

    // Whether two assets of one listing can turn out to hold one photo: a library that identifies
    // assets by their files' contents, and lists some before it has read them whole, may list a
    // file it could not read apart from its twin. The engine then archives only one of them.
    virtual bool identifiesAssetsByContents() const { return false; }

    // The files and folders the latest listing found but could not read, in listing order;
    // empty before the first listing. Never lists by itself. A library whose every part is
    // readable (or that has no such parts, like a catalog) answers none.
    virtual std::vector<UnreadableItem> unreadableItems() const { return {}; }

    // Asks for a session that renders the asset's current version. `handler` may run several
    // times (see ExportSessionResultHandler).
    virtual void requestExportSession(const PhotoAsset& asset,
                                      ExportSessionResultHandler handler) = 0;
};

} // namespace harbory
