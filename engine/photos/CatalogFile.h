// The contents of one catalog file (a photo library described by JSON, its resources stored in
// files beside it), read and checked in full before anyone sees them. CatalogLibrary answers the
// photo-library operations from it and replaces it whole when the file changes.
//
// load() may run on any thread; a loaded CatalogFile is immutable and safe to share.
#pragma once

#include "engine/photos/AssetCollection.h"
#include "engine/photos/AssetFetchResult.h"
#include "engine/photos/AssetResource.h"
#include "engine/photos/PhotoAsset.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

// How writing a resource's data, or rendering, behaves: slow, late or failing like a cloud
// download. The defaults behave like a local file.
struct TransferBehaviour {
    std::int64_t latencyMs = 0;
    // 0: as fast as the disks go.
    std::int64_t bytesPerSecond = 0;
    // The first `failTimes` requests in this process fail.
    std::int64_t failTimes = 0;
    bool failAlways = false;
    std::string errorMessage;
};

// The catalog's record of one resource, behind its handle. A catalog holds one per resource, so
// its texts share one buffer, and the absolute path is kept only when it is not simply the
// catalog's folder followed by the path the catalog names.
class CatalogResource {
public:
    // `file` is the bytes' absolute path inside `folder` (the catalog's folder, shared by every
    // record of one catalog), `catalogPath` the path as the catalog names it. `index` is the
    // position in the asset's resource list; with the asset's identifier it keys the count of
    // requests, which survives reloads of the catalog. `download` is null for a resource that
    // behaves like a local file, as most do.
    CatalogResource(std::shared_ptr<const std::string> folder, std::string_view file,
                    std::string_view catalogPath, std::string_view assetIdentifier,
                    std::size_t index, std::shared_ptr<const TransferBehaviour> download);

    std::string file() const;
    std::string_view catalogPath() const { return part(pathStart_, pathEnd_); }
    std::string_view assetIdentifier() const { return part(pathEnd_, textSize_); }
    std::size_t index() const { return index_; }
    // The download behaviour, or the behaviour of a local file.
    const TransferBehaviour& downloadBehaviour() const;

private:
    std::string_view part(std::size_t from, std::size_t to) const {
        return std::string_view(text_.get() + from, to - from);
    }

    // Null when text_ holds the absolute path itself, before the catalog's path.
    std::shared_ptr<const std::string> folder_;
    // [the absolute path] catalog path, asset identifier; its size is textSize_.
    std::unique_ptr<char[]> text_;
    std::uint32_t pathStart_ = 0;
    std::uint32_t pathEnd_ = 0;
    std::uint32_t textSize_ = 0;
    std::uint32_t index_ = 0;
    std::shared_ptr<const TransferBehaviour> download_;
};

struct RenderSource {
    std::filesystem::path file;
    std::string catalogPath;
    TransferBehaviour behaviour;
};

// The catalog's record of one asset, behind its handle.
struct CatalogAsset {
    ResourceList resources;
    // Null when the asset has none; most assets don't, so it is kept out of line.
    std::shared_ptr<const RenderSource> render;
};

// The catalog's record of one album, behind its handle.
struct CatalogAlbum {
    // In album order; repeats kept, unknown identifiers already dropped.
    std::vector<AssetPtr> assets;
};

struct CatalogFile {
    std::string name;
    long authorization = 3;
    long authorizationAfterRequest = 3;
    // In the file's order.
    std::vector<AssetPtr> assets;
    std::vector<CollectionPtr> albums;
    // The catalog's folder, links resolved; every resource and render file lies beneath it.
    std::filesystem::path folder;

    // Reads and checks the catalog at `path`. Every resource and render file must be a regular
    // file inside the catalog's folder (symbolic links are followed before the check). Throws
    // CatalogError naming the file and the first problem found.
    static CatalogFile load(const std::filesystem::path& path);

    // The record of an object that a catalog loaded in this process made; null for any other
    // object (another library's, or one built outside a library).
    static const CatalogResource* recordOf(const AssetResource& resource);
    static const CatalogAsset* recordOf(const PhotoAsset& asset);
    static const CatalogAlbum* recordOf(const AssetCollection& album);
};

} // namespace harbory
