#include "engine/photos/FolderIndex.h"

#include <algorithm>
#include <memory>
#include <sqlite3.h>
#include <string_view>

namespace harbory {

namespace {

// 2: capture times as the file states them (reading, offset, source) instead of an instant
// computed under the zone of the listing that read the file.
constexpr int schemaVersion = 2;

constexpr const char* createFiles = "CREATE TABLE IF NOT EXISTS files (\n"
                                    "    root TEXT NOT NULL,\n"
                                    "    path TEXT NOT NULL,\n"
                                    "    device INTEGER NOT NULL,\n"
                                    "    inode INTEGER NOT NULL,\n"
                                    "    size INTEGER NOT NULL,\n"
                                    "    modified_ns INTEGER NOT NULL,\n"
                                    "    digest TEXT NOT NULL,\n"
                                    "    capture_wall REAL,\n"
                                    "    capture_offset INTEGER,\n"
                                    "    capture_source TEXT,\n"
                                    "    pixel_width INTEGER NOT NULL,\n"
                                    "    pixel_height INTEGER NOT NULL,\n"
                                    "    latitude REAL,\n"
                                    "    longitude REAL,\n"
                                    "    rating INTEGER,\n"
                                    "    duration REAL,\n"
                                    "    generation INTEGER NOT NULL,\n"
                                    "    PRIMARY KEY (root, path)\n"
                                    ");\n"
                                    "CREATE INDEX IF NOT EXISTS files_by_inode ON files "
                                    "(root, device, inode, size, modified_ns);";

constexpr const char* entryColumns =
    "digest, capture_wall, capture_offset, capture_source, pixel_width, pixel_height, latitude, "
    "longitude, rating, duration";

// Thousands of single-row commits would each wait for the disk; one transaction for a whole
// listing would keep other processes out of the file for as long as it takes.
constexpr int writesPerCommit = 2000;

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (db != nullptr &&
            sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    void text(int index, std::string_view value) {
        sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
    void integer(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    template <typename T> void optional(int index, const std::optional<T>& value) {
        if (!value) {
            sqlite3_bind_null(stmt_, index);
        } else if constexpr (std::is_floating_point_v<T>) {
            sqlite3_bind_double(stmt_, index, *value);
        } else {
            sqlite3_bind_int64(stmt_, index, *value);
        }
    }
    bool step() { return sqlite3_step(stmt_) == SQLITE_ROW; }
    // Makes a kept statement ready for its next use and lets go of its read position.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::optional<double> optionalDouble(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_double(stmt, column);
}

// Reads the entry columns starting at `first`.
IndexedFile entryFrom(sqlite3_stmt* stmt, int first) {
    IndexedFile entry;
    const auto* digest = sqlite3_column_text(stmt, first);
    entry.digest = digest != nullptr ? reinterpret_cast<const char*>(digest) : "";
    if (const auto wallClock = optionalDouble(stmt, first + 1)) {
        const auto* source = sqlite3_column_text(stmt, first + 3);
        CaptureTime time;
        time.wallClock = *wallClock;
        if (sqlite3_column_type(stmt, first + 2) != SQLITE_NULL) {
            time.utcOffset = sqlite3_column_int(stmt, first + 2);
        }
        time.source =
            dateSourceFromName(source != nullptr ? reinterpret_cast<const char*>(source) : "")
                .value_or(DateSource::embedded);
        entry.facts.captureTime = time;
    }
    entry.facts.pixelWidth = sqlite3_column_int64(stmt, first + 4);
    entry.facts.pixelHeight = sqlite3_column_int64(stmt, first + 5);
    entry.facts.latitude = optionalDouble(stmt, first + 6);
    entry.facts.longitude = optionalDouble(stmt, first + 7);
    if (sqlite3_column_type(stmt, first + 8) != SQLITE_NULL) {
        entry.facts.rating = sqlite3_column_int(stmt, first + 8);
    }
    entry.facts.durationSeconds = optionalDouble(stmt, first + 9);
    return entry;
}

void exec(sqlite3* db, const char* sql) {
    if (db != nullptr) {
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
}

} // namespace

// The statements a listing runs once per file, prepared once.
struct FolderIndex::Statements {
    explicit Statements(sqlite3* db)
        : byPath(db, std::string("SELECT rowid, size, modified_ns, device, inode, ") +
                         entryColumns + " FROM files WHERE root = ? AND path = ?;"),
          touch(db, "UPDATE files SET generation = ?, device = ?, inode = ? WHERE rowid = ?;"),
          byInode(db, std::string("SELECT ") + entryColumns +
                          " FROM files WHERE root = ? AND device = ? AND inode = ? AND "
                          "size = ? AND modified_ns = ? LIMIT 1;"),
          insert(db, std::string("INSERT OR REPLACE INTO files (root, path, device, inode, "
                                 "size, modified_ns, generation, ") +
                         entryColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);") {}

    Statement byPath;
    Statement touch;
    Statement byInode;
    Statement insert;
};

FolderIndex::FolderIndex(const std::filesystem::path& file, std::string root)
    : root_(std::move(root)) {
    open(file);
    if (db_ == nullptr) {
        // Unusable file: an index in memory still answers this listing's own questions.
        open(":memory:");
    }
    if (db_ != nullptr) {
        Statement latest(db_, "SELECT COALESCE(MAX(generation), 0) FROM files WHERE root = ?;");
        if (latest) {
            latest.text(1, root_);
            if (latest.step()) {
                generation_ = sqlite3_column_int64(latest.get(), 0) + 1;
            }
        }
        exec(db_, "BEGIN;");
    }
    statements_ = std::make_unique<Statements>(db_);
}

FolderIndex::~FolderIndex() {
    exec(db_, "COMMIT;");
    statements_.reset(); // finalized before the close, or the close would fail
    sqlite3_close(db_);
}

void FolderIndex::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    exec(db, "PRAGMA journal_mode=WAL;");
    exec(db, "PRAGMA synchronous=NORMAL;");
    int version = 0;
    {
        Statement read(db, "PRAGMA user_version;");
        if (!read || !read.step()) {
            sqlite3_close(db);
            return;
        }
        version = sqlite3_column_int(read.get(), 0);
    }
    if (version != schemaVersion) {
        // A cache of another layout: start over rather than misread it.
        exec(db, "DROP TABLE IF EXISTS files;");
        exec(db, ("PRAGMA user_version=" + std::to_string(schemaVersion) + ";").c_str());
    }
    if (sqlite3_exec(db, createFiles, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    db_ = db;
}

std::optional<IndexedFile> FolderIndex::find(const std::string& relativePath,
                                             const FileStamp& stamp) {
    Statement& byPath = statements_->byPath;
    if (!byPath) {
        return std::nullopt;
    }
    byPath.reset();
    byPath.text(1, root_);
    byPath.text(2, relativePath);
    if (byPath.step() && sqlite3_column_int64(byPath.get(), 1) == stamp.size &&
        sqlite3_column_int64(byPath.get(), 2) == stamp.modifiedNs) {
        const std::int64_t row = sqlite3_column_int64(byPath.get(), 0);
        // Written only when the file now lives elsewhere on disk: a listing of an unchanged
        // library then writes nothing, where rewriting every row would cost more than reading.
        const bool moved =
            sqlite3_column_int64(byPath.get(), 3) != static_cast<std::int64_t>(stamp.device) ||
            sqlite3_column_int64(byPath.get(), 4) != static_cast<std::int64_t>(stamp.inode);
        IndexedFile entry = entryFrom(byPath.get(), 5);
        byPath.reset();
        seen_.push_back(row);
        Statement& touch = statements_->touch;
        if (moved && touch) {
            touch.reset();
            touch.integer(1, generation_);
            touch.integer(2, static_cast<std::int64_t>(stamp.device));
            touch.integer(3, static_cast<std::int64_t>(stamp.inode));
            touch.integer(4, row);
            touch.step();
            touch.reset();
            countWrite();
        }
        return entry;
    }
    byPath.reset();

    Statement& byInode = statements_->byInode;
    if (!byInode) {
        return std::nullopt;
    }
    byInode.reset();
    byInode.text(1, root_);
    byInode.integer(2, static_cast<std::int64_t>(stamp.device));
    byInode.integer(3, static_cast<std::int64_t>(stamp.inode));
    byInode.integer(4, stamp.size);
    byInode.integer(5, stamp.modifiedNs);
    if (!byInode.step()) {
        byInode.reset();
        return std::nullopt;
    }
    IndexedFile moved = entryFrom(byInode.get(), 0);
    byInode.reset();
    write(relativePath, stamp, moved);
    return moved;
}

void FolderIndex::remember(const std::string& relativePath, const FileStamp& stamp,
                           const IndexedFile& entry) {
    write(relativePath, stamp, entry);
}

void FolderIndex::write(const std::string& relativePath, const FileStamp& stamp,
                        const IndexedFile& entry) {
    Statement& insert = statements_->insert;
    if (!insert) {
        return;
    }
    insert.reset();
    insert.text(1, root_);
    insert.text(2, relativePath);
    insert.integer(3, static_cast<std::int64_t>(stamp.device));
    insert.integer(4, static_cast<std::int64_t>(stamp.inode));
    insert.integer(5, stamp.size);
    insert.integer(6, stamp.modifiedNs);
    insert.integer(7, generation_);
    insert.text(8, entry.digest);
    const auto& capture = entry.facts.captureTime;
    insert.optional(9, capture ? std::optional(capture->wallClock) : std::nullopt);
    insert.optional(10, capture ? capture->utcOffset : std::nullopt);
    if (capture) {
        insert.text(11, dateSourceName(capture->source));
    }
    insert.integer(12, entry.facts.pixelWidth);
    insert.integer(13, entry.facts.pixelHeight);
    insert.optional(14, entry.facts.latitude);
    insert.optional(15, entry.facts.longitude);
    insert.optional(16, entry.facts.rating);
    insert.optional(17, entry.facts.durationSeconds);
    if (sqlite3_step(insert.get()) == SQLITE_DONE) {
        seen_.push_back(sqlite3_last_insert_rowid(db_));
    }
    insert.reset();
    countWrite();
}

void FolderIndex::countWrite() {
    if (++pendingWrites_ >= writesPerCommit) {
        pendingWrites_ = 0;
        exec(db_, "COMMIT;");
        exec(db_, "BEGIN;");
    }
}

void FolderIndex::finish() {
    std::sort(seen_.begin(), seen_.end());
    std::vector<std::int64_t> unseen;
    {
        Statement rows(db_, "SELECT rowid FROM files WHERE root = ?;");
        if (rows) {
            rows.text(1, root_);
        }
        while (rows && rows.step()) {
            const std::int64_t row = sqlite3_column_int64(rows.get(), 0);
            if (!std::binary_search(seen_.begin(), seen_.end(), row)) {
                unseen.push_back(row);
            }
        }
    }
    Statement drop(db_, "DELETE FROM files WHERE rowid = ?;");
    if (drop) {
        for (const std::int64_t row : unseen) {
            drop.reset();
            drop.integer(1, row);
            drop.step();
        }
    }
    exec(db_, "COMMIT;");
    exec(db_, "BEGIN;");
}

} // namespace harbory
