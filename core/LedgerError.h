// The failures of the ledger. LedgerError covers opening, writing and using a closed ledger;
// SQLiteError covers statements SQLite refused to prepare or execute. what() is the text stored
// and shown to the user. Immutable values; any thread may read them.
#pragma once

#include <stdexcept>
#include <string>

namespace harbory {

class LedgerError : public std::runtime_error {
public:
    enum class Kind { message, notOpen };

    // A failure whose description is `text` itself ("open failed: …", "write failed: …").
    static LedgerError message(const std::string& text) { return {Kind::message, text}; }
    // An operation that needs an open ledger was called without one.
    static LedgerError notOpen() { return {Kind::notOpen, "The ledger is not open."}; }

    Kind kind() const noexcept { return kind_; }

private:
    LedgerError(Kind kind, const std::string& description)
        : std::runtime_error(description), kind_(kind) {}

    Kind kind_;
};

class SQLiteError : public std::runtime_error {
public:
    // `message` is the whole description ("prepare failed: …", "exec failed: …").
    explicit SQLiteError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace harbory
