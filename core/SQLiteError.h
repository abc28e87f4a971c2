// A statement or connection that SQLite refused: opening, preparing, executing or stepping. what()
// is the user-readable description ("open failed: …", "prepare failed: …", "exec failed: …");
// detail() is SQLite's own text and code() its extended result code, so callers can word their
// own message or tell "already there" and "read-only" apart. Immutable; any thread may read it.
#pragma once

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace harbory {

class SQLiteError : public std::runtime_error {
public:
    // `message` is the whole description; no SQLite text or code of its own.
    explicit SQLiteError(const std::string& message)
        : std::runtime_error(message), detail_(message) {}
    // Described as "{context}: {detail}".
    SQLiteError(const std::string& context, const std::string& detail, int code)
        : std::runtime_error(context + ": " + detail), detail_(detail), code_(code) {}

    const std::string& detail() const noexcept { return detail_; }
    // SQLite's extended result code; 0 when the error did not come from SQLite.
    int code() const noexcept { return code_; }
    // The disk holding the database is full: the same stop as any other write on a full disk.
    bool diskFull() const noexcept { return (code_ & 0xff) == SQLITE_FULL; }

private:
    std::string detail_;
    int code_ = 0;
};

} // namespace harbory
