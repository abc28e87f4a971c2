// What is already safely in the archive and how much is left to copy. Both the desktop
// controller and the headless command run these before a sync and for the preflight.
//
// Plain functions of plain values: any number may run at once on background threads, each with
// its own ledger and size-cache handles, which they close before returning. They never throw;
// every failure degrades to a smaller or slower answer.
#pragma once

#include "core/ResourcePolicy.h"
#include "engine/ArchivedSizes.h"
#include "engine/IdentifierSet.h"
#include "engine/photos/PhotoLibrary.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace harbory {

// The size cache's key for an asset under a policy: "{policy raw value}:{identifier}".
std::string sizeCacheKey(ResourcePolicy policy, const std::string& localIdentifier);

// Identifiers of assets whose files, as recorded in the ledger of `destination`, all exist with
// sizes adding up to the recorded total (any size when none was recorded). Empty without a
// destination, without a ledger, or when the ledger cannot be opened.
IdentifierSet loadDoneOnDiskIDs(const std::optional<std::filesystem::path>& destination);

struct RemainingWork {
    long long count = 0;
    std::int64_t bytes = 0;

    bool operator==(const RemainingWork&) const = default;
};

// Counts the library's assets not in `doneIDs` and adds up their expected bytes under `policy`,
// preferring cached sizes from the size cache at `sizeCache` (none: the default location). The
// cache is only read here.
// An asset listed under a provisional identifier is in `doneIDs` under the identifier its
// library settles, which is asked (reading its files) only when `archived` may hold one of them.
RemainingWork estimateRemaining(PhotoLibrary& library, ResourcePolicy policy,
                                const IdentifierSet& doneIDs, ArchivedSizes archived,
                                const std::optional<std::filesystem::path>& sizeCache = {});

} // namespace harbory
