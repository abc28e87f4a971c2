/*
 * Owns one SQLite handle together with the prepared statements kept for it. Both path-based and
 * in-memory opening go through open(), which either sets the handle or throws, so a null handle
 * means closed, moved from or never opened. Statements from prepare() belong to the caller, while
 * those from cached() stay here until close(). Failures surface as SQLiteError, except in the
 * noexcept calls, which return a code or drop the result.
 */
#include "core/SqliteConnection.h"

#include "core/SQLiteError.h"

#include <cstdio>
#include <sqlite3.h>
#include <utility>

namespace harbory {

SqliteConnection::SqliteConnection(const std::filesystem::path& path, Mode mode, Locking locking) {
    std::error_code ignored;
    // The error code overload keeps a failed lookup from throwing; the path is then used as given.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    const std::filesystem::path& file = absolute.empty() ? path : absolute;

    std::string location = file.string();
    int flags = 0;
    switch (mode) {
    case Mode::create:
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::readWrite:
        flags = SQLITE_OPEN_READWRITE;
        break;
    case Mode::readOnly:
        flags = SQLITE_OPEN_READONLY;
        break;
    case Mode::immutable:
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        location = immutableURI(file);
        break;
    }
    if (locking == Locking::oneThread) {
        flags |= SQLITE_OPEN_NOMUTEX;
    }
    open(location.c_str(), flags);
}

SqliteConnection SqliteConnection::inMemory() {
    SqliteConnection connection;
    connection.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return connection;
}

void SqliteConnection::open(const char* location, int flags) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(location, &raw, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It holds the error text and
        // must still be closed, so text and code are read first.
        const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        const int code = raw != nullptr ? sqlite3_extended_errcode(raw) : result;
        sqlite3_close_v2(raw);
        throw SQLiteError("open failed", message, code);
    }
    // From here on result codes carry detail in their upper bits: a busy snapshot is 517, and only
    // 517 & 0xff gives SQLITE_BUSY (5).
    sqlite3_extended_result_codes(raw, 1);
    db_ = raw;
}

SqliteConnection::~SqliteConnection() {
    close();
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), kept_(std::move(other.kept_)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        kept_ = std::move(other.kept_);
    }
    return *this;
}

bool SqliteConnection::isReadOnly() const noexcept {
    return db_ != nullptr && sqlite3_db_readonly(db_, "main") == 1;
}

bool SqliteConnection::inTransaction() const noexcept {
    // Autocommit is off between BEGIN and its end. Asking SQLite also covers a transaction it
    // rolled back itself after an error.
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

void SqliteConnection::setBusyTimeout(int milliseconds) noexcept {
    if (db_ != nullptr) {
        sqlite3_busy_timeout(db_, milliseconds);
    }
}

void SqliteConnection::exec(const char* sql) {
    if (db_ == nullptr) {
        throw SQLiteError("exec failed", "the database is closed", SQLITE_MISUSE);
    }
    char* error = nullptr;
    // Execution stops at the first failing statement; outside a transaction, earlier ones in the
    // same text stay applied.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown";
        sqlite3_free(error);
        throw SQLiteError("exec failed", message, sqlite3_extended_errcode(db_));
    }
}

int SqliteConnection::tryExec(const char* sql) noexcept {
    if (db_ == nullptr) {
        return SQLITE_MISUSE;
    }
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) {
    return SqliteStatement(db_, sql);
}

// Statements are keyed by exact text, so a differing space prepares another one. The map holds
// pointers, so a leased statement keeps its address as the map grows.
SqliteStatement::Lease SqliteConnection::cached(std::string_view sql) {
    std::string key(sql);
    if (auto found = kept_.find(key); found != kept_.end()) {
        return SqliteStatement::Lease(*found->second);
    }
    auto statement = std::make_unique<SqliteStatement>(db_, sql);
    SqliteStatement& kept = *statement;
    kept_.emplace(std::move(key), std::move(statement));
    return SqliteStatement::Lease(kept);
}

int SqliteConnection::userVersion() {
    SqliteStatement read(db_, "PRAGMA user_version;");
    return read.step() ? static_cast<int>(read.int64(0)) : 0;
}

void SqliteConnection::checkpoint() noexcept {
    if (db_ != nullptr) {
        // Passive mode copies what it can without waiting for readers or writers, so frames may
        // remain in the log.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

void SqliteConnection::close() noexcept {
    // Statements first: a connection with unfinalized statements would stay open.
    kept_.clear();
    // Closing a null handle does nothing, which makes repeated calls harmless.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::string SqliteConnection::errorMessage() const {
    const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : nullptr;
    return message != nullptr ? message : "unknown";
}

// "/My Disk/a.db" becomes "file:/My%20Disk/a.db?immutable=1". With that parameter SQLite skips
// locking and change detection, so the file must not change while open.
std::string SqliteConnection::immutableURI(const std::filesystem::path& absolutePath) {
    // Only unreserved characters and "/" stay as they are; a "?", "#" or "%" in a folder name
    // would otherwise end the path or start an escape.
    std::string uri = "file:";
    // Unsigned bytes keep UTF-8 values positive for the hex format: "é" gives "%C3%A9".
    for (const unsigned char c : absolutePath.string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

} // namespace harbory
