// Whether an asset under a provisional identifier may already be in the archive. A library that
// identifies assets by their contents may hand out an asset whose files it has not read yet under
// an identifier no ledger row carries (PhotoAsset::provisionalIdentifier). Its contents can only
// be an archived asset's if one of its files has the size of an archived file (every archived
// asset has at least one file, a byte-for-byte copy), so only such an asset is read before it is
// copied, to settle its identifier; any other is new, and its copy gives its lasting identifier.
//
// The ledger's sizes are read when first needed, so a run or scan that meets no provisional asset
// never reads them. One thread (or one serialized context) at a time.
#pragma once

#include "core/LedgerStore.h"
#include "engine/photos/PhotoLibrary.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

class ArchivedSizes {
public:
    // An archive that holds nothing.
    ArchivedSizes() = default;
    // The archive at `destination`, its ledger opened read-only when first needed; without a
    // destination, nothing; with one whose ledger cannot tell, any size.
    explicit ArchivedSizes(std::optional<std::filesystem::path> destination);
    // What `ledger` answers; it must outlive this object.
    explicit ArchivedSizes(LedgerStore& ledger);

    // True when an archived file may have `bytes` bytes.
    bool mayHold(std::int64_t bytes);
    // True when one of the resources may be an archived file; one whose size the library does not
    // know may be.
    bool mayHoldAnyOf(const ResourceList& resources);

private:
    void load();

    std::optional<std::filesystem::path> destination_;
    LedgerStore* ledger_ = nullptr;
    bool loaded_ = true;
    // Ascending; none: any size.
    std::optional<std::vector<std::int64_t>> sizes_ = std::vector<std::int64_t>{};
};

// The identifier under which the ledger would know the asset if it were archived: its own, or for
// a provisional one that may be archived, the one its library settles by reading its files. Its
// own when the library cannot settle it (a file cannot be read): the asset then counts as not
// archived, and copying it says why.
std::string archivedIdentifierOf(PhotoLibrary& library, const PhotoAsset& asset,
                                 ArchivedSizes& sizes);

} // namespace harbory
