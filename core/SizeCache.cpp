#include "core/SizeCache.h"

#include "core/SupportFolder.h"

#include <sqlite3.h>

namespace harbory {

namespace {

constexpr const char* createSizeTable = "CREATE TABLE IF NOT EXISTS size_cache (\n"
                                        "    id TEXT PRIMARY KEY,\n"
                                        "    bytes INTEGER NOT NULL,\n"
                                        "    generation INTEGER NOT NULL DEFAULT 0\n"
                                        ");";
constexpr const char* createMetaTable =
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);";
// Caches written before generations existed lack the column; on a current file this fails with
// a duplicate-column error, which is expected.
constexpr const char* addGenerationColumn =
    "ALTER TABLE size_cache ADD COLUMN generation INTEGER NOT NULL DEFAULT 0;";

constexpr const char* selectGeneration = "SELECT value FROM meta WHERE key='generation' LIMIT 1;";
constexpr const char* upsertGeneration =
    "INSERT INTO meta(key, value) VALUES('generation', ?) ON CONFLICT(key) DO UPDATE SET "
    "value=excluded.value;";
constexpr const char* selectBytes = "SELECT bytes FROM size_cache WHERE id=? LIMIT 1;";
constexpr const char* selectCount = "SELECT COUNT(*) FROM size_cache;";
constexpr const char* upsertEntry =
    "INSERT INTO size_cache (id, bytes, generation) VALUES (?,?,?)\n"
    "ON CONFLICT(id) DO UPDATE SET bytes=excluded.bytes, generation=excluded.generation;";
constexpr const char* touchEntry = "UPDATE size_cache SET generation=? WHERE id=?;";
constexpr const char* deleteOlder = "DELETE FROM size_cache WHERE generation < ?;";

// Finalizes a per-call statement on every path out of an operation.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db != nullptr && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void execOrThrow(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error != nullptr ? error : "unknown";
        sqlite3_free(error);
        throw SizeCache::CacheError("exec failed: " + message);
    }
}

void execIgnoringFailure(sqlite3* db, const char* sql) {
    if (db != nullptr) {
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
}

// Runs one prepared statement per item inside one transaction: thousands of single-row commits
// would each wait for the disk. The COMMIT is attempted whenever BEGIN ran, even when the
// statement could not be prepared, so no transaction is left open.
template <typename Items, typename Bind>
void runBatch(sqlite3* db, const char* sql, const Items& items, Bind bind) {
    if (items.empty() || db == nullptr) {
        return;
    }
    execIgnoringFailure(db, "BEGIN;");
    {
        Statement statement(db, sql);
        if (statement) {
            for (const auto& item : items) {
                bind(statement.get(), item);
                sqlite3_step(statement.get());
                sqlite3_reset(statement.get());
            }
        }
    }
    // A COMMIT that fails (a lock held past the busy timeout, a full disk) would otherwise leave
    // the transaction open and swallow every later write of this connection.
    if (sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK &&
        sqlite3_get_autocommit(db) == 0) {
        execIgnoringFailure(db, "ROLLBACK;");
    }
}

} // namespace

std::filesystem::path SizeCache::defaultURL() {
    return SupportFolder::file(fileName);
}

SizeCache::SizeCache() : SizeCache(defaultURL()) {}

SizeCache::SizeCache(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        close();
        throw CacheError("open failed: " + message);
    }
    try {
        for (const char* sql : {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;",
                                "PRAGMA busy_timeout=5000;", createSizeTable, createMetaTable}) {
            execOrThrow(db_, sql);
        }
    } catch (...) {
        close();
        throw;
    }
    execIgnoringFailure(db_, addGenerationColumn);
}

SizeCache::~SizeCache() {
    close();
}

void SizeCache::close() {
    sqlite3_finalize(byteSizeStmt_);
    byteSizeStmt_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
}

std::optional<std::int64_t> SizeCache::storedGeneration() {
    Statement select(db_, selectGeneration);
    if (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        return sqlite3_column_int64(select.get(), 0);
    }
    return std::nullopt;
}

std::int64_t SizeCache::currentGeneration() {
    return storedGeneration().value_or(0);
}

std::int64_t SizeCache::nextGeneration() {
    std::int64_t next = storedGeneration().value_or(0) + 1;
    Statement upsert(db_, upsertGeneration);
    if (upsert) {
        sqlite3_bind_int64(upsert.get(), 1, next);
        sqlite3_step(upsert.get());
    }
    return next;
}

std::optional<std::int64_t> SizeCache::byteSize(std::string_view id) {
    if (db_ == nullptr) {
        return std::nullopt;
    }
    // Asked once per asset of every scan, so the statement is prepared once and kept.
    if (byteSizeStmt_ == nullptr &&
        sqlite3_prepare_v2(db_, selectBytes, -1, &byteSizeStmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(byteSizeStmt_);
        byteSizeStmt_ = nullptr;
        return std::nullopt;
    }
    bindText(byteSizeStmt_, 1, id);
    std::optional<std::int64_t> bytes;
    if (sqlite3_step(byteSizeStmt_) == SQLITE_ROW) {
        bytes = sqlite3_column_int64(byteSizeStmt_, 0);
    }
    sqlite3_reset(byteSizeStmt_);
    sqlite3_clear_bindings(byteSizeStmt_);
    return bytes;
}

std::vector<std::optional<std::int64_t>> SizeCache::byteSizes(const std::vector<std::string>& ids) {
    std::vector<std::optional<std::int64_t>> sizes(ids.size());
    if (db_ == nullptr || ids.empty()) {
        return sizes;
    }
    // Without the transaction (BEGIN refused) the lookups still answer, only one lock each.
    const bool inTransaction = sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        sizes[i] = byteSize(ids[i]);
    }
    // A read transaction left open would keep this connection's later writes from ever
    // committing, and pin the write-ahead log for every other connection.
    if (inTransaction && sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK &&
        sqlite3_get_autocommit(db_) == 0) {
        execIgnoringFailure(db_, "ROLLBACK;");
    }
    return sizes;
}

std::int64_t SizeCache::count() {
    Statement select(db_, selectCount);
    if (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        return sqlite3_column_int64(select.get(), 0);
    }
    return 0;
}

void SizeCache::store(const std::vector<std::pair<std::string, std::int64_t>>& entries,
                      std::int64_t generation) {
    runBatch(db_, upsertEntry, entries, [generation](sqlite3_stmt* stmt, const auto& entry) {
        bindText(stmt, 1, entry.first);
        sqlite3_bind_int64(stmt, 2, entry.second);
        sqlite3_bind_int64(stmt, 3, generation);
    });
}

void SizeCache::touch(const std::vector<std::string>& ids, std::int64_t generation) {
    runBatch(db_, touchEntry, ids, [generation](sqlite3_stmt* stmt, const std::string& id) {
        sqlite3_bind_int64(stmt, 1, generation);
        bindText(stmt, 2, id);
    });
}

void SizeCache::prune(std::int64_t olderThan) {
    if (olderThan < 1) {
        return;
    }
    Statement remove(db_, deleteOlder);
    if (remove) {
        sqlite3_bind_int64(remove.get(), 1, olderThan);
        sqlite3_step(remove.get());
    }
}

} // namespace harbory
