#include "core/LedgerSchema.h"

#include "core/SQLiteError.h"
#include "core/SqliteConnection.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace harbory {

namespace {

// The specified texts, character for character: other programs compare them.
constexpr const char* createAssets = "CREATE TABLE IF NOT EXISTS assets (\n"
                                     "    id TEXT PRIMARY KEY,\n"
                                     "    filename TEXT NOT NULL DEFAULT '',\n"
                                     "    creation_date REAL,\n"
                                     "    relative_path TEXT NOT NULL DEFAULT '',\n"
                                     "    bytes INTEGER NOT NULL DEFAULT 0,\n"
                                     "    status TEXT NOT NULL,\n"
                                     "    error TEXT,\n"
                                     "    synced_at REAL,\n"
                                     "    width INTEGER NOT NULL DEFAULT 0,\n"
                                     "    height INTEGER NOT NULL DEFAULT 0,\n"
                                     "    kind TEXT NOT NULL DEFAULT 'photo',\n"
                                     "    is_live INTEGER NOT NULL DEFAULT 0,\n"
                                     "    paired_path TEXT,\n"
                                     "    edited_path TEXT,\n"
                                     "    alternate_path TEXT,\n"
                                     "    is_hidden INTEGER NOT NULL DEFAULT 0,\n"
                                     "    is_favorite INTEGER NOT NULL DEFAULT 0,\n"
                                     "    latitude REAL,\n"
                                     "    longitude REAL,\n"
                                     "    albums TEXT,\n"
                                     "    edited_paired_path TEXT\n"
                                     ");";

// The primary key allows one value per key. IF NOT EXISTS lets step 1 run on an unnumbered ledger
// that already has this table and leaves its rows alone.
constexpr const char* createMeta =
    "CREATE TABLE IF NOT EXISTS ledger_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// The same names as in createAssets. A NOT NULL column without a default that is added to the
// table but not here would make unknownRequiredColumn report this program's own ledgers as
// foreign. The array size has to grow with the list.
constexpr std::array<std::string_view, 21> knownColumns = {"id",
                                                           "filename",
                                                           "creation_date",
                                                           "relative_path",
                                                           "bytes",
                                                           "status",
                                                           "error",
                                                           "synced_at",
                                                           "width",
                                                           "height",
                                                           "kind",
                                                           "is_live",
                                                           "paired_path",
                                                           "edited_path",
                                                           "alternate_path",
                                                           "is_hidden",
                                                           "is_favorite",
                                                           "latitude",
                                                           "longitude",
                                                           "albums",
                                                           "edited_paired_path"};

// Sidecars copied beside the assets' files: every copy, the current one under the name editors
// look for and the earlier versions kept under numbered names.
SqliteMigrations::Step sidecarStep() {
    // The table comes before the index that refers to it. The path is the key, so a current copy
    // and two earlier versions of one sidecar are three rows sharing an asset_id; the index, which
    // is not unique, finds them by asset.
    return {4,
            {
                "CREATE TABLE IF NOT EXISTS sidecar_files (\n"
                "    relative_path TEXT PRIMARY KEY,\n"
                "    asset_id TEXT NOT NULL,\n"
                "    describes_path TEXT NOT NULL,\n"
                "    source_name TEXT NOT NULL,\n"
                "    source_version TEXT,\n"
                "    is_current INTEGER NOT NULL,\n"
                "    bytes INTEGER NOT NULL,\n"
                "    algorithm TEXT,\n"
                "    digest TEXT,\n"
                "    recorded_at REAL NOT NULL\n"
                ");",
                "CREATE INDEX IF NOT EXISTS sidecar_files_asset_id ON sidecar_files (asset_id);",
            }};
}

SqliteMigrations makeMigrations() {
    return SqliteMigrations({
        {1,
         {
             createAssets,
             createMeta,
             // Ledgers of the first format stop after synced_at; on any later one each of
             // these is a duplicate column, which counts as done.
             "ALTER TABLE assets ADD COLUMN width INTEGER NOT NULL DEFAULT 0;",
             "ALTER TABLE assets ADD COLUMN height INTEGER NOT NULL DEFAULT 0;",
             "ALTER TABLE assets ADD COLUMN kind TEXT NOT NULL DEFAULT 'photo';",
             "ALTER TABLE assets ADD COLUMN is_live INTEGER NOT NULL DEFAULT 0;",
             "ALTER TABLE assets ADD COLUMN paired_path TEXT;",
             "ALTER TABLE assets ADD COLUMN edited_path TEXT;",
             "ALTER TABLE assets ADD COLUMN alternate_path TEXT;",
             "ALTER TABLE assets ADD COLUMN is_hidden INTEGER NOT NULL DEFAULT 0;",
             "ALTER TABLE assets ADD COLUMN is_favorite INTEGER NOT NULL DEFAULT 0;",
             "ALTER TABLE assets ADD COLUMN latitude REAL;",
             "ALTER TABLE assets ADD COLUMN longitude REAL;",
             "ALTER TABLE assets ADD COLUMN albums TEXT;",
             "ALTER TABLE assets ADD COLUMN edited_paired_path TEXT;",
         }},
        {2,
         {
             "CREATE TABLE IF NOT EXISTS file_digests (\n"
             "    relative_path TEXT PRIMARY KEY,\n"
             "    asset_id TEXT NOT NULL,\n"
             "    bytes INTEGER,\n"
             "    algorithm TEXT,\n"
             "    digest TEXT,\n"
             "    recorded_at REAL NOT NULL\n"
             ");",
             // markDone replaces an asset's rows by its id.
             "CREATE INDEX IF NOT EXISTS file_digests_asset_id ON file_digests (asset_id);",
             // The collision test compares paths ignoring ASCII case, so that two names that
             // differ only in case never both end up in the archive; it looks each planned name
             // up in all five path columns, so each needs an index on its folded text.
             "CREATE INDEX IF NOT EXISTS assets_relative_path_folded ON assets "
             "(lower(relative_path));",
             "CREATE INDEX IF NOT EXISTS assets_paired_path_folded ON assets (lower(paired_path));",
             "CREATE INDEX IF NOT EXISTS assets_edited_path_folded ON assets (lower(edited_path));",
             "CREATE INDEX IF NOT EXISTS assets_alternate_path_folded ON assets "
             "(lower(alternate_path));",
             "CREATE INDEX IF NOT EXISTS assets_edited_paired_path_folded ON assets "
             "(lower(edited_paired_path));",
             // The exact-case indexes of earlier versions serve no query any more and would only
             // slow every write.
             "DROP INDEX IF EXISTS assets_relative_path;",
             "DROP INDEX IF EXISTS assets_paired_path;",
             "DROP INDEX IF EXISTS assets_edited_path;",
             "DROP INDEX IF EXISTS assets_alternate_path;",
             "DROP INDEX IF EXISTS assets_edited_paired_path;",
         }},
        {3,
         {
             "CREATE TABLE IF NOT EXISTS asset_facts (\n"
             "    asset_id TEXT PRIMARY KEY,\n"
             "    date_source TEXT,\n"
             "    warning TEXT,\n"
             "    recorded_at REAL NOT NULL\n"
             ");",
         }},
        sidecarStep(),
        // An unchanged file of an asset that became a new one (another of its files was edited)
        // is found by its digest and linked instead of copied again.
        {5,
         {
             "CREATE INDEX IF NOT EXISTS file_digests_content ON file_digests (digest, bytes);",
         }},
    });
}

} // namespace

const SqliteMigrations& LedgerSchema::migrations() {
    // A function-local static is built on the first call, and C++ makes threads that arrive
    // meanwhile wait for it to finish.
    static const SqliteMigrations steps = makeMigrations();
    return steps;
}

// Answers the first offending column in table order. An extra `rating INTEGER NOT NULL`, for
// example, is returned by name; with `DEFAULT 0` it would be passed over, because inserts that
// omit it still succeed.
std::optional<std::string> LedgerSchema::unknownRequiredColumn(SqliteConnection& connection) {
    try {
        // "notnull" is quoted because NOTNULL is an SQLite keyword. The numeric indexes below
        // follow the order of this SELECT.
        auto columns = connection.prepare("SELECT name, \"notnull\", dflt_value, pk FROM "
                                          "pragma_table_info('assets');");
        while (columns.step()) {
            const std::string name = columns.text(0);
            // dflt_value is NULL when no default is declared, and pk is 0 outside the primary key.
            // In createAssets only `status` meets all three conditions (1, NULL, 0), so it passes
            // just because knownColumns lists it.
            const bool required =
                columns.int64(1) != 0 && columns.isNull(2) && columns.int64(3) == 0;
            if (required &&
                std::find(knownColumns.begin(), knownColumns.end(), name) == knownColumns.end()) {
                return name;
            }
        }
    } catch (const SQLiteError&) {
        // Unreadable here means unreadable for the upgrade too, which reports it.
    }
    return std::nullopt;
}

} // namespace harbory
