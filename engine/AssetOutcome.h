// How exporting one asset went, as the run's workers act on it. Plain values.
#pragma once

#include "core/RunInterruption.h"
#include "engine/ActivityItem.h"

#include <cstdint>
#include <string>
#include <variant>

namespace harbory {

namespace AssetOutcomes {
// Copied, or failed for good; `size` is always the asset's estimated bytes.
struct Processed {
    ActivityItem item;
    std::int64_t size = 0;
};
// The destination is full, gone or refuses writes, or the ledger failed: the run must stop.
struct Aborted {
    InterruptReason reason;
    // See ExportEvents::Finished::interruptionDetail.
    std::string detail;
};
// Already on disk, or nothing to work with.
struct Skipped {};
// The run's generation was cancelled.
struct Cancelled {};
} // namespace AssetOutcomes

using AssetOutcome = std::variant<AssetOutcomes::Processed, AssetOutcomes::Aborted,
                                  AssetOutcomes::Skipped, AssetOutcomes::Cancelled>;

} // namespace harbory
