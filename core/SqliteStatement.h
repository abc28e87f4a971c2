// One prepared SQLite statement: named binds (":name"), stepping, and typed reads of the current
// row. Owns the statement and finalizes it on destruction. A Lease hands out a statement that a
// SqliteConnection keeps prepared between calls and puts it back reset, with its bindings
// cleared, when the lease ends, so a statement stopped after its first row never keeps a read
// transaction open.
//
// Threads: a statement belongs to its connection's thread (or serialized context); it has no
// lock. Binding, stepping and reading throw SQLiteError; reading a column never does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace harbory {

class SqliteStatement {
public:
    // Prepares the whole of `sql` on `db`. Throws SQLiteError ("prepare failed: …").
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the parameter called `name` (with its ":" prefix). Texts are copied by SQLite.
    // Throws SQLiteError when the statement has no parameter of that name.
    SqliteStatement& bind(const char* name, std::string_view text);
    SqliteStatement& bind(const char* name, const std::string& text) {
        return bind(name, std::string_view(text));
    }
    SqliteStatement& bind(const char* name, const char* text) {
        return bind(name, std::string_view(text));
    }
    SqliteStatement& bind(const char* name, std::int64_t value);
    SqliteStatement& bind(const char* name, int value) {
        return bind(name, static_cast<std::int64_t>(value));
    }
    SqliteStatement& bind(const char* name, bool value) {
        return bind(name, static_cast<std::int64_t>(value ? 1 : 0));
    }
    SqliteStatement& bind(const char* name, double value);
    SqliteStatement& bindNull(const char* name);
    // None binds NULL.
    template <typename T> SqliteStatement& bind(const char* name, const std::optional<T>& value) {
        return value ? bind(name, *value) : bindNull(name);
    }

    // Advances to the next row: true when one is ready to read, false when the statement has
    // run to its end. Throws SQLiteError ("step failed: …", SQLite's extended code) otherwise.
    bool step();
    // Steps a statement that returns no rows to its end; throws like step.
    void run();
    // Makes the statement ready to run again and clears its bindings.
    void reset() noexcept;

    // Reads of the current row, columns counted from 0. NULL reads as "", 0 or none.
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<std::int64_t> optionalInt64(int column) const;
    std::optional<double> optionalReal(int column) const;

    // One use of a kept statement; resets it when the use ends.
    class Lease {
    public:
        explicit Lease(SqliteStatement& statement) noexcept : statement_(&statement) {}
        ~Lease() {
            if (statement_ != nullptr) {
                statement_->reset();
            }
        }
        Lease(Lease&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        SqliteStatement* operator->() const noexcept { return statement_; }
        SqliteStatement& operator*() const noexcept { return *statement_; }

    private:
        SqliteStatement* statement_;
    };

private:
    int parameter(const char* name) const;
    void check(int result, const char* what) const;

    sqlite3_stmt* statement_ = nullptr;
};

} // namespace harbory
