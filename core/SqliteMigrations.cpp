#include "core/SqliteMigrations.h"

#include "core/SQLiteError.h"
#include "core/SqliteConnection.h"
#include "core/SqliteTransaction.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace harbory {

SqliteMigrations::SqliteMigrations(std::vector<Step> steps) : steps_(std::move(steps)) {
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (steps_[i].version != static_cast<int>(i) + 1) {
            throw std::logic_error("schema steps must be numbered 1, 2, 3, … without gaps");
        }
    }
}

int SqliteMigrations::latestVersion() const {
    return static_cast<int>(steps_.size());
}

bool SqliteMigrations::isAlreadyThere(const SQLiteError& error) {
    // SQLite gives these failures no code of their own (all are SQLITE_ERROR); its texts are
    // stable: "duplicate column name: x", "table x already exists", "index x already exists".
    const std::string& text = error.detail();
    return text.rfind("duplicate column name", 0) == 0 ||
           text.find("already exists") != std::string::npos;
}

SqliteMigrations::Outcome SqliteMigrations::apply(SqliteConnection& connection) const {
    Outcome outcome;
    outcome.found = connection.userVersion();
    outcome.now = outcome.found;
    if (outcome.found >= latestVersion()) {
        outcome.newer = outcome.found > latestVersion();
        return outcome;
    }

    SqliteTransaction transaction(connection, SqliteTransaction::Kind::immediate);
    // Another connection may have upgraded the file while this one waited for the lock.
    const int start = connection.userVersion();
    if (start >= latestVersion()) {
        outcome.found = start;
        outcome.now = start;
        outcome.newer = start > latestVersion();
        return outcome;
    }
    for (const Step& step : steps_) {
        if (step.version <= start) {
            continue;
        }
        for (const char* statement : step.statements) {
            try {
                connection.exec(statement);
            } catch (const SQLiteError& error) {
                if (!isAlreadyThere(error)) {
                    throw SQLiteError("upgrade to version " + std::to_string(step.version) +
                                          " failed",
                                      error.detail(), error.code());
                }
            }
        }
    }
    // PRAGMA user_version takes no parameter; the number is ours, not input.
    connection.exec(("PRAGMA user_version=" + std::to_string(latestVersion()) + ";").c_str());
    transaction.commit();
    outcome.found = start;
    outcome.now = latestVersion();
    return outcome;
}

} // namespace harbory
