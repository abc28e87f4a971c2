// One SQLite connection: opening in the modes the stores need, the busy timeout, executing plain
// statement texts, preparing statements, keeping the per-call statements of hot paths prepared,
// and the file's user_version. Every store and cache in core goes through it, so each failure
// carries the same kind of user-readable description (SQLiteError: "open failed: …",
// "exec failed: …", "prepare failed: …").
//
// Threads: SQLite's default threading mode; one connection (and its statements) is used by one
// thread or serialized context at a time. Separate connections to one file may run on different
// threads; SQLite's file locks, the write-ahead log and the busy timeout coordinate them.
#pragma once

#include "core/SqliteStatement.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;

namespace harbory {

class SqliteConnection {
public:
    enum class Mode {
        // Read and write, creating a missing file.
        create,
        // Read and write an existing file.
        readWrite,
        // Read only; a missing file fails and nothing is ever created.
        readOnly,
        // Read only, with SQLite told that nothing can change the file (no locks, no shared
        // memory, no log): the only way to read a database in write-ahead-log mode from a folder
        // that cannot be written. A log beside the file is not read.
        immutable,
    };

    // Whether SQLite's own mutex guards the connection.
    enum class Locking {
        // Every call takes the connection's mutex, as SQLite does by default.
        serialized,
        // Without it: for a connection that never leaves one thread (not even to a second
        // serialized context), whose many small calls (a column each) then cost less.
        oneThread,
    };

    // A closed connection: every statement fails, tryExec answers an error.
    SqliteConnection() = default;
    // Opens `path` (made absolute, so a name that looks like a "file:" URI is still a file).
    // Throws SQLiteError ("open failed: …") when SQLite cannot open it.
    SqliteConnection(const std::filesystem::path& path, Mode mode,
                     Locking locking = Locking::serialized);
    // A private database that lives in memory and is gone when closed: for a cache that must
    // still answer when its file cannot be used. Throws SQLiteError ("open failed: …").
    static SqliteConnection inMemory();
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool isOpen() const noexcept { return db_ != nullptr; }
    sqlite3* handle() const noexcept { return db_; }
    // True when SQLite could only open the file for reading (a read-only file or disk), whatever
    // mode was asked for.
    bool isReadOnly() const noexcept;
    // True inside an explicit transaction.
    bool inTransaction() const noexcept;

    void setBusyTimeout(int milliseconds) noexcept;
    // Runs every statement of `sql`. Throws SQLiteError ("exec failed: …").
    void exec(const char* sql);
    // Like exec, for statements whose failure changes nothing that matters; answers SQLite's
    // result code.
    int tryExec(const char* sql) noexcept;

    // A statement prepared for this call only. Throws SQLiteError ("prepare failed: …").
    SqliteStatement prepare(std::string_view sql);
    // The statement for `sql`, prepared on first use and kept until close: for calls made once
    // per asset or file. Throws like prepare; a statement that failed to prepare is tried again
    // next time.
    SqliteStatement::Lease cached(std::string_view sql);

    // The file's user_version. Throws SQLiteError.
    int userVersion();

    // A passive write-ahead-log checkpoint: never waits for other connections; failures ignored.
    void checkpoint() noexcept;
    // Finalizes the kept statements and closes the connection; harmless twice.
    void close() noexcept;

    // SQLite's text for the connection's last failure.
    std::string errorMessage() const;

    // The "file:" URI that opens `absolutePath` immutable (reserved characters escaped).
    static std::string immutableURI(const std::filesystem::path& absolutePath);

private:
    void open(const char* location, int flags);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> kept_;
};

} // namespace harbory
