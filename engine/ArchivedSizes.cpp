/*
 * Answers from a sorted list of file sizes whether an asset might be archived, so that the costly
 * settling of an identifier is tried only when a size fits. The list is loaded once, on the first
 * question; doubt always counts as "may be".
 */
#include "engine/ArchivedSizes.h"

#include "core/SQLiteLedgerStore.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace harbory {

// Tests the member, which is initialized first, because the parameter has been moved from.
ArchivedSizes::ArchivedSizes(std::optional<std::filesystem::path> destination)
    : destination_(std::move(destination)), loaded_(!destination_) {}

ArchivedSizes::ArchivedSizes(LedgerStore& ledger) : ledger_(&ledger), loaded_(false) {}

void ArchivedSizes::load() {
    // Set before reading, so a failed load is not repeated; sizes_ then stays none.
    loaded_ = true;
    sizes_.reset();
    if (ledger_ != nullptr) {
        sizes_ = ledger_->archivedFileSizes();
        return;
    }
    std::error_code error;
    if (!std::filesystem::exists(*destination_ / SQLiteLedgerStore::fileName, error)) {
        // No ledger: nothing is archived there. (A question that failed is no answer.)
        if (!error) {
            sizes_.emplace();
        }
        return;
    }
    try {
        const std::unique_ptr<SQLiteLedgerStore> store =
            SQLiteLedgerStore::openIn(*destination_, true);
        sizes_ = store->archivedFileSizes();
        store->close();
    } catch (const std::exception&) {
        // Also drops sizes already read when close() throws.
        sizes_.reset();
    }
}

bool ArchivedSizes::mayHold(std::int64_t bytes) {
    if (!loaded_) {
        load();
    }
    // With sizes 10 and 40, 40 gives true and 12 false; with none, both give true.
    return !sizes_ || std::binary_search(sizes_->begin(), sizes_->end(), bytes);
}

bool ArchivedSizes::mayHoldAnyOf(const ResourceList& resources) {
    return std::any_of(resources.begin(), resources.end(), [this](const ResourcePtr& resource) {
        return !resource || !resource->fileSize || mayHold(*resource->fileSize);
    });
}

std::string archivedIdentifierOf(PhotoLibrary& library, const PhotoAsset& asset,
                                 ArchivedSizes& sizes) {
    // The order matters: a lasting identifier returns before resources are listed or the ledger is
    // read.
    if (!asset.provisionalIdentifier || !sizes.mayHoldAnyOf(library.resources(asset))) {
        return asset.localIdentifier;
    }
    try {
        return library.settledIdentifier(asset);
    } catch (const std::exception&) {
        return asset.localIdentifier;
    }
}

} // namespace harbory
