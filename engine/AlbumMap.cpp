/*
 * Builds the map from assets to album titles in two passes: the first appends a title for each
 * membership found, the second removes repeats while keeping their order.
 */
#include "engine/AlbumMap.h"

#include <algorithm>

namespace harbory {

AlbumMap buildAlbumMap(const PhotoLibrary& library) {
    AlbumMap map;
    for (const CollectionPtr& album : library.fetchAlbums()) {
        // The null checks come first because the later conditions read through the pointer and the
        // optional title.
        if (!album ||
            (album->subtype != AlbumSubtype::regular &&
             album->subtype != AlbumSubtype::syncedFromComputer) ||
            !album->localizedTitle || album->localizedTitle->empty()) {
            continue;
        }
        for (const AssetPtr& asset : library.fetchAssets(*album)) {
            if (asset) {
                map[asset->localIdentifier].push_back(*album->localizedTitle);
            }
        }
    }
    // Repeats (an asset listed twice, two albums with one title) collapse to the first place.
    for (auto& [identifier, titles] : map) {
        std::vector<std::string> unique;
        unique.reserve(titles.size());
        for (auto& title : titles) {
            // A linear search keeps first-met order, which a set would lose: A, B, A becomes A, B.
            if (std::find(unique.begin(), unique.end(), title) == unique.end()) {
                unique.push_back(std::move(title));
            }
        }
        titles = std::move(unique);
    }
    return map;
}

} // namespace harbory
