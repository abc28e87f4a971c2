// The answer to one asset fetch: a fixed list of assets in the order the fetch asked for. The
// list never changes for the life of the result, even when the library reloads in between, so a
// run can take assets by index while the library moves on. Copies share the same list.
//
// A library may hand out a list that makes each asset when it is asked for (AssetList) instead
// of holding every asset for as long as the result lives: a caller that wants an asset for longer
// than one step holds its AssetPtr.
//
// Immutable; any thread may read it.
#pragma once

#include "engine/photos/PhotoAsset.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace harbory {

using AssetPtr = std::shared_ptr<const PhotoAsset>;

// The assets behind one fetch result. Every operation may be called from any thread. A list
// may make a new object each time an asset is asked for, even while an earlier one is held, so
// two objects of one asset tell it by its identifier, never by their addresses.
class AssetList {
public:
    virtual ~AssetList() = default;

    virtual std::size_t count() const = 0;
    // Only for `index` < count(); never null.
    virtual AssetPtr at(std::size_t index) const = 0;
};

class AssetFetchResult {
public:
    // Reads the assets in order; each step answers an AssetPtr of its own.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;
        using value_type = AssetPtr;
        using difference_type = std::ptrdiff_t;
        using reference = AssetPtr;
        using pointer = void;

        Iterator() = default;

        AssetPtr operator*() const { return list_->at(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class AssetFetchResult;
        Iterator(const AssetList* list, std::size_t index) : list_(list), index_(index) {}

        const AssetList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    AssetFetchResult() = default;
    explicit AssetFetchResult(std::vector<AssetPtr> assets)
        : list_(std::make_shared<const HeldAssets>(std::move(assets))) {}
    explicit AssetFetchResult(std::shared_ptr<const AssetList> list) : list_(std::move(list)) {}

    std::size_t count() const { return list_ ? list_->count() : 0; }
    bool empty() const { return count() == 0; }

    // The asset at `index`; null when the index is out of range.
    AssetPtr at(std::size_t index) const { return index < count() ? list_->at(index) : AssetPtr{}; }
    // The first asset; null for an empty result.
    AssetPtr first() const { return at(0); }

    Iterator begin() const { return Iterator(list_.get(), 0); }
    Iterator end() const { return Iterator(list_.get(), count()); }

private:
    // A list whose assets all exist already.
    class HeldAssets final : public AssetList {
    public:
        explicit HeldAssets(std::vector<AssetPtr> assets) : assets_(std::move(assets)) {}
        std::size_t count() const override { return assets_.size(); }
        AssetPtr at(std::size_t index) const override { return assets_[index]; }

    private:
        std::vector<AssetPtr> assets_;
    };

    std::shared_ptr<const AssetList> list_;
};

} // namespace harbory
