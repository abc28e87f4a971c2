// The contents of one catalog file (a photo library described by JSON, its resources stored in
// files beside it), read and checked in full before anyone sees them. CatalogLibrary answers the
// photo-library operations from it and replaces it whole when the file changes.
//
// load() may run on any thread; a loaded CatalogFile is immutable and safe to share.
#pragma once

#include "engine/photos/AssetCollection.h"
#include "engine/photos/CatalogAssets.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

// The catalog's record of one album, behind its handle.
struct CatalogAlbum {
    std::shared_ptr<const CatalogAssets> assets;
    // The members' places among `assets`, in album order; repeats kept, unknown identifiers
    // already dropped.
    std::vector<std::uint32_t> members;
};

struct CatalogFile {
    std::string name;
    long authorization = 3;
    long authorizationAfterRequest = 3;
    // Never null.
    std::shared_ptr<const CatalogAssets> assets;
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
