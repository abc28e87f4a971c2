// The sidecar copies the ledger records for done assets, read in one pass at the start of a run,
// so that a sync finding nothing to do need not ask the ledger about each archived asset that
// has sidecars. Keeps one 64-bit key per current copy: its asset, the library name and version
// it was copied from, and the asset's recorded favourite flag.
//
// A key is a digest, so two different copies could share one; the chance is about one in 2^64
// per asset looked up, far below that of the disk losing the bytes. Anything not found goes the
// exact way (the ledger's rows of that asset).
#pragma once

#include "core/LedgerStore.h"
#include "engine/photos/AssetSidecar.h"
#include "engine/photos/PhotoAsset.h"

#include <cstdint>
#include <vector>

namespace harbory {

class RecordedSidecars {
public:
    RecordedSidecars() = default;

    // The current copies recorded in `ledger`; none when it keeps no sidecars.
    static RecordedSidecars of(LedgerStore& ledger);

    // True when each of the asset's sidecars is recorded as copied at its present version and
    // the asset's favourite flag is recorded as it is now: the archive needs nothing for them.
    // False when any of that may differ, or when no sidecar could be checked.
    bool unchanged(const PhotoAsset& asset, const SidecarList& sidecars) const;

    bool empty() const noexcept { return keys_.empty(); }

private:
    static std::uint64_t key(const std::string& assetId, const std::string& sourceName,
                             const std::string& sourceVersion, bool favorite);

    // Sorted: a flat array costs 8 bytes a copy where a hash set costs several times that.
    std::vector<std::uint64_t> keys_;
};

} // namespace harbory
