// What one finished piece of work leaves for the ledger: an asset done with its files and the
// sidecars copied beside them, or (no asset) only sidecars of an asset recorded earlier.
#pragma once

#include "core/ArchivedSidecar.h"
#include "core/ExportedAsset.h"

#include <optional>
#include <vector>

namespace harbory {

struct LedgerEntry {
    std::optional<ExportedAsset> done;
    std::vector<ArchivedSidecar> sidecars;
};

} // namespace harbory
