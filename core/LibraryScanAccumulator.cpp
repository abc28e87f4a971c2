/*
 * Keeps running totals and two sets of date texts that add() updates for each asset; makeStats
 * copies them out without resetting anything, so it can also be called midway.
 */
#include "core/LibraryScanAccumulator.h"

#include "core/ArchiveLayout.h"
#include "core/SaturatingSum.h"

namespace harbory {

void LibraryScanAccumulator::add(std::optional<double> creationDate, bool isVideo,
                                 std::int64_t byteSize) {
    total_ += 1;
    if (isVideo) {
        videos_ += 1;
    } else {
        photos_ += 1;
    }
    bytes_ = saturatingSum(bytes_, byteSize);
    // Year and month come from this one date, so the two sets cannot disagree about an asset.
    const Timestamp date =
        creationDate ? timestampFromSeconds(*creationDate) : ArchiveLayout::undatedFallback;
    // A set drops repeats: three assets from 2023 leave one "2023".
    yearSet_.insert(ArchiveLayout::year(date));
    monthSet_.insert(ArchiveLayout::yearMonth(date));
}

LibraryStats LibraryScanAccumulator::makeStats(std::int64_t albumCount) const {
    // std::set keeps plain text order, which for these patterns is date order.
    return LibraryStats{
        .totalAssets = total_,
        .photoCount = photos_,
        .videoCount = videos_,
        .albumCount = albumCount,
        .totalBytes = bytes_,
        .years = {yearSet_.begin(), yearSet_.end()},
        .months = {monthSet_.begin(), monthSet_.end()},
    };
}

} // namespace harbory
