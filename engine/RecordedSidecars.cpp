/*
 * Boils the ledger's current sidecar copies down to a sorted list of hashes, then answers from
 * that list whether an asset's sidecars are all recorded. Building and lookup hash through the
 * same function, so its fields and their order must stay the same for both. Once built, the list
 * is only read.
 */
#include "engine/RecordedSidecars.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace harbory {

std::uint64_t RecordedSidecars::key(const std::string& assetId, const std::string& sourceName,
                                    const std::string& sourceVersion, bool favorite) {
    // NUL cannot occur in an identifier, a file name or a version, so the parts stay apart.
    std::string text;
    // The 4 covers the three NULs and the flag character.
    text.reserve(assetId.size() + sourceName.size() + sourceVersion.size() + 4);
    text.append(assetId).push_back('\0');
    text.append(sourceName).push_back('\0');
    text.append(sourceVersion).push_back('\0');
    text.push_back(favorite ? '1' : '0');
    return std::hash<std::string_view>{}(text);
}

RecordedSidecars RecordedSidecars::of(LedgerStore& ledger) {
    RecordedSidecars recorded;
    ledger.forEachCurrentSidecar([&](const LedgerStore::CurrentSidecar& copy) {
        recorded.keys_.push_back(
            key(copy.assetId, copy.sourceName, copy.sourceVersion, copy.assetIsFavorite));
    });
    // The binary search in unchanged relies on this order.
    std::sort(recorded.keys_.begin(), recorded.keys_.end());
    recorded.keys_.shrink_to_fit();
    return recorded;
}

bool RecordedSidecars::unchanged(const PhotoAsset& asset, const SidecarList& sidecars) const {
    if (keys_.empty()) {
        return false;
    }
    bool checked = false;
    for (const AssetSidecar& sidecar : sidecars) {
        if (!sidecar.file || !sidecar.describes) {
            // Never copied, whatever the ledger says.
            continue;
        }
        if (!std::binary_search(keys_.begin(), keys_.end(),
                                key(asset.localIdentifier, sidecar.file->originalFilename,
                                    sidecar.version, asset.isFavorite))) {
            // One miss settles it, whether the name, the version or the favourite flag differs.
            return false;
        }
        checked = true;
    }
    // Still false when every sidecar was skipped, so an asset with nothing to compare never counts
    // as unchanged.
    return checked;
}

} // namespace harbory
