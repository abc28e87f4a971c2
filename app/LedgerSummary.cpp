/*
 * Fills a plain value from the ledger through a store opened for this one call; a missing ledger
 * and an unreadable one give different results.
 */
#include "app/LedgerSummary.h"

#include "core/SQLiteLedgerStore.h"

#include <algorithm>

namespace harbory {

LedgerSummary LedgerSummary::read(const std::filesystem::path& at) {
    LedgerSummary summary;
    std::error_code error;
    // The error_code form can't throw, which matters outside the try. A failed probe counts as no
    // ledger, so readable stays true.
    if (!std::filesystem::exists(at / SQLiteLedgerStore::fileName, error)) {
        return summary;
    }
    try {
        auto store = SQLiteLedgerStore::openIn(at, true);
        const LedgerCounts counts = store->counts();
        summary.done = counts.done;
        summary.failed = counts.failed;
        summary.doneBytes = store->doneBytes();
        summary.completedTotal = store->metaInt("completed_total");
        if (auto last = store->metaInt("last_synced_at")) {
            summary.lastSyncedAt = static_cast<double>(*last);
        }
        summary.failedRows = store->rows(std::string("failed"));
        // A row without syncedAt counts as 0 and sorts after positive times; ties keep the store's
        // order.
        std::stable_sort(summary.failedRows.begin(), summary.failedRows.end(),
                         [](const LedgerRow& a, const LedgerRow& b) {
                             return a.syncedAt.value_or(0) > b.syncedAt.value_or(0);
                         });
        store->close();
    } catch (const std::exception&) {
        // A fresh value drops whatever was filled in before the throw.
        LedgerSummary unreadable;
        unreadable.readable = false;
        return unreadable;
    }
    return summary;
}

} // namespace harbory
