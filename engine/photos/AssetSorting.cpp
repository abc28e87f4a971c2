/*
 * Sorts a list of assets by the date the order calls for and wraps it in a fetch result.
 */
#include "engine/photos/AssetSorting.h"

#include <algorithm>

namespace harbory {

AssetFetchResult sortedAssets(std::vector<AssetPtr> assets, AssetSortOrder order) {
    const auto dateOf = [order](const PhotoAsset& asset) {
        return order == AssetSortOrder::creationDateAscending ? asset.creationDate
                                                              : asset.modificationDate;
    };
    // Stable, so assets with equal or absent dates keep their incoming order.
    std::stable_sort(assets.begin(), assets.end(), [&](const AssetPtr& a, const AssetPtr& b) {
        return sortsBefore(dateOf(*a), dateOf(*b), order);
    });
    return AssetFetchResult(std::move(assets));
}

} // namespace harbory
