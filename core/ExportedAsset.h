// The record the export engine builds for an asset whose files are all in the archive, written to
// the ledger by LedgerStore::markDone. Dates are seconds since 1970-01-01T00:00:00Z, the unit the
// ledger stores. Plain value; safe to copy between threads.
#pragma once

#include "core/ArchivedFile.h"
#include "core/AssetFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

struct ExportedAsset {
    std::string id;
    std::string filename;
    std::optional<double> creationDate;
    // Archive-relative paths ("/" separators, no leading "/").
    std::string relativePath;
    std::int64_t bytes = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string kind;
    bool isLive = false;
    std::optional<std::string> pairedRelativePath;
    std::optional<std::string> editedRelativePath;
    std::optional<std::string> alternateRelativePath;
    std::optional<std::string> editedPairedRelativePath;
    bool isHidden = false;
    bool isFavorite = false;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::vector<std::string> albums;
    // Each file of the asset as written this time or kept from an earlier run, with its own
    // byte count and content digest; recorded beside the assets row in the same transaction.
    std::vector<ArchivedFile> files;
    // Where the date came from and any warning about the original; recorded in asset_facts.
    AssetFacts facts;
    // The identifier the library listed the asset under before it had read the asset's files
    // (a provisional one, not `id`): a failure recorded under it is dropped, for the asset is
    // now known under `id`.
    std::optional<std::string> supersededId;

    bool operator==(const ExportedAsset&) const = default;
};

} // namespace harbory
