// The ledger file's format: the specified tables (`assets`, `ledger_meta`, whose statement texts
// other programs and older versions rely on and which never change), the side tables added
// beside them, and the numbered steps that bring any earlier ledger up to date.
//
// Versions (the file's user_version):
//   0  every ledger written before versions were numbered: `assets` with its first eight
//      columns or all twenty-one, with or without one index per path column.
//   1  `assets` with all twenty-one columns and `ledger_meta`.
//   2  `file_digests` (one row per archived file: its byte count and content digest, with the
//      digest's algorithm named per row) and the collision test's indexes on the paths folded
//      to lower case (ASCII only, as SQLite's lower() folds), which replace the plain ones.
//   3  `asset_facts` (one row per asset that has any: where its date came from, named as
//      dateSourceName does, and a warning about its original).
//   4  `sidecar_files` (one row per sidecar copy in the archive: its asset, the archived file it
//      describes, its name and version in the library, whether it is the current copy or an
//      earlier version kept, its byte count and content digest).
//
// Stateless; safe on any thread.
#pragma once

#include "core/SqliteMigrations.h"

#include <optional>
#include <string>

namespace harbory {

class SqliteConnection;

class LedgerSchema {
public:
    // The steps from version 0 to the latest; creating a new ledger runs them all.
    static const SqliteMigrations& migrations();
    static int latestVersion() { return migrations().latestVersion(); }

    // A column of `assets` that this version does not know and could not leave out of a write
    // (NOT NULL without a default): the mark of a ledger written by a newer version that did not
    // number its format. None when every write would be accepted or the table cannot be read.
    static std::optional<std::string> unknownRequiredColumn(SqliteConnection& connection);
};

} // namespace harbory
