// A plain SQLite connection for the storage tests: arranging ledger files and looking at them
// behind the store's back. Test-only; one thread.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace harbory::test {

// A plain connection for arranging files and looking at them behind the store's back.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
        }
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        }
        sqlite3_free(error);
    }

    // Every result row as "a|b|c", NULL written as "NULL", rows joined by line feeds.
    std::string query(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return {};
        }
        std::string text;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            if (!text.empty()) {
                text += '\n';
            }
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                if (column > 0) {
                    text += '|';
                }
                const unsigned char* value = sqlite3_column_text(statement, column);
                text += value ? reinterpret_cast<const char*>(value) : "NULL";
            }
        }
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};

// Every object of the file as "type|name|sql", by name.
inline std::string schemaOf(const std::filesystem::path& file) {
    RawDatabase db(file);
    return db.query("SELECT type, name, sql FROM sqlite_master ORDER BY name;");
}

} // namespace harbory::test
