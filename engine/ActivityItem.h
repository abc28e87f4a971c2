// One row of the activity log: what happened to one processed asset. The engine makes one per
// asset it copies or gives up on; the controller and the screens only read them. A plain value,
// safe to copy between threads; two items are the same row when their ids are equal.
#pragma once

#include "core/Timestamp.h"
#include "engine/photos/PhotoAsset.h"

#include <cstdint>
#include <optional>
#include <string>

namespace harbory {

struct ActivityItem {
    // Unique for the life of the engine (taken from its sequence counter).
    long long id = 0;
    // When the item was made.
    Timestamp time{};
    // Original file name of the asset's primary resource; may be empty.
    std::string filename;
    // Archive path of the asset's main file, or where it would have gone.
    std::string relativePath;
    // The asset's creation date; absent for undated assets.
    std::optional<Timestamp> date;
    // Bytes on disk for a copied asset; the estimated bytes for a failed one.
    std::int64_t bytes = 0;
    bool failed = false;
    std::optional<std::string> note;
    std::optional<std::string> errorDetail;

    friend bool operator==(const ActivityItem& a, const ActivityItem& b) { return a.id == b.id; }

    // The row of an asset made now: `filename` its primary resource's name, `relativePath` its
    // main file's archive path, the asset's creation date, `bytes`.
    static ActivityItem forAsset(long long id, const std::string& filename, const PhotoAsset& asset,
                                 std::string relativePath, std::int64_t bytes);
};

} // namespace harbory
