#include "core/SizeCache.h"

#include "core/SQLiteError.h"
#include "core/SqliteMigrations.h"
#include "core/SqliteTransaction.h"
#include "core/SupportFolder.h"

namespace harbory {

namespace {

constexpr const char* createSizeTable = "CREATE TABLE IF NOT EXISTS size_cache (\n"
                                        "    id TEXT PRIMARY KEY,\n"
                                        "    bytes INTEGER NOT NULL,\n"
                                        "    generation INTEGER NOT NULL DEFAULT 0\n"
                                        ");";
constexpr const char* createMetaTable =
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// Version 1: caches written before generations existed lack the column; on any later file it
// is a duplicate column, which counts as done.
const SqliteMigrations& migrations() {
    static const SqliteMigrations steps({
        {1,
         {createSizeTable, createMetaTable,
          "ALTER TABLE size_cache ADD COLUMN generation INTEGER NOT NULL DEFAULT 0;"}},
    });
    return steps;
}

constexpr const char* selectGeneration = "SELECT value FROM meta WHERE key='generation' LIMIT 1;";
constexpr const char* upsertGeneration =
    "INSERT INTO meta(key, value) VALUES('generation', :generation) ON CONFLICT(key) DO UPDATE "
    "SET value=excluded.value;";
constexpr const char* selectBytes = "SELECT bytes FROM size_cache WHERE id=:id LIMIT 1;";
constexpr const char* selectCount = "SELECT COUNT(*) FROM size_cache;";
constexpr const char* upsertEntry =
    "INSERT INTO size_cache (id, bytes, generation) VALUES (:id, :bytes, :generation)\n"
    "ON CONFLICT(id) DO UPDATE SET bytes=excluded.bytes, generation=excluded.generation;";
constexpr const char* touchEntry = "UPDATE size_cache SET generation=:generation WHERE id=:id;";
constexpr const char* deleteOlder = "DELETE FROM size_cache WHERE generation < :generation;";

// Runs one statement per item inside one transaction: thousands of single-row commits would each
// wait for the disk. A lost batch only means sizes are computed again by a later scan.
template <typename Items, typename Bind>
void runBatch(SqliteConnection& db, const char* sql, const Items& items, Bind bind) {
    if (items.empty() || !db.isOpen()) {
        return;
    }
    try {
        SqliteTransaction transaction(db);
        auto statement = db.prepare(sql);
        for (const auto& item : items) {
            bind(statement, item);
            try {
                statement.run();
            } catch (const SQLiteError&) {
                // One entry that cannot be written does not cost the others.
            }
            statement.reset();
        }
        transaction.commit();
    } catch (const SQLiteError&) {
    }
}

} // namespace

std::filesystem::path SizeCache::defaultURL() {
    return SupportFolder::file(fileName);
}

SizeCache::SizeCache() : SizeCache(defaultURL()) {}

SizeCache::SizeCache(const std::filesystem::path& path) {
    try {
        db_ = SqliteConnection(path, SqliteConnection::Mode::create);
        db_.setBusyTimeout(5000);
        db_.exec("PRAGMA journal_mode=WAL;");
        db_.exec("PRAGMA synchronous=NORMAL;");
        const auto outcome = migrations().apply(db_);
        if (outcome.newer) {
            throw CacheError("open failed: the size cache was written by a newer version");
        }
    } catch (const SQLiteError& error) {
        db_.close();
        throw CacheError(error.what());
    } catch (...) {
        db_.close();
        throw;
    }
}

SizeCache::~SizeCache() {
    close();
}

void SizeCache::close() {
    db_.close();
}

std::optional<std::int64_t> SizeCache::storedGeneration() {
    try {
        auto select = db_.prepare(selectGeneration);
        if (select.step()) {
            return select.int64(0);
        }
    } catch (const SQLiteError&) {
    }
    return std::nullopt;
}

std::int64_t SizeCache::currentGeneration() {
    return storedGeneration().value_or(0);
}

std::int64_t SizeCache::nextGeneration() {
    const std::int64_t next = storedGeneration().value_or(0) + 1;
    try {
        db_.prepare(upsertGeneration).bind(":generation", next).run();
    } catch (const SQLiteError&) {
    }
    return next;
}

std::optional<std::int64_t> SizeCache::byteSize(std::string_view id) {
    try {
        // Asked once per asset of every scan, so the statement is prepared once and kept.
        auto select = db_.cached(selectBytes);
        select->bind(":id", id);
        if (select->step()) {
            return select->int64(0);
        }
    } catch (const SQLiteError&) {
    }
    return std::nullopt;
}

std::vector<std::optional<std::int64_t>> SizeCache::byteSizes(const std::vector<std::string>& ids) {
    std::vector<std::optional<std::int64_t>> sizes(ids.size());
    if (!db_.isOpen() || ids.empty()) {
        return sizes;
    }
    // Without the transaction (BEGIN refused) the lookups still answer, only one lock each. The
    // guard ends it on every path: a read left open would keep this connection's later writes
    // from ever committing and pin the write-ahead log for every other connection.
    std::optional<SqliteTransaction> read;
    try {
        read.emplace(db_, SqliteTransaction::Kind::deferred);
    } catch (const SQLiteError&) {
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        sizes[i] = byteSize(ids[i]);
    }
    if (read) {
        try {
            read->commit();
        } catch (const SQLiteError&) {
        }
    }
    return sizes;
}

std::int64_t SizeCache::count() {
    try {
        auto select = db_.prepare(selectCount);
        if (select.step()) {
            return select.int64(0);
        }
    } catch (const SQLiteError&) {
    }
    return 0;
}

void SizeCache::store(const std::vector<std::pair<std::string, std::int64_t>>& entries,
                      std::int64_t generation) {
    runBatch(db_, upsertEntry, entries, [generation](SqliteStatement& s, const auto& entry) {
        s.bind(":id", entry.first).bind(":bytes", entry.second).bind(":generation", generation);
    });
}

void SizeCache::touch(const std::vector<std::string>& ids, std::int64_t generation) {
    runBatch(db_, touchEntry, ids, [generation](SqliteStatement& s, const std::string& id) {
        s.bind(":generation", generation).bind(":id", id);
    });
}

void SizeCache::prune(std::int64_t olderThan) {
    if (olderThan < 1) {
        return;
    }
    try {
        db_.prepare(deleteOlder).bind(":generation", olderThan).run();
    } catch (const SQLiteError&) {
    }
}

} // namespace harbory
