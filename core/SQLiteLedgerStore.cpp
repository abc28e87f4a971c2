#include "core/SQLiteLedgerStore.h"

#include "core/AtomicFile.h"
#include "core/LedgerError.h"
#include "core/LedgerReport.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace harbory {

namespace {

// Statement texts are part of the file format (older and newer builds share ledgers): change
// them only together with the migrations below.
constexpr const char* createAssetsSQL = "CREATE TABLE IF NOT EXISTS assets (\n"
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

constexpr const char* createMetaSQL =
    "CREATE TABLE IF NOT EXISTS ledger_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// Ledgers written by earlier versions stop after synced_at. On an up-to-date file every one of
// these fails with a duplicate-column error, which is expected and ignored.
constexpr const char* migrationSQL[] = {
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
};

constexpr const char* isDoneSQL = "SELECT 1 FROM assets WHERE id=? AND status='done' LIMIT 1;";
constexpr const char* doneByteSizeSQL =
    "SELECT bytes FROM assets WHERE id=? AND status='done' LIMIT 1;";
// The collision test looks a path up in all five path columns for every planned name; without an
// index per column each look-up reads the whole table, which grows with the archive. Indexes add
// no column, so the column set (the ledger's version) stays the same.
constexpr const char* pathIndexSQL[] = {
    "CREATE INDEX IF NOT EXISTS assets_relative_path ON assets (relative_path);",
    "CREATE INDEX IF NOT EXISTS assets_paired_path ON assets (paired_path);",
    "CREATE INDEX IF NOT EXISTS assets_edited_path ON assets (edited_path);",
    "CREATE INDEX IF NOT EXISTS assets_alternate_path ON assets (alternate_path);",
    "CREATE INDEX IF NOT EXISTS assets_edited_paired_path ON assets (edited_paired_path);",
};

constexpr const char* isPathTakenSQL =
    "SELECT 1 FROM assets\n"
    "WHERE status='done' AND id<>?\n"
    "  AND (relative_path=? OR paired_path=? OR edited_path=? OR alternate_path=? OR "
    "edited_paired_path=?)\n"
    "LIMIT 1;";

#define HARBORY_UPSERT_HEAD                                                                        \
    "INSERT INTO assets (id, filename, creation_date, relative_path, bytes, status, error, "       \
    "synced_at,\n"                                                                                 \
    "                    width, height, kind, is_live, paired_path, edited_path,\n"                \
    "                    alternate_path, is_hidden, is_favorite, latitude, longitude, albums,\n"   \
    "                    edited_paired_path)\n"                                                    \
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)\n"                                         \
    "ON CONFLICT(id) DO UPDATE SET\n"

// A done write replaces the whole row.
constexpr const char* markDoneSQL =
    HARBORY_UPSERT_HEAD "    filename=excluded.filename,\n"
                        "    creation_date=excluded.creation_date,\n"
                        "    relative_path=excluded.relative_path,\n"
                        "    bytes=excluded.bytes,\n"
                        "    status=excluded.status,\n"
                        "    error=excluded.error,\n"
                        "    synced_at=excluded.synced_at,\n"
                        "    width=excluded.width,\n"
                        "    height=excluded.height,\n"
                        "    kind=excluded.kind,\n"
                        "    is_live=excluded.is_live,\n"
                        "    paired_path=excluded.paired_path,\n"
                        "    edited_path=excluded.edited_path,\n"
                        "    alternate_path=excluded.alternate_path,\n"
                        "    is_hidden=excluded.is_hidden,\n"
                        "    is_favorite=excluded.is_favorite,\n"
                        "    latitude=excluded.latitude,\n"
                        "    longitude=excluded.longitude,\n"
                        "    albums=excluded.albums,\n"
                        "    edited_paired_path=excluded.edited_paired_path;";

// A failure keeps what an earlier run learnt about the asset (paths, size, facts).
constexpr const char* markFailedSQL = HARBORY_UPSERT_HEAD "    status=excluded.status,\n"
                                                          "    error=excluded.error,\n"
                                                          "    synced_at=excluded.synced_at;";

#undef HARBORY_UPSERT_HEAD

constexpr const char* countsSQL = "SELECT status, COUNT(*) FROM assets GROUP BY status;";
constexpr const char* doneBytesSQL =
    "SELECT COALESCE(SUM(bytes), 0) FROM assets WHERE status='done';";
constexpr const char* doneIDsSQL = "SELECT id FROM assets WHERE status='done';";
constexpr const char* setMetaSQL = "INSERT INTO ledger_meta(key, value) VALUES(?,?) ON "
                                   "CONFLICT(key) DO UPDATE SET value=excluded.value;";
constexpr const char* metaIntSQL = "SELECT value FROM ledger_meta WHERE key=? LIMIT 1;";

#define HARBORY_ROW_COLUMNS                                                                        \
    "SELECT id, filename, creation_date, relative_path, bytes, status, error, synced_at, width, "  \
    "height, kind, is_live, paired_path, edited_path, alternate_path, is_hidden, is_favorite, "    \
    "latitude, longitude, albums, edited_paired_path FROM assets"

constexpr const char* allRowsSQL = HARBORY_ROW_COLUMNS " ORDER BY creation_date;";
constexpr const char* rowsWithStatusSQL =
    HARBORY_ROW_COLUMNS " WHERE status=? ORDER BY creation_date;";

#undef HARBORY_ROW_COLUMNS

constexpr const char* donePathsSQL = "SELECT id, relative_path, paired_path, edited_path, "
                                     "alternate_path, edited_paired_path, bytes FROM assets "
                                     "WHERE status='done';";

struct Finalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

std::string errorMessage(sqlite3* db) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    return message != nullptr ? message : "unknown";
}

// For queries: a null statement on failure (a closed store included), which they turn into
// their neutral answer.
Statement tryPrepare(sqlite3* db, const char* sql) {
    if (db == nullptr) {
        return nullptr;
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

// For writes and the report, which must fail loudly.
Statement prepare(sqlite3* db, const char* sql) {
    if (db == nullptr) {
        throw LedgerError::notOpen();
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw SQLiteError("prepare failed: " + errorMessage(db));
    }
    return Statement(raw);
}

// Returns a kept statement to its initial state when a call ends, however it ends; resetting
// also ends the statement's read transaction, so it never holds back checkpoints.
class KeptUse {
public:
    explicit KeptUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~KeptUse() {
        if (statement_ != nullptr) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
    }
    KeptUse(const KeptUse&) = delete;
    KeptUse& operator=(const KeptUse&) = delete;

private:
    sqlite3_stmt* statement_;
};

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = "exec failed: " + std::string(error != nullptr ? error : "unknown");
        sqlite3_free(error);
        throw SQLiteError(message);
    }
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

void bindOptionalText(sqlite3_stmt* statement, int index, const std::optional<std::string>& text) {
    if (text) {
        bindText(statement, index, *text);
    } else {
        sqlite3_bind_null(statement, index);
    }
}

void bindOptionalDouble(sqlite3_stmt* statement, int index, std::optional<double> value) {
    if (value) {
        sqlite3_bind_double(statement, index, *value);
    } else {
        sqlite3_bind_null(statement, index);
    }
}

std::optional<std::string> optionalText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text));
}

std::string text(sqlite3_stmt* statement, int column) {
    return optionalText(statement, column).value_or(std::string());
}

std::optional<double> optionalDouble(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_double(statement, column);
}

LedgerRow readRow(sqlite3_stmt* s) {
    LedgerRow row;
    row.id = text(s, 0);
    row.filename = text(s, 1);
    row.creationDate = optionalDouble(s, 2);
    row.relativePath = text(s, 3);
    row.bytes = sqlite3_column_int64(s, 4);
    row.status = text(s, 5);
    row.error = optionalText(s, 6);
    row.syncedAt = optionalDouble(s, 7);
    row.width = sqlite3_column_int64(s, 8);
    row.height = sqlite3_column_int64(s, 9);
    row.kind = optionalText(s, 10).value_or("photo");
    row.isLive = sqlite3_column_int64(s, 11) != 0;
    row.pairedRelativePath = optionalText(s, 12);
    row.editedRelativePath = optionalText(s, 13);
    row.alternateRelativePath = optionalText(s, 14);
    row.isHidden = sqlite3_column_int64(s, 15) != 0;
    row.isFavorite = sqlite3_column_int64(s, 16) != 0;
    row.latitude = optionalDouble(s, 17);
    row.longitude = optionalDouble(s, 18);
    row.albums = SQLiteLedgerStore::decodeAlbums(optionalText(s, 19));
    row.editedPairedRelativePath = optionalText(s, 20);
    return row;
}

} // namespace

void SQLiteLedgerStore::ConnectionCloser::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}

void SQLiteLedgerStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

SQLiteLedgerStore::SQLiteLedgerStore(const std::filesystem::path& path, bool readOnly) {
    // SQLite is built to accept "file:" URIs as file names; an absolute path can never be read
    // as one, so a folder that happens to be named like a URI still means that folder.
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    const std::string location = absolute.empty() ? path.string() : absolute.string();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(location.c_str(), &raw, flags, nullptr);
    db_.reset(raw);
    if (result != SQLITE_OK) {
        std::string message = errorMessage(raw);
        db_.reset();
        throw LedgerError::message("open failed: " + message);
    }

    if (readOnly) {
        sqlite3_exec(db_.get(), "PRAGMA busy_timeout=5000;", nullptr, nullptr, nullptr);
        return;
    }
    // A failure here leaves the members to close the connection as the exception unwinds.
    exec(db_.get(), "PRAGMA journal_mode=WAL;");
    exec(db_.get(), "PRAGMA synchronous=NORMAL;");
    exec(db_.get(), "PRAGMA busy_timeout=5000;");
    exec(db_.get(), createAssetsSQL);
    exec(db_.get(), createMetaSQL);
    for (const char* migration : migrationSQL) {
        sqlite3_exec(db_.get(), migration, nullptr, nullptr, nullptr);
    }
    // Only speed depends on these: a ledger that cannot take them still works.
    for (const char* index : pathIndexSQL) {
        sqlite3_exec(db_.get(), index, nullptr, nullptr, nullptr);
    }
}

std::unique_ptr<SQLiteLedgerStore> SQLiteLedgerStore::openIn(const std::filesystem::path& at,
                                                             bool readOnly) {
    return std::make_unique<SQLiteLedgerStore>(at / fileName, readOnly);
}

SQLiteLedgerStore::~SQLiteLedgerStore() {
    close();
}

sqlite3_stmt* SQLiteLedgerStore::keptStatement(const char* sql, bool strict) {
    if (auto found = kept_.find(sql); found != kept_.end()) {
        return found->second.get();
    }
    Statement prepared = strict ? prepare(db_.get(), sql) : tryPrepare(db_.get(), sql);
    if (!prepared) {
        return nullptr;
    }
    sqlite3_stmt* statement = prepared.get();
    kept_.emplace(sql, prepared.release());
    return statement;
}

bool SQLiteLedgerStore::isDone(const std::string& id) {
    sqlite3_stmt* statement = keptStatement(isDoneSQL, false);
    if (statement == nullptr) {
        return false;
    }
    KeptUse use(statement);
    bindText(statement, 1, id);
    return sqlite3_step(statement) == SQLITE_ROW;
}

std::optional<std::int64_t> SQLiteLedgerStore::doneByteSize(const std::string& id) {
    sqlite3_stmt* statement = keptStatement(doneByteSizeSQL, false);
    if (statement == nullptr) {
        return std::nullopt;
    }
    KeptUse use(statement);
    bindText(statement, 1, id);
    if (sqlite3_step(statement) != SQLITE_ROW) {
        return std::nullopt;
    }
    return sqlite3_column_int64(statement, 0);
}

bool SQLiteLedgerStore::isPathTaken(const std::string& relativePath, const std::string& excluding) {
    if (relativePath.empty()) {
        return false;
    }
    sqlite3_stmt* statement = keptStatement(isPathTakenSQL, false);
    if (statement == nullptr) {
        return false;
    }
    KeptUse use(statement);
    bindText(statement, 1, excluding);
    for (int index = 2; index <= 6; ++index) {
        bindText(statement, index, relativePath);
    }
    return sqlite3_step(statement) == SQLITE_ROW;
}

void SQLiteLedgerStore::writeAsset(const char* sql, const ExportedAsset& asset,
                                   const std::string& status,
                                   const std::optional<std::string>& error, double syncedAt) {
    sqlite3_stmt* s = keptStatement(sql, true);
    KeptUse use(s);
    bindText(s, 1, asset.id);
    bindText(s, 2, asset.filename);
    bindOptionalDouble(s, 3, asset.creationDate);
    bindText(s, 4, asset.relativePath);
    sqlite3_bind_int64(s, 5, asset.bytes);
    bindText(s, 6, status);
    bindOptionalText(s, 7, error);
    sqlite3_bind_double(s, 8, syncedAt);
    sqlite3_bind_int64(s, 9, asset.width);
    sqlite3_bind_int64(s, 10, asset.height);
    bindText(s, 11, asset.kind);
    sqlite3_bind_int(s, 12, asset.isLive ? 1 : 0);
    bindOptionalText(s, 13, asset.pairedRelativePath);
    bindOptionalText(s, 14, asset.editedRelativePath);
    bindOptionalText(s, 15, asset.alternateRelativePath);
    sqlite3_bind_int(s, 16, asset.isHidden ? 1 : 0);
    sqlite3_bind_int(s, 17, asset.isFavorite ? 1 : 0);
    bindOptionalDouble(s, 18, asset.latitude);
    bindOptionalDouble(s, 19, asset.longitude);
    bindOptionalText(s, 20, encodeAlbums(asset.albums));
    bindOptionalText(s, 21, asset.editedPairedRelativePath);
    if (sqlite3_step(s) != SQLITE_DONE) {
        throw LedgerError::message("write failed: " + errorMessage(db_.get()));
    }
}

void SQLiteLedgerStore::markDone(const ExportedAsset& asset, double syncedAt) {
    writeAsset(markDoneSQL, asset, "done", std::nullopt, syncedAt);
}

void SQLiteLedgerStore::markFailed(const std::string& id, const std::string& filename,
                                   std::optional<double> creationDate, std::int64_t bytes,
                                   const std::string& error, double syncedAt, std::int64_t width,
                                   std::int64_t height, const std::string& kind, bool isLive) {
    // A failed row has no paths, flags, location or albums of its own.
    ExportedAsset failed;
    failed.id = id;
    failed.filename = filename;
    failed.creationDate = creationDate;
    failed.bytes = bytes;
    failed.width = width;
    failed.height = height;
    failed.kind = kind;
    failed.isLive = isLive;
    writeAsset(markFailedSQL, failed, "failed", error, syncedAt);
}

LedgerCounts SQLiteLedgerStore::counts() {
    LedgerCounts result;
    Statement statement = tryPrepare(db_.get(), countsSQL);
    if (!statement) {
        return result;
    }
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const std::string status = text(statement.get(), 0);
        const std::int64_t count = sqlite3_column_int64(statement.get(), 1);
        if (status == "done") {
            result.done = count;
        } else if (status == "failed") {
            result.failed = count;
        }
    }
    return result;
}

std::int64_t SQLiteLedgerStore::doneBytes() {
    Statement statement = tryPrepare(db_.get(), doneBytesSQL);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) {
        return 0;
    }
    return sqlite3_column_int64(statement.get(), 0);
}

std::unordered_set<std::string> SQLiteLedgerStore::doneIDs() {
    std::unordered_set<std::string> ids;
    Statement statement = tryPrepare(db_.get(), doneIDsSQL);
    if (!statement) {
        return ids;
    }
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        if (auto id = optionalText(statement.get(), 0)) {
            ids.insert(std::move(*id));
        }
    }
    return ids;
}

void SQLiteLedgerStore::setMeta(const std::string& key, std::int64_t value) {
    Statement statement = tryPrepare(db_.get(), setMetaSQL);
    if (!statement) {
        return;
    }
    bindText(statement.get(), 1, key);
    sqlite3_bind_int64(statement.get(), 2, value);
    sqlite3_step(statement.get());
}

std::optional<std::int64_t> SQLiteLedgerStore::metaInt(const std::string& key) {
    Statement statement = tryPrepare(db_.get(), metaIntSQL);
    if (!statement) {
        return std::nullopt;
    }
    bindText(statement.get(), 1, key);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    return sqlite3_column_int64(statement.get(), 0);
}

std::vector<LedgerRow> SQLiteLedgerStore::rows(const std::optional<std::string>& status) {
    return readRows(status, false);
}

std::vector<LedgerRow> SQLiteLedgerStore::readRows(const std::optional<std::string>& status,
                                                   bool strict) {
    std::vector<LedgerRow> result;
    const char* sql = status ? rowsWithStatusSQL : allRowsSQL;
    Statement statement = strict ? prepare(db_.get(), sql) : tryPrepare(db_.get(), sql);
    if (!statement) {
        return result;
    }
    if (status) {
        bindText(statement.get(), 1, *status);
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        result.push_back(readRow(statement.get()));
    }
    if (strict && step != SQLITE_DONE) {
        throw SQLiteError("read failed: " + errorMessage(db_.get()));
    }
    return result;
}

void SQLiteLedgerStore::exportCSV(const std::filesystem::path& to) {
    AtomicFile::write(to, LedgerReport::csv(readRows(std::nullopt, true)));
}

std::vector<DonePathsEntry> SQLiteLedgerStore::donePaths() {
    std::vector<DonePathsEntry> result;
    Statement statement = tryPrepare(db_.get(), donePathsSQL);
    if (!statement) {
        return result;
    }
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        DonePathsEntry entry;
        entry.id = text(statement.get(), 0);
        for (int column = 1; column <= 5; ++column) {
            if (auto path = optionalText(statement.get(), column)) {
                entry.paths.push_back(std::move(*path));
            }
        }
        entry.bytes = sqlite3_column_int64(statement.get(), 6);
        result.push_back(std::move(entry));
    }
    return result;
}

void SQLiteLedgerStore::checkpoint() {
    if (db_) {
        sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

void SQLiteLedgerStore::close() {
    kept_.clear();
    db_.reset();
}

std::optional<std::string> SQLiteLedgerStore::encodeAlbums(const std::vector<std::string>& albums) {
    if (albums.empty()) {
        return std::nullopt;
    }
    std::string compact;
    try {
        compact =
            nlohmann::json(albums).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    // Older ledgers were written by an encoder that escapes every "/"; keep the stored text
    // identical. A "/" can only occur inside a string here, where "\/" is a valid escape.
    std::string stored;
    stored.reserve(compact.size());
    for (char c : compact) {
        if (c == '/') {
            stored += '\\';
        }
        stored += c;
    }
    return stored;
}

std::vector<std::string> SQLiteLedgerStore::decodeAlbums(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    const nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_array()) {
        return {};
    }
    std::vector<std::string> albums;
    albums.reserve(parsed.size());
    for (const auto& element : parsed) {
        if (!element.is_string()) {
            return {};
        }
        albums.push_back(element.get<std::string>());
    }
    return albums;
}

std::string SQLiteLedgerStore::csvEscape(std::string_view field) {
    return LedgerReport::csvEscape(field);
}

// Placeholder until the digest table exists: the done paths without content facts.
std::vector<ArchivedFile> SQLiteLedgerStore::archivedFiles() {
    std::vector<ArchivedFile> files;
    for (const auto& entry : donePaths()) {
        for (const auto& path : entry.paths) {
            files.push_back({path, entry.id, std::nullopt, std::nullopt});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.relativePath < b.relativePath; });
    return files;
}

void SQLiteLedgerStore::recordDigests(const std::vector<ArchivedFile>&) {}

} // namespace harbory
