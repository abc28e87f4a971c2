// An album collection of the photo library. Its handle leads the library back to its own record
// of the collection's assets, which PhotoLibrary::fetchAssets(const AssetCollection&) answers.
//
// Values are immutable once published; any thread may read them.
#pragma once

#include "engine/photos/LibraryHandle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace harbory {

enum class AlbumSubtype {
    regular,
    syncedFromComputer,
    // Every other kind (smart, shared, folders, ...).
    other,
};

struct AssetCollection {
    AlbumSubtype subtype = AlbumSubtype::regular;
    // The title as the library shows it; absent when the collection has none.
    std::optional<std::string> localizedTitle;
    // The library's record of the collection; empty for one that no library issued.
    LibraryHandle handle;
};

using CollectionPtr = std::shared_ptr<const AssetCollection>;

} // namespace harbory
