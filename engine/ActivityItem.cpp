/*
 * Fills a log row for one asset from the caller's values and the current clock; `failed`, `note`
 * and `errorDetail` keep their defaults, so a row starts out as not failed.
 */
#include "engine/ActivityItem.h"

#include <chrono>
#include <utility>

namespace harbory {

ActivityItem ActivityItem::forAsset(long long id, const std::string& filename,
                                    const PhotoAsset& asset, std::string relativePath,
                                    std::int64_t bytes) {
    ActivityItem item;
    item.id = id;
    item.time = std::chrono::system_clock::now();
    item.filename = filename;
    item.relativePath = std::move(relativePath);
    if (asset.creationDate) {
        item.date = timestampFromSeconds(*asset.creationDate);
    }
    item.bytes = bytes;
    return item;
}

} // namespace harbory
