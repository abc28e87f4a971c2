/*
 * Works out which assets the archive already holds and how much the others will add. The first
 * step checks the ledger's recorded files against the disk and yields a set of identifiers; the
 * second walks the library, skips that set and sums expected sizes in batches. Both treat a store
 * that can't be opened as absent and carry on.
 */
#include "engine/RemainingWork.h"

#include "core/SQLiteLedgerStore.h"
#include "core/SaturatingSum.h"
#include "core/SizeCache.h"
#include "engine/ResourceSelection.h"

#include <limits>
#include <memory>
#include <system_error>
#include <vector>

namespace harbory {

namespace {

constexpr std::size_t lookupBatch = 500;

} // namespace

// The policy is part of the key because the same asset can have a different expected size under
// each policy.
std::string sizeCacheKey(ResourcePolicy policy, const std::string& localIdentifier) {
    return std::string(rawValue(policy)) + ":" + localIdentifier;
}

std::unordered_set<std::string>
loadDoneOnDiskIDs(const std::optional<std::filesystem::path>& destination) {
    std::unordered_set<std::string> done;
    if (!destination) {
        return done;
    }
    std::error_code error;
    if (!std::filesystem::exists(*destination / SQLiteLedgerStore::fileName, error)) {
        return done;
    }
    std::unique_ptr<SQLiteLedgerStore> store;
    try {
        store = SQLiteLedgerStore::openIn(*destination, true);
    } catch (const std::exception&) {
        return done;
    }
    for (const DonePathsEntry& entry : store->donePaths()) {
        std::int64_t sum = 0;
        bool allPresent = true;
        for (const std::string& relative : entry.paths) {
            // A link planted at an archive name is no archived file, whatever it points at.
            const std::filesystem::path file = *destination / relative;
            // symlink_status looks at the link itself, where status would follow it and accept its
            // target.
            const bool regular =
                std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error));
            // The size is read only for a regular file, and a failure here also rejects the whole
            // asset below.
            const auto size = regular && !error ? std::filesystem::file_size(file, error) : 0;
            if (error || !regular) {
                allPresent = false;
                break;
            }
            // The size is capped at the largest signed value before the cast, so a huge one can't
            // turn negative.
            sum = saturatingSum(sum, static_cast<std::int64_t>(std::min<std::uintmax_t>(
                                         size, std::numeric_limits<std::int64_t>::max())));
        }
        // With 300 bytes recorded, files of 100 and 200 count as done, while 100 and 150 do not. A
        // recorded total below 1 leaves only the presence check.
        if (allPresent && (entry.bytes < 1 || sum == entry.bytes)) {
            done.insert(entry.id);
        }
    }
    store->close();
    return done;
}

RemainingWork estimateRemaining(const PhotoLibrary& library, ResourcePolicy policy,
                                const std::unordered_set<std::string>& doneIDs,
                                const std::optional<std::filesystem::path>& sizeCache) {
    std::unique_ptr<SizeCache> cache;
    try {
        cache = std::make_unique<SizeCache>(sizeCache ? *sizeCache : SizeCache::defaultURL());
    } catch (const std::exception&) {
        // Without the cache every size comes from the assets' resources.
    }

    RemainingWork work;
    const AssetFetchResult assets = library.fetchAssets(AssetSortOrder::creationDateAscending);
    std::vector<AssetPtr> batch;
    std::vector<std::string> keys;
    // The cache is read a batch at a time, each batch in one read transaction.
    const auto addBatch = [&] {
        // Sizes come back by position, so batch and keys must be filled and cleared together.
        const std::vector<std::optional<std::int64_t>> cached =
            cache ? cache->byteSizes(keys) : std::vector<std::optional<std::int64_t>>(keys.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
            work.bytes = saturatingSum(
                work.bytes, cached[i]
                                ? *cached[i]
                                : expectedBytes(*batch[i], library.resources(*batch[i]), policy));
        }
        batch.clear();
        keys.clear();
    };
    for (const AssetPtr& asset : assets) {
        if (doneIDs.contains(asset->localIdentifier)) {
            continue;
        }
        work.count += 1;
        batch.push_back(asset);
        keys.push_back(sizeCacheKey(policy, asset->localIdentifier));
        if (batch.size() >= lookupBatch) {
            addBatch();
        }
    }
    // Adds the last partial batch: of 1200 remaining assets, the loop handles 1000 and this call
    // the other 200.
    addBatch();
    if (cache) {
        cache->close();
    }
    return work;
}

} // namespace harbory
