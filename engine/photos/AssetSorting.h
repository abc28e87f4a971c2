// The two fetch orders every adapter offers, in one place so that the catalog and the folder
// library sort alike. Pure; any thread.
#pragma once

#include "engine/photos/PhotoLibrary.h"

#include <optional>
#include <vector>

namespace harbory {

// Creation date ascending puts assets without a date first; modification date descending puts
// them last. Sorts are stable, so equal dates keep the order of `assets`.
AssetFetchResult sortedAssets(std::vector<AssetPtr> assets, AssetSortOrder order);

// Whether an asset whose date of `order` (its creation or its modification date) is `a` comes
// before one whose date is `b`. A stable sort by it gives sortedAssets' order.
inline bool sortsBefore(std::optional<double> a, std::optional<double> b, AssetSortOrder order) {
    // An absent date compares below every date, which gives both rules for missing dates.
    return order == AssetSortOrder::creationDateAscending ? a < b : a > b;
}

} // namespace harbory
