#include "engine/AlbumMap.h"

#include <algorithm>
#include <utility>

namespace harbory {

AlbumMap buildAlbumMap(const PhotoLibrary& library) {
    // The albums' members first, so the map is made at its final size: a folder library puts
    // every asset of a subfolder in an album.
    std::vector<std::pair<const std::string*, AssetFetchResult>> members;
    std::size_t count = 0;
    const std::vector<CollectionPtr> albums = library.fetchAlbums();
    for (const CollectionPtr& album : albums) {
        if (!album ||
            (album->subtype != AlbumSubtype::regular &&
             album->subtype != AlbumSubtype::syncedFromComputer) ||
            !album->localizedTitle || album->localizedTitle->empty()) {
            continue;
        }
        members.emplace_back(&*album->localizedTitle, library.fetchAssets(*album));
        count += members.back().second.count();
    }
    AlbumMap map;
    map.reserve(count);
    for (const auto& [title, assets] : members) {
        for (const AssetPtr& asset : assets) {
            if (asset) {
                map[asset->localIdentifier].push_back(*title);
            }
        }
    }
    // Repeats (an asset listed twice, two albums with one title) collapse to the first place,
    // in place: most assets have a single title.
    for (auto& [identifier, titles] : map) {
        auto kept = titles.begin();
        for (auto title = titles.begin(); title != titles.end(); ++title) {
            if (std::find(titles.begin(), kept, *title) == kept) {
                if (kept != title) {
                    *kept = std::move(*title);
                }
                ++kept;
            }
        }
        titles.erase(kept, titles.end());
    }
    return map;
}

} // namespace harbory
