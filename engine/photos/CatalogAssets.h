// The assets of one catalog, kept as compact records: each asset's and each resource's facts in
// fixed-size rows, their texts in a few large shared buffers, about 250 bytes an asset.
// The PhotoAsset and AssetResource objects the library hands out are made from the rows when
// they are asked for and live only as long as their holders keep them, so a catalog of a
// million assets does not hold a million objects of each kind, with their blocks and pointers.
//
// Filled by the one thread reading the catalog (add), then immutable and shared: any thread may
// read it and ask it for assets.
#pragma once

#include "engine/photos/AssetFetchResult.h"
#include "engine/photos/AssetResource.h"
#include "engine/photos/PhotoAsset.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace harbory {

enum class AssetSortOrder;

// What a failed download says when its catalog does not say.
inline constexpr std::string_view catalogDownloadError = "The network connection was lost.";

// How writing a resource's data, or rendering, behaves: slow, late or failing like a cloud
// download. The defaults behave like a local file.
struct TransferBehaviour {
    std::int64_t latencyMs = 0;
    // 0: as fast as the disks go.
    std::int64_t bytesPerSecond = 0;
    // The first `failTimes` requests in this process fail.
    std::int64_t failTimes = 0;
    bool failAlways = false;
    std::string errorMessage;
};

struct RenderSource {
    std::filesystem::path file;
    std::string catalogPath;
    TransferBehaviour behaviour;
};

// One resource of an asset as the catalog's reader hands it over.
struct CatalogResourceInput {
    // The facts the library reports (its handle and known content are not kept).
    AssetResource facts;
    // The bytes' absolute path inside the catalog's folder.
    std::string file;
    // The path as the catalog names it.
    std::string catalogPath;
    // Null for a resource that behaves like a local file, as most do.
    std::shared_ptr<const TransferBehaviour> download;
};

class CatalogAssets;

// The catalog's record of one resource, behind its handle.
class CatalogResource {
public:
    CatalogResource(std::shared_ptr<const CatalogAssets> assets, std::uint32_t asset,
                    std::uint32_t resource)
        : assets_(std::move(assets)), asset_(asset), resource_(resource) {}

    // The bytes' absolute path.
    std::string file() const;
    std::string_view catalogPath() const;
    std::string_view assetIdentifier() const;
    // The position in the asset's resource list; with the asset's identifier it keys the count
    // of requests, which survives reloads of the catalog.
    std::size_t index() const;
    // The download behaviour, or the behaviour of a local file.
    const TransferBehaviour& downloadBehaviour() const;

private:
    std::shared_ptr<const CatalogAssets> assets_;
    std::uint32_t asset_;
    std::uint32_t resource_;
};

// The catalog's record of one asset, behind its handle.
class CatalogAsset {
public:
    CatalogAsset(std::shared_ptr<const CatalogAssets> assets, std::uint32_t asset)
        : assets_(std::move(assets)), asset_(asset) {}

    // Made when first asked for; the very same objects afterwards.
    const ResourceList& resources() const;
    // Null when the asset has none, as most don't.
    const RenderSource* render() const;
    // The asset's place among the catalog's assets, in the file's order.
    std::uint32_t position() const { return asset_; }

private:
    std::shared_ptr<const CatalogAssets> assets_;
    std::uint32_t asset_;
    mutable std::once_flag made_;
    mutable ResourceList resources_;
};

class CatalogAssets : public std::enable_shared_from_this<CatalogAssets> {
public:
    // `folder` is the catalog's folder, links resolved: every resource file lies beneath it.
    explicit CatalogAssets(std::string folder) : folder_(std::move(folder)) {}
    CatalogAssets(const CatalogAssets&) = delete;
    CatalogAssets& operator=(const CatalogAssets&) = delete;

    // Appends an asset with the facts `asset` holds (a catalog's own: its handle, damage note and
    // date source are not kept), its resources in their order and its render source (may be
    // null). Throws std::length_error past four thousand million assets or resources.
    void add(const PhotoAsset& asset, std::span<const CatalogResourceInput> resources,
             std::shared_ptr<const RenderSource> render);

    std::size_t count() const { return assets_.size(); }
    std::string_view identifier(std::size_t position) const;
    // A new object for the asset at `position` (< count()), with a handle to its record.
    AssetPtr at(std::size_t position) const;

    // Every asset in the file's order, in `order`, or those at `positions` in their order.
    AssetFetchResult inFileOrder() const;
    AssetFetchResult sorted(AssetSortOrder order) const;
    AssetFetchResult listOf(std::vector<std::uint32_t> positions) const;

    // The record of an object that a catalog loaded in this process made; null for any other.
    static const CatalogResource* recordOf(const AssetResource& resource);
    static const CatalogAsset* recordOf(const PhotoAsset& asset);

private:
    friend class CatalogResource;
    friend class CatalogAsset;

    // A text in the shared buffers.
    struct Text {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    // Texts appended into large buffers that never move, so a view of one stays valid.
    class TextPool {
    public:
        Text add(std::string_view text);
        std::string_view view(Text text) const {
            return {chunks_[text.chunk].get() + text.offset, text.size};
        }

    private:
        static constexpr std::size_t firstChunkSize = std::size_t{1} << 12;
        static constexpr std::size_t chunkSize = std::size_t{1} << 20;
        std::vector<std::unique_ptr<char[]>> chunks_;
        std::size_t capacity_ = 0;
        std::size_t used_ = 0;
    };

    static constexpr std::uint32_t none = UINT32_MAX;

    // An absent date is NaN, which no catalog's date can be.
    struct AssetRow {
        Text identifier;
        std::uint32_t firstResource = 0;
        double creationDate = 0;
        double modificationDate = 0;
        std::int64_t pixelWidth = 0;
        std::int64_t pixelHeight = 0;
        // Places in locations_ and renders_, which few assets have.
        std::uint32_t location = none;
        std::uint32_t render = none;
        MediaType mediaType = MediaType::image;
        MediaSubtypes mediaSubtypes;
        bool isHidden = false;
        bool isFavorite = false;
    };

    struct ResourceRow {
        // -1 when the catalog does not say.
        std::int64_t fileSize = -1;
        Text originalFilename;
        Text catalogPath;
        // A place in files_; none when the file is simply the folder followed by the catalog
        // path, as nearly always.
        std::uint32_t file = none;
        std::uint32_t uniformTypeIdentifier = 0;
        std::uint32_t download = none;
        ResourceType type = ResourceType::photo;
        bool isRaw = false;
    };

    static std::optional<double> dateOf(double stored);
    std::uint32_t resourceEnd(std::uint32_t asset) const;
    std::string fileOf(const ResourceRow& row) const;
    ResourcePtr makeResource(std::uint32_t asset, std::uint32_t resource) const;

    const std::string folder_;
    TextPool texts_;
    // Deques, so that growing never holds an old and a new copy of a million rows at once.
    std::deque<AssetRow> assets_;
    std::deque<ResourceRow> resources_;
    std::vector<std::string> uniformTypeIdentifiers_;
    std::unordered_map<std::string, std::uint32_t> uniformTypeIdentifierIndex_;
    std::vector<std::shared_ptr<const TransferBehaviour>> downloads_;
    std::vector<GeoLocation> locations_;
    std::vector<Text> files_;
    std::vector<std::shared_ptr<const RenderSource>> renders_;
};

} // namespace harbory
