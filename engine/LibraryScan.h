// The library scan behind the preflight: a cheap signature that tells whether the library
// changed since the statistics were cached, and the full scan that computes the statistics and
// the remaining work while filling the size cache.
//
// Plain functions of plain values for background threads; the progress callback runs on the
// calling thread. They never throw.
#pragma once

#include "core/LibrarySignature.h"
#include "core/LibraryStats.h"
#include "core/ResourcePolicy.h"
#include "core/Timestamp.h"
#include "engine/ArchivedSizes.h"
#include "engine/IdentifierSet.h"
#include "engine/photos/PhotoLibrary.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

struct ScanResult {
    LibraryStats stats;
    long long remainingCount = 0;
    std::int64_t remainingBytes = 0;
    // What the listing behind the scan could not read (PhotoLibrary::unreadableItems).
    std::vector<UnreadableItem> unreadable = {};

    bool operator==(const ScanResult&) const = default;
};

// (scanned, total, bytes counted so far)
using ScanProgress = std::function<void(long long scanned, long long total, std::int64_t bytes)>;

// Every asset's modification date, newest first, folded into a LibrarySignature for `policy`.
LibrarySignature librarySignature(const PhotoLibrary& library, ResourcePolicy policy);

// Walks every asset once in creation-date order: statistics, remaining work against `doneIDs`
// (a provisional identifier as estimateRemaining settles it, against `archived`), and byte sizes
// from or into the size cache at `sizeCache` (none: the default location).
// Reports progress at the start, every 250 assets and at the last one. Also answers what the
// library's listing could not read.
ScanResult fullScan(PhotoLibrary& library, ResourcePolicy policy, const IdentifierSet& doneIDs,
                    ArchivedSizes archived, Timestamp now, const ScanProgress& progress,
                    const std::optional<std::filesystem::path>& sizeCache = {});

} // namespace harbory
