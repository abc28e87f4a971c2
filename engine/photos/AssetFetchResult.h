// The answer to one asset fetch: a fixed list of assets in the order the fetch asked for. The
// list never changes for the life of the result, even when the library reloads in between, so a
// run can take assets by index while the library moves on. Copies share the same list.
//
// Immutable; any thread may read it.
#pragma once

#include "engine/photos/PhotoAsset.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace harbory {

using AssetPtr = std::shared_ptr<const PhotoAsset>;

class AssetFetchResult {
public:
    AssetFetchResult() = default;
    explicit AssetFetchResult(std::vector<AssetPtr> assets)
        : assets_(std::make_shared<const std::vector<AssetPtr>>(std::move(assets))) {}

    std::size_t count() const { return assets_ ? assets_->size() : 0; }
    bool empty() const { return count() == 0; }

    // The asset at `index`; null when the index is out of range.
    AssetPtr at(std::size_t index) const {
        return index < count() ? (*assets_)[index] : AssetPtr{};
    }
    // The first asset; null for an empty result.
    AssetPtr first() const { return at(0); }

    std::vector<AssetPtr>::const_iterator begin() const {
        return assets_ ? assets_->begin() : std::vector<AssetPtr>::const_iterator{};
    }
    std::vector<AssetPtr>::const_iterator end() const {
        return assets_ ? assets_->end() : std::vector<AssetPtr>::const_iterator{};
    }

private:
    std::shared_ptr<const std::vector<AssetPtr>> assets_;
};

} // namespace harbory
