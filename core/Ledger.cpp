/*
 * Forwards calls to the one store held in store_, which is null while the ledger is closed.
 * Opening or replacing a store first closes the previous one. While closed, setMeta and checkpoint
 * quietly do nothing, whereas recording an asset's outcome or exporting throws, so that a lost
 * result cannot pass unnoticed.
 */
#include "core/Ledger.h"

#include "core/LedgerError.h"
#include "core/SQLiteLedgerStore.h"

namespace harbory {

Ledger& Ledger::shared() {
    static Ledger instance;
    return instance;
}

void Ledger::open(const std::filesystem::path& at, bool readOnly) {
    // Closing first means that store_ is already null if openIn throws, so the old ledger is never
    // left in use by mistake.
    close();
    store_ = SQLiteLedgerStore::openIn(at, readOnly);
}

void Ledger::close() {
    // The null check makes repeated calls harmless. The store is closed explicitly because other
    // owners may share it, and reset drops only this reference.
    if (store_) {
        store_->close();
        store_.reset();
    }
}

void Ledger::use(std::shared_ptr<LedgerStore> store) {
    close();
    // Ownership is shared with the caller, yet a later close, open or use here still closes the
    // store for both.
    store_ = std::move(store);
}

bool Ledger::isDone(const std::string& id) {
    return store_ && store_->isDone(id);
}

std::optional<std::int64_t> Ledger::doneByteSize(const std::string& id) {
    return store_ ? store_->doneByteSize(id) : std::nullopt;
}

void Ledger::markDone(const ExportedAsset& asset, double syncedAt) {
    if (!store_) {
        throw LedgerError::notOpen();
    }
    store_->markDone(asset, syncedAt);
}

void Ledger::markFailed(const std::string& id, const std::string& filename,
                        std::optional<double> creationDate, std::int64_t bytes,
                        const std::string& error, double syncedAt) {
    if (!store_) {
        throw LedgerError::notOpen();
    }
    store_->markFailed(id, filename, creationDate, bytes, error, syncedAt);
}

LedgerCounts Ledger::counts() {
    return store_ ? store_->counts() : LedgerCounts{};
}

std::int64_t Ledger::doneBytes() {
    return store_ ? store_->doneBytes() : 0;
}

std::unordered_set<std::string> Ledger::doneIDs() {
    return store_ ? store_->doneIDs() : std::unordered_set<std::string>{};
}

void Ledger::setMeta(const std::string& key, std::int64_t value) {
    if (store_) {
        store_->setMeta(key, value);
    }
}

std::optional<std::int64_t> Ledger::metaInt(const std::string& key) {
    return store_ ? store_->metaInt(key) : std::nullopt;
}

std::vector<LedgerRow> Ledger::rows(const std::optional<std::string>& status) {
    return store_ ? store_->rows(status) : std::vector<LedgerRow>{};
}

void Ledger::exportCSV(const std::filesystem::path& to) {
    if (!store_) {
        throw LedgerError::notOpen();
    }
    store_->exportCSV(to);
}

void Ledger::checkpoint() {
    if (store_) {
        store_->checkpoint();
    }
}

} // namespace harbory
