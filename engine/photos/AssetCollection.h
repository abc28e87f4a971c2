// An album collection of the photo library. Adapters derive from it to remember the
// collection's assets, which PhotoLibrary::fetchAssets(const AssetCollection&) answers.
//
// Values are immutable once published; any thread may read them.
#pragma once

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
    virtual ~AssetCollection() = default;

    AlbumSubtype subtype = AlbumSubtype::regular;
    // The title as the library shows it; absent when the collection has none.
    std::optional<std::string> localizedTitle;
};

using CollectionPtr = std::shared_ptr<const AssetCollection>;

} // namespace harbory
