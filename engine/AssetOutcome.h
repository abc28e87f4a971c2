// How exporting one asset went, as the run's workers act on it. Plain values.
#pragma once

#include "core/LedgerEntry.h"
#include "core/RunInterruption.h"
#include "engine/ActivityItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace harbory {

namespace AssetOutcomes {
// Copied, or failed for good; `size` is always the asset's estimated bytes.
struct Processed {
    ActivityItem item;
    std::int64_t size = 0;
    // Sidecars of a copied asset that could not be copied (the asset itself counts as copied).
    long long sidecarFailures = 0;
    // What the ledger must record once the written files are durable (DurableBatch); until then
    // the asset is neither counted nor reported. None when it was recorded already (a failure).
    std::optional<LedgerEntry> toRecord;
};
// The destination is full, gone or refuses writes, or the ledger failed: the run must stop.
struct Aborted {
    InterruptReason reason;
    // See ExportEvents::Finished::interruptionDetail.
    std::string detail;
};
// Already on disk, or nothing to work with.
struct Skipped {};
// Already on disk, but some of its sidecars were new or changed: `item` says which were copied
// (or why not); the asset itself was not copied again and does not count as processed.
struct SidecarsOnly {
    ActivityItem item;
    // Sidecars that could not be copied.
    long long failures = 0;
    // As Processed::toRecord.
    std::optional<LedgerEntry> toRecord;
};
// The run's generation was cancelled.
struct Cancelled {};
} // namespace AssetOutcomes

using AssetOutcome =
    std::variant<AssetOutcomes::Processed, AssetOutcomes::Aborted, AssetOutcomes::Skipped,
                 AssetOutcomes::Cancelled, AssetOutcomes::SidecarsOnly>;

} // namespace harbory
