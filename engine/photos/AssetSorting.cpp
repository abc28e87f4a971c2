#include "engine/photos/AssetSorting.h"

#include <algorithm>

namespace harbory {

AssetFetchResult sortedAssets(std::vector<AssetPtr> assets, AssetSortOrder order) {
    // An absent date compares below every date, which gives both rules for missing dates.
    if (order == AssetSortOrder::creationDateAscending) {
        std::stable_sort(assets.begin(), assets.end(), [](const AssetPtr& a, const AssetPtr& b) {
            return a->creationDate < b->creationDate;
        });
    } else {
        std::stable_sort(assets.begin(), assets.end(), [](const AssetPtr& a, const AssetPtr& b) {
            return a->modificationDate > b->modificationDate;
        });
    }
    return AssetFetchResult(std::move(assets));
}

} // namespace harbory
