/*
 * Computes a signature of the library from its modification dates, and scans the whole library for
 * statistics and the work still to do. The scan walks the assets by creation date, takes each size
 * from the size cache or works it out from the asset's resources, and feeds it to the accumulator
 * and, for assets not yet done, to the remaining totals. Cache writes are collected in lists and
 * flushed in batches, with a last flush after the loop.
 */
#include "engine/LibraryScan.h"

#include "core/ArchiveLayout.h"
#include "core/LibraryScanAccumulator.h"
#include "core/SaturatingSum.h"
#include "core/SizeCache.h"
#include "engine/RemainingWork.h"
#include "engine/ResourceSelection.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace harbory {
namespace {

constexpr long long progressEvery = 250;
constexpr std::size_t cacheBatch = 500;

} // namespace

LibrarySignature librarySignature(const PhotoLibrary& library, ResourcePolicy policy) {
    const AssetFetchResult assets = library.fetchAssets(AssetSortOrder::modificationDateDescending);
    std::vector<std::optional<double>> dates;
    dates.reserve(assets.count());
    for (const AssetPtr& asset : assets) {
        dates.push_back(asset->modificationDate);
    }
    return LibrarySignature::make(policy, dates);
}

ScanResult fullScan(PhotoLibrary& library, ResourcePolicy policy, const IdentifierSet& doneIDs,
                    ArchivedSizes archived, Timestamp now, const ScanProgress& progress,
                    const std::optional<std::filesystem::path>& sizeCache) {
    LibraryScanAccumulator accumulator;
    std::unique_ptr<SizeCache> cache;
    std::int64_t generation = 0;
    // The cache is optional: if it cannot be opened or give a generation, the scan goes on without
    // it and works out every size from the library.
    try {
        cache = std::make_unique<SizeCache>(sizeCache ? *sizeCache : SizeCache::defaultURL());
        generation = cache->nextGeneration();
    } catch (const std::exception&) {
        cache.reset();
    }

    std::vector<std::pair<std::string, std::int64_t>> toStore;
    std::vector<std::string> toTouch;
    ScanResult result;

    const AssetFetchResult assets = library.fetchAssets(AssetSortOrder::creationDateAscending);
    const auto count = static_cast<long long>(assets.count());
    if (progress) {
        progress(0, count, 0);
    }
    // Sizes are looked up a batch at a time, each batch in one read of the cache; the batch's
    // new and seen entries are written between batches.
    std::vector<std::string> keys;
    std::vector<std::optional<std::int64_t>> cachedSizes;
    for (long long i = 0; i < count; ++i) {
        // With 1200 assets, keys are refilled at i = 0, 500 and 1000, the last time with 200 keys.
        const auto batchIndex = static_cast<std::size_t>(i) % cacheBatch;
        if (batchIndex == 0) {
            const auto batchEnd =
                std::min(assets.count(), static_cast<std::size_t>(i) + cacheBatch);
            keys.clear();
            for (auto j = static_cast<std::size_t>(i); j < batchEnd; ++j) {
                keys.push_back(sizeCacheKey(policy, assets.at(j)->localIdentifier));
            }
            // Without a cache this gives one empty entry per key, so indexing by batchIndex stays
            // valid and each asset takes the computing branch.
            cachedSizes = cache ? cache->byteSizes(keys)
                                : std::vector<std::optional<std::int64_t>>(keys.size());
        }
        const AssetPtr asset = assets.at(static_cast<std::size_t>(i));
        // Moving the key out is fine because each is used once before the next batch refills the
        // list.
        std::string key = std::move(keys[batchIndex]);
        std::int64_t size = 0;
        const std::optional<std::int64_t> cached = cachedSizes[batchIndex];
        if (cached) {
            size = *cached;
            toTouch.push_back(std::move(key));
            if (toTouch.size() >= cacheBatch) {
                // No null check is needed: a cached size exists only when there is a cache.
                cache->touch(toTouch, generation);
                toTouch.clear();
            }
        } else {
            size = expectedBytes(*asset, library.resources(*asset), policy);
            toStore.emplace_back(std::move(key), size);
            if (toStore.size() >= cacheBatch) {
                if (cache) {
                    cache->store(toStore, generation);
                }
                // Cleared even without a cache, so the list never grows past one batch.
                toStore.clear();
            }
        }

        std::optional<Timestamp> created;
        if (asset->creationDate) {
            created = timestampFromSeconds(*asset->creationDate);
        }
        const Timestamp date = ArchiveLayout::archivalDate(created, now);
        accumulator.add(secondsSince1970(date), asset->isVideo(), size);

        // The done set is asked with the identifier resolved through the archived sizes, not with
        // localIdentifier, which keys the size cache.
        if (!doneIDs.contains(archivedIdentifierOf(library, *asset, archived))) {
            result.remainingCount += 1;
            result.remainingBytes = saturatingSum(result.remainingBytes, size);
        }
        // For 600 assets the reports come at 0, 250, 500 and 600; an empty library gets only the
        // initial one.
        if (progress && ((i + 1) % progressEvery == 0 || i + 1 == count)) {
            progress(i + 1, count, accumulator.bytesSoFar());
        }
    }

    if (cache) {
        // The partial batches left from the loop are written before pruning, so that what this
        // scan saw is recorded under its generation first.
        cache->store(toStore, generation);
        cache->touch(toTouch, generation);
        cache->prune(generation - SizeCache::keepGenerations);
    }

    std::int64_t albumCount = 0;
    for (const CollectionPtr& album : library.fetchAlbums()) {
        if (album->subtype == AlbumSubtype::regular ||
            album->subtype == AlbumSubtype::syncedFromComputer) {
            ++albumCount;
        }
    }
    result.stats = accumulator.makeStats(albumCount);
    if (cache) {
        cache->close();
    }
    // Asked for last, after the fetches and resource reads above.
    result.unreadable = library.unreadableItems();
    return result;
}

} // namespace harbory
