#include "core/SqliteTransaction.h"

#include "core/SqliteConnection.h"

namespace harbory {

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, Kind kind)
    : connection_(connection) {
    connection_.exec(kind == Kind::immediate ? "BEGIN IMMEDIATE;" : "BEGIN;");
}

SqliteTransaction::~SqliteTransaction() {
    if (open_) {
        rollback();
    }
}

void SqliteTransaction::commit() {
    open_ = false;
    try {
        connection_.exec("COMMIT;");
    } catch (...) {
        // A failed COMMIT may leave the transaction open, and every later write of this
        // connection would silently join it.
        rollback();
        throw;
    }
}

void SqliteTransaction::rollback() noexcept {
    open_ = false;
    if (connection_.inTransaction()) {
        connection_.tryExec("ROLLBACK;");
    }
}

} // namespace harbory
