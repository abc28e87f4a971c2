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

// The library's album-subtype numbers that the engine reads; any other number stands for the
// other kinds (smart, shared, folders, ...).
namespace AlbumSubtype {
inline constexpr std::int64_t regular = 2;
inline constexpr std::int64_t syncedFromComputer = 5;
} // namespace AlbumSubtype

struct AssetCollection {
    virtual ~AssetCollection() = default;

    std::int64_t subtype = AlbumSubtype::regular;
    // The title as the library shows it; absent when the collection has none.
    std::optional<std::string> localizedTitle;
};

using CollectionPtr = std::shared_ptr<const AssetCollection>;

} // namespace harbory
