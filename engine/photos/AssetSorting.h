// The two fetch orders every adapter offers, in one place so that the catalog and the folder
// library sort alike. Pure; any thread.
#pragma once

#include "engine/photos/PhotoLibrary.h"

#include <vector>

namespace harbory {

// Creation date ascending puts assets without a date first; modification date descending puts
// them last. Sorts are stable, so equal dates keep the order of `assets`.
AssetFetchResult sortedAssets(std::vector<AssetPtr> assets, AssetSortOrder order);

} // namespace harbory
