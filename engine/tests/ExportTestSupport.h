// Helpers for tests that export assets into a real archive folder: listing the archive, finding
// an asset's ledger row, and a library wrapper that lets a test act while a worker is inside a
// resource download (with the engine's mutex released).
#pragma once

#include "core/ArchiveLayout.h"
#include "core/SQLiteLedgerStore.h"
#include "engine/photos/CatalogLibrary.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harbory::test {

// Files below `root` as sorted relative paths, temporary ".part" files included; the ledger's
// own files and the writer lock are left out.
inline std::vector<std::string> archiveFiles(const std::filesystem::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.starts_with(SQLiteLedgerStore::fileName) &&
            name != ".harbory-lock") {
            files.push_back(ArchiveLayout::relativePath(entry.path(), root));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::optional<LedgerRow> ledgerRow(SQLiteLedgerStore& ledger, const std::string& id) {
    for (auto& row : ledger.rows()) {
        if (row.id == id) {
            return row;
        }
    }
    return std::nullopt;
}

// Every archive path a ledger row names, main file first.
inline std::vector<std::string> rowPaths(const LedgerRow& row) {
    std::vector<std::string> paths{row.relativePath};
    for (const auto* path : {&row.pairedRelativePath, &row.editedRelativePath,
                             &row.alternateRelativePath, &row.editedPairedRelativePath}) {
        if (*path) {
            paths.push_back(**path);
        }
    }
    return paths;
}

// Forwards every call to another library. Subclasses override writeResourceData to hold or
// observe downloads; it runs on the worker's thread while the engine's mutex is released.
class ForwardingLibrary : public PhotoLibrary {
public:
    explicit ForwardingLibrary(PhotoLibrary& inner) : inner_(inner) {}

    std::string displayName() const override { return inner_.displayName(); }
    long authorizationStatus() const override { return inner_.authorizationStatus(); }
    void requestAuthorization(std::function<void(long)> handler) override {
        inner_.requestAuthorization(std::move(handler));
    }
    void registerChangeObserver(std::function<void()> onChange) override {
        inner_.registerChangeObserver(std::move(onChange));
    }
    AssetFetchResult fetchAssets(AssetSortOrder order) const override {
        return inner_.fetchAssets(order);
    }
    std::vector<CollectionPtr> fetchAlbums() const override { return inner_.fetchAlbums(); }
    AssetFetchResult fetchAssets(const AssetCollection& collection) const override {
        return inner_.fetchAssets(collection);
    }
    ResourceList resources(const PhotoAsset& asset) const override {
        return inner_.resources(asset);
    }
    std::int64_t writeResourceData(const AssetResource& resource,
                                   const std::filesystem::path& target,
                                   const ProgressHandler& progress) override {
        return inner_.writeResourceData(resource, target, progress);
    }
    std::string settledIdentifier(const PhotoAsset& asset) override {
        return inner_.settledIdentifier(asset);
    }
    bool identifiesAssetsByContents() const override {
        return inner_.identifiesAssetsByContents();
    }
    void requestExportSession(const PhotoAsset& asset,
                              ExportSessionResultHandler handler) override {
        inner_.requestExportSession(asset, std::move(handler));
    }

protected:
    // The identifier of the catalog asset a resource belongs to; empty for other resources.
    static std::string assetOf(const AssetResource& resource) {
        const CatalogResource* entry = CatalogFile::recordOf(resource);
        return entry != nullptr ? std::string(entry->assetIdentifier()) : std::string();
    }

private:
    PhotoLibrary& inner_;
};

} // namespace harbory::test
