// What the screens show from an archive's ledger: the failure count and the failed rows with
// their reasons, the bytes already archived and the last complete run. Read on a background
// thread with a connection of its own; a plain value afterwards.
#pragma once

#include "core/LedgerRow.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace harbory {

struct LedgerSummary {
    // False when a ledger exists but can't be read; the other fields are then empty.
    bool readable = true;
    std::int64_t done = 0;
    std::int64_t failed = 0;
    std::int64_t doneBytes = 0;
    std::optional<std::int64_t> completedTotal;
    std::optional<double> lastSyncedAt;
    // Newest failure first.
    std::vector<LedgerRow> failedRows;

    // The summary of the ledger in the archive folder `at`; an empty summary when the folder
    // holds no ledger. Never throws; any thread.
    static LedgerSummary read(const std::filesystem::path& at);
};

} // namespace harbory
