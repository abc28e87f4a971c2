/*
 * Compiles one SQL statement, binds values to its named parameters, steps through its rows and
 * reads their columns, turning SQLite's error codes into SQLiteError. Use runs in a fixed order:
 * bind, then step or run, then read columns while step has answered true, then reset before
 * binding again. The object owns the compiled statement and finalizes it in its destructor; a move
 * leaves the source empty.
 */
#include "core/SqliteStatement.h"

#include "core/SQLiteError.h"

#include <sqlite3.h>
#include <utility>

namespace harbory {

namespace {

std::string messageOf(sqlite3* db) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    return message != nullptr ? message : "unknown";
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    if (db == nullptr) {
        throw SQLiteError("prepare failed", "the database is closed", SQLITE_MISUSE);
    }
    // SQLite compiles the first statement of the text; what follows it is not run.
    const int result =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    if (result != SQLITE_OK) {
        // The destructor does not run for a constructor that throws, so cleanup happens here.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw SQLiteError("prepare failed", messageOf(db), sqlite3_extended_errcode(db));
    }
    if (statement_ == nullptr) {
        // Only white space or comments: nothing SQLite could run.
        throw SQLiteError("prepare failed", "no statement in \"" + std::string(sql) + "\"",
                          SQLITE_MISUSE);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

// The name includes its prefix, as in ":id". SQLite counts parameters from 1 and answers 0 for an
// unknown name, so a misspelled one throws instead of leaving NULL in its place.
int SqliteStatement::parameter(const char* name) const {
    const int index = sqlite3_bind_parameter_index(statement_, name);
    if (index == 0) {
        throw SQLiteError("bind failed",
                          std::string("no parameter ") + name + " in \"" + sqlite3_sql(statement_) +
                              "\"",
                          SQLITE_RANGE);
    }
    return index;
}

void SqliteStatement::check(int result, const char* what) const {
    if (result != SQLITE_OK) {
        sqlite3* db = sqlite3_db_handle(statement_);
        throw SQLiteError(what, messageOf(db), sqlite3_extended_errcode(db));
    }
}

SqliteStatement& SqliteStatement::bind(const char* name, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer need not live
    // until step.
    check(sqlite3_bind_text64(statement_, parameter(name), text.data(), text.size(),
                              SQLITE_TRANSIENT, SQLITE_UTF8),
          "bind failed");
    return *this;
}

SqliteStatement& SqliteStatement::bind(const char* name, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, parameter(name), value), "bind failed");
    return *this;
}

SqliteStatement& SqliteStatement::bind(const char* name, double value) {
    check(sqlite3_bind_double(statement_, parameter(name), value), "bind failed");
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(const char* name) {
    check(sqlite3_bind_null(statement_, parameter(name)), "bind failed");
    return *this;
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    sqlite3* db = sqlite3_db_handle(statement_);
    // With prepare_v2 the step's own result is the specific code; the message is the
    // connection's.
    throw SQLiteError("step failed", messageOf(db), sqlite3_extended_errcode(db));
}

// Steps to the end and discards rows. The statement still needs reset before new values are bound.
void SqliteStatement::run() {
    while (step()) {
    }
}

// sqlite3_reset keeps the bound values, so they are cleared separately and a parameter not bound
// again reads as NULL. Its result repeats the last step's failure, which step has already thrown.
void SqliteStatement::reset() noexcept {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// NULL reads as 0 here; optionalInt64 tells the two apart.
std::int64_t SqliteStatement::int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::optional<std::string> SqliteStatement::optionalText(int column) const {
    // Asking for the text first may convert the value to UTF-8, and the byte count below then
    // matches that form. The pointer lasts until the next step or reset, hence the copy.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    // The byte count, not strlen: a stored text may hold a NUL.
    const int size = sqlite3_column_bytes(statement_, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::string SqliteStatement::text(int column) const {
    return optionalText(column).value_or(std::string());
}

std::optional<std::int64_t> SqliteStatement::optionalInt64(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return int64(column);
}

std::optional<double> SqliteStatement::optionalReal(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return real(column);
}

} // namespace harbory
