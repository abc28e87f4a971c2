// The process-wide facade over the ledger of the current destination, for the controller's
// short uses: open, read counts or export the report, close. The engine does not use it; it
// keeps its own SQLiteLedgerStore for a run.
//
// Threads: the shared instance belongs to the controller's main thread and has no lock. Its
// connection is separate from the engine's, so the engine may write while the facade reads.
#pragma once

#include "core/LedgerStore.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace harbory {

class Ledger {
public:
    // The one instance, created on first use and kept for the life of the process.
    static Ledger& shared();

    Ledger() = default;
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // Closes any open store, then opens the ledger inside the archive folder `at`. On failure
    // (LedgerError or SQLiteError of SQLiteLedgerStore) the facade stays closed.
    void open(const std::filesystem::path& at, bool readOnly);
    void close();
    // Like open, with a store made elsewhere; a null store leaves the facade closed.
    void use(std::shared_ptr<LedgerStore> store);
    bool isOpen() const { return store_ != nullptr; }

    // With a store, each call forwards to it unchanged. Without one, queries answer false, none,
    // zero or empty, and markDone, markFailed and exportCSV throw LedgerError::notOpen().
    bool isDone(const std::string& id);
    std::optional<std::int64_t> doneByteSize(const std::string& id);
    void markDone(const ExportedAsset& asset, double syncedAt);
    void markFailed(const std::string& id, const std::string& filename,
                    std::optional<double> creationDate, std::int64_t bytes,
                    const std::string& error, double syncedAt);
    LedgerCounts counts();
    std::int64_t doneBytes();
    std::unordered_set<std::string> doneIDs();
    void setMeta(const std::string& key, std::int64_t value);
    std::optional<std::int64_t> metaInt(const std::string& key);
    std::vector<LedgerRow> rows(const std::optional<std::string>& status = std::nullopt);
    void exportCSV(const std::filesystem::path& to);
    void checkpoint();

private:
    std::shared_ptr<LedgerStore> store_;
};

} // namespace harbory
