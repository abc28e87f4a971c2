// The failures of the ledger. LedgerError covers opening, refusing to open, writing and using a
// closed ledger; SQLiteError (included for its callers) covers statements SQLite refused to
// prepare or execute. what() is the text stored and shown to the user. Immutable values; any
// thread may read them.
#pragma once

#include "core/SQLiteError.h"

#include <stdexcept>
#include <string>

namespace harbory {

class LedgerError : public std::runtime_error {
public:
    enum class Kind { message, notOpen, readOnly, newerVersion, diskFull };

    // A failure whose description is `text` itself ("open failed: …", "write failed: …").
    static LedgerError message(const std::string& text) { return {Kind::message, text}; }
    // A write SQLite refused: its description, and the disk-full kind when the disk ran out of
    // space, which the caller may treat like any other full disk.
    static LedgerError writeFailed(const SQLiteError& error) {
        return {error.diskFull() ? Kind::diskFull : Kind::message,
                "write failed: " + error.detail()};
    }
    // A read-write open refused because the ledger file or its folder cannot be written.
    static LedgerError readOnly(const std::string& text) { return {Kind::readOnly, text}; }
    // A read-write open refused because a newer version wrote the ledger in a format this one
    // does not know; writing to it could damage what that version relies on.
    static LedgerError newerVersion(const std::string& text) { return {Kind::newerVersion, text}; }
    // An operation that needs an open ledger was called without one.
    static LedgerError notOpen() { return {Kind::notOpen, "The ledger is not open."}; }

    Kind kind() const noexcept { return kind_; }

private:
    LedgerError(Kind kind, const std::string& description)
        : std::runtime_error(description), kind_(kind) {}

    Kind kind_;
};

} // namespace harbory
