// One sidecar file the archive holds for an asset (an editor's settings or an export's
// metadata, copied from beside the asset's file in the library), as the ledger's sidecar_files
// table records it. Sidecars are not part of the asset: each changed sidecar is archived again
// on its own, and its earlier versions stay under numbered names.
// Plain value; safe to copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace harbory {

struct ArchivedSidecar {
    // Archive-relative path of this copy ("/" separators, no leading "/").
    std::string relativePath;
    // The asset it belongs to (the ledger's assets.id).
    std::string assetId;
    // Archive-relative path of the file it describes.
    std::string describesPath;
    // The sidecar's name in the library when it was copied.
    std::string sourceName;
    // The library's version of the sidecar this copy holds (AssetSidecar::version); none for an
    // earlier version kept after a newer one took its place.
    std::optional<std::string> sourceVersion;
    // True for the copy under the name editors look for; false for an earlier version.
    bool current = true;
    std::int64_t bytes = 0;
    // ContentHash::algorithm's digest of the copy's bytes as lower-case hex.
    std::string digest;

    bool operator==(const ArchivedSidecar&) const = default;
};

} // namespace harbory
