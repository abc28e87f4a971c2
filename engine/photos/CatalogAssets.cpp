/*
 * Keeps a catalog as compact rows and pooled text, and makes asset and resource objects from them
 * only when asked. add appends rows that refer to one another by index; inFileOrder and sorted
 * answer lists of positions, and at turns a position into a PhotoAsset whose handle leads back to
 * its row. Nothing here locks the rows, so all adds must be finished before other threads read.
 * The catalog must be owned by a shared pointer, because lists and handles are made with
 * shared_from_this.
 */
#include "engine/photos/CatalogAssets.h"

#include "engine/photos/AssetSorting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace harbory {

namespace {

// The records behind the handles of every catalog's assets and resources.
const HandleIssuer<CatalogResource> resourceRecords;
// recordOf must search the same issuer that at or makeResource issued the handle from, hence one
// issuer for each record type.
const HandleIssuer<CatalogAsset> assetRecords;

// Some of a catalog's assets, made one at a time as they are asked for.
class CatalogAssetList final : public AssetList {
public:
    CatalogAssetList(std::shared_ptr<const CatalogAssets> assets,
                     std::vector<std::uint32_t> positions)
        : assets_(std::move(assets)), positions_(std::move(positions)) {}

    std::size_t count() const override { return positions_.size(); }
    // Does not check the index; AssetFetchResult::at does that before calling. Each call makes a
    // new object.
    AssetPtr at(std::size_t index) const override { return assets_->at(positions_[index]); }

private:
    // Shared ownership keeps the rows alive for as long as a fetch result uses them, even if the
    // library has dropped the catalog.
    std::shared_ptr<const CatalogAssets> assets_;
    std::vector<std::uint32_t> positions_;
};

// Refuses UINT32_MAX itself too, so an accepted count always fits 32 bits with the largest value
// left over.
std::uint32_t checkedCount(std::size_t count, const char* what) {
    if (count >= UINT32_MAX) {
        throw std::length_error(std::string("a catalog holds too many ") + what);
    }
    return static_cast<std::uint32_t>(count);
}

} // namespace

// Answers a buffer number, an offset and a length. With 10 bytes used in buffer 0, a text of 5
// becomes {0, 10, 5} and the next starts at 15. A text never spans two buffers; if it does not
// fit, the rest of the current buffer stays unused.
CatalogAssets::Text CatalogAssets::TextPool::add(std::string_view text) {
    if (text.size() > UINT32_MAX) {
        throw std::length_error("a catalog's text is too long");
    }
    if (chunks_.empty() || text.size() > capacity_ - used_) {
        // Growing buffers, so that a small catalog takes little room; a text longer than a
        // buffer gets one of its own size.
        capacity_ = std::max(std::min(chunkSize, std::max(firstChunkSize, 2 * capacity_)),
                             text.size());
        // Earlier buffers stay where they are when the vector grows, so views of their text remain
        // valid.
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        used_ = 0;
    }
    const Text added{checkedCount(chunks_.size() - 1, "texts"), static_cast<std::uint32_t>(used_),
                     static_cast<std::uint32_t>(text.size())};
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty()) {
        std::memcpy(chunks_.back().get() + used_, text.data(), text.size());
    }
    used_ += text.size();
    return added;
}

void CatalogAssets::add(const PhotoAsset& asset, std::span<const CatalogResourceInput> resources,
                        std::shared_ptr<const RenderSource> render) {
    // Both limits are checked before anything is appended.
    checkedCount(assets_.size() + 1, "assets");
    checkedCount(resources_.size() + resources.size(), "resources");
    // NaN marks an absent date, so a row needs no separate flag; dateOf turns it back into an
    // empty optional.
    const double absent = std::numeric_limits<double>::quiet_NaN();
    AssetRow row;
    row.identifier = texts_.add(asset.localIdentifier);
    // Taken before the loop below appends this asset's resources, so it is the index of the first
    // of them.
    row.firstResource = checkedCount(resources_.size(), "resources");
    row.creationDate = asset.creationDate.value_or(absent);
    row.modificationDate = asset.modificationDate.value_or(absent);
    row.pixelWidth = asset.pixelWidth;
    row.pixelHeight = asset.pixelHeight;
    if (asset.location) {
        row.location = checkedCount(locations_.size(), "locations");
        locations_.push_back(*asset.location);
    }
    if (render) {
        row.render = checkedCount(renders_.size(), "render sources");
        renders_.push_back(std::move(render));
    }
    row.mediaType = asset.mediaType;
    row.mediaSubtypes = asset.mediaSubtypes;
    row.isHidden = asset.isHidden;
    row.isFavorite = asset.isFavorite;

    for (const CatalogResourceInput& input : resources) {
        const AssetResource& facts = input.facts;
        ResourceRow resource;
        resource.originalFilename = texts_.add(facts.originalFilename);
        resource.catalogPath = texts_.add(input.catalogPath);
        // Kept only when it is not simply the folder followed by the path the catalog names.
        std::string_view rest = input.file;
        // With folder "/photos" and catalog path "a/b.jpg", the file "/photos/a/b.jpg" is not
        // stored, as fileOf can rebuild it. "/photos2/b.jpg" also starts with the folder but has
        // no slash after it, so it is stored whole.
        bool joined = rest.starts_with(folder_);
        if (joined) {
            rest.remove_prefix(folder_.size());
            if (!folder_.ends_with('/')) {
                joined = rest.starts_with('/');
                rest.remove_prefix(joined ? 1 : 0);
            }
            joined = joined && rest == input.catalogPath;
        }
        if (!joined) {
            resource.file = checkedCount(files_.size(), "files");
            files_.push_back(texts_.add(input.file));
        }
        // Each distinct identifier is stored once. The index tried for a new one is the list's
        // current size, which is where the push_back below puts it.
        auto [type, added] = uniformTypeIdentifierIndex_.try_emplace(
            facts.uniformTypeIdentifier,
            static_cast<std::uint32_t>(uniformTypeIdentifiers_.size()));
        if (added) {
            uniformTypeIdentifiers_.push_back(facts.uniformTypeIdentifier);
        }
        resource.uniformTypeIdentifier = type->second;
        if (input.download) {
            resource.download = checkedCount(downloads_.size(), "download behaviours");
            downloads_.push_back(input.download);
        }
        // Minus one stands for an unknown size; makeResource reports only sizes of zero or more.
        resource.fileSize = facts.fileSize.value_or(-1);
        resource.type = facts.type;
        resource.isRaw = facts.isRaw;
        resources_.push_back(resource);
    }
    assets_.push_back(row);
}

std::string_view CatalogAssets::identifier(std::size_t position) const {
    return texts_.view(assets_[position].identifier);
}

// Tested with isnan because NaN compares unequal even to itself.
std::optional<double> CatalogAssets::dateOf(double stored) {
    return std::isnan(stored) ? std::nullopt : std::optional<double>(stored);
}

// Expects a position below count(). Two calls for one position give separate objects with the same
// identifier.
AssetPtr CatalogAssets::at(std::size_t position) const {
    const AssetRow& row = assets_[position];
    auto asset = std::make_shared<PhotoAsset>();
    asset->localIdentifier = std::string(texts_.view(row.identifier));
    asset->creationDate = dateOf(row.creationDate);
    asset->modificationDate = dateOf(row.modificationDate);
    asset->pixelWidth = row.pixelWidth;
    asset->pixelHeight = row.pixelHeight;
    if (row.location != none) {
        asset->location = locations_[row.location];
    }
    asset->mediaType = row.mediaType;
    asset->mediaSubtypes = row.mediaSubtypes;
    asset->isHidden = row.isHidden;
    asset->isFavorite = row.isFavorite;
    asset->handle = assetRecords.issue(std::make_shared<const CatalogAsset>(
        shared_from_this(), static_cast<std::uint32_t>(position)));
    return asset;
}

AssetFetchResult CatalogAssets::inFileOrder() const {
    std::vector<std::uint32_t> positions(count());
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    return listOf(std::move(positions));
}

AssetFetchResult CatalogAssets::sorted(AssetSortOrder order) const {
    std::vector<std::uint32_t> positions(count());
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    const bool byCreation = order == AssetSortOrder::creationDateAscending;
    // Only positions are sorted: the rows must stay in place, since resourceEnd depends on their
    // order. Comparing through dateOf matters too, because raw NaN values would break the ordering
    // that a sort requires.
    std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        const AssetRow& first = assets_[a];
        const AssetRow& second = assets_[b];
        return sortsBefore(dateOf(byCreation ? first.creationDate : first.modificationDate),
                           dateOf(byCreation ? second.creationDate : second.modificationDate),
                           order);
    });
    return listOf(std::move(positions));
}

AssetFetchResult CatalogAssets::listOf(std::vector<std::uint32_t> positions) const {
    return AssetFetchResult(
        std::make_shared<const CatalogAssetList>(shared_from_this(), std::move(positions)));
}

// An asset's resources end where the next asset's begin. With first resources 0, 3 and 3 and five
// resources in all, the ranges are 0 to 3, an empty one, and 3 to 5, each without its end.
std::uint32_t CatalogAssets::resourceEnd(std::uint32_t asset) const {
    return asset + 1 < assets_.size() ? assets_[asset + 1].firstResource
                                      : static_cast<std::uint32_t>(resources_.size());
}

// The counterpart of the test in add: a slash is put in only when the folder does not already end
// with one.
std::string CatalogAssets::fileOf(const ResourceRow& row) const {
    if (row.file != none) {
        return std::string(texts_.view(files_[row.file]));
    }
    const std::string_view catalogPath = texts_.view(row.catalogPath);
    std::string file;
    file.reserve(folder_.size() + 1 + catalogPath.size());
    file.append(folder_);
    if (!file.ends_with('/')) {
        file += '/';
    }
    file.append(catalogPath);
    return file;
}

ResourcePtr CatalogAssets::makeResource(std::uint32_t asset, std::uint32_t resource) const {
    const ResourceRow& row = resources_[resource];
    auto made = std::make_shared<AssetResource>();
    made->type = row.type;
    made->isRaw = row.isRaw;
    made->originalFilename = std::string(texts_.view(row.originalFilename));
    made->uniformTypeIdentifier = uniformTypeIdentifiers_[row.uniformTypeIdentifier];
    if (row.fileSize >= 0) {
        made->fileSize = row.fileSize;
    }
    made->handle = resourceRecords.issue(
        std::make_shared<const CatalogResource>(shared_from_this(), asset, resource));
    return made;
}

const CatalogResource* CatalogAssets::recordOf(const AssetResource& resource) {
    return resourceRecords.find(resource.handle);
}

const CatalogAsset* CatalogAssets::recordOf(const PhotoAsset& asset) {
    return assetRecords.find(asset.handle);
}

// Built on the first call and kept, so later calls on this record answer the same pointers, which
// serve as the resources' identity. call_once makes simultaneous first calls wait for one result,
// and lets a later call try again after an exception.
const ResourceList& CatalogAsset::resources() const {
    std::call_once(made_, [this] {
        const std::uint32_t end = assets_->resourceEnd(asset_);
        const std::uint32_t first = assets_->assets_[asset_].firstResource;
        // Made aside: a failure part way leaves the list empty for the call made again.
        ResourceList made;
        made.reserve(end - first);
        for (std::uint32_t resource = first; resource < end; ++resource) {
            made.push_back(assets_->makeResource(asset_, resource));
        }
        resources_ = std::move(made);
    });
    return resources_;
}

// Null when the asset was added without a render source.
const RenderSource* CatalogAsset::render() const {
    const std::uint32_t render = assets_->assets_[asset_].render;
    return render == CatalogAssets::none ? nullptr : assets_->renders_[render].get();
}

std::string CatalogResource::file() const {
    return assets_->fileOf(assets_->resources_[resource_]);
}

// The view points into the catalog's text pool and is valid only while the catalog lives.
std::string_view CatalogResource::catalogPath() const {
    return assets_->texts_.view(assets_->resources_[resource_].catalogPath);
}

std::string_view CatalogResource::assetIdentifier() const {
    return assets_->identifier(asset_);
}

// Counts within the asset: resource 4 of an asset whose first is 3 has index 1.
std::size_t CatalogResource::index() const {
    return resource_ - assets_->assets_[asset_].firstResource;
}

// Resources added without a behaviour share one static default, so the returned reference is never
// to a temporary.
const TransferBehaviour& CatalogResource::downloadBehaviour() const {
    static const TransferBehaviour localFile{0, 0, 0, false, std::string(catalogDownloadError)};
    const std::uint32_t download = assets_->resources_[resource_].download;
    return download == CatalogAssets::none ? localFile : *assets_->downloads_[download];
}

} // namespace harbory
