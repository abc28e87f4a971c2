#include "engine/photos/FolderIndex.h"

#include "core/SQLiteError.h"
#include "core/SqliteMigrations.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

namespace harbory {

namespace {

constexpr const char* dropFiles = "DROP TABLE IF EXISTS files;";

constexpr const char* createFiles = "CREATE TABLE files (\n"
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
                                    ");";
constexpr const char* createInodeIndex =
    "CREATE INDEX files_by_inode ON files (root, device, inode, size, modified_ns);";

// The index is a cache of what the files say, so a new layout never converts old rows: its step
// drops the table and the next listing reads every file again. Version 1 held capture instants
// computed under the zone of the listing that read the file; nothing reads that layout any more,
// so its step is empty and version 2 starts over (capture times as the file states them:
// reading, offset, source). Version 3 adds the inode change time; rows from before have none
// and take the file's on their first match (see find), since their size and modification time
// were all an earlier listing compared.
const SqliteMigrations& migrations() {
    static const SqliteMigrations steps({
        {1, {}},
        {2, {dropFiles, createFiles, createInodeIndex}},
        {3, {"ALTER TABLE files ADD COLUMN changed_ns INTEGER;"}},
        // XMP sidecars were read for their date alone; their rating counts now, so they are
        // read once more. Media files keep their rows.
        {4, {"DELETE FROM files WHERE lower(path) LIKE '%.xmp';"}},
        // The ledger's digest of the same bytes, so an unchanged file of an asset whose other
        // file was edited is found in the archive instead of copied again. Rows from before
        // have none: those files are copied as before, and take one when next read.
        {5, {"ALTER TABLE files ADD COLUMN content_hash TEXT;"}},
        // Images listed from their header alone (never read whole by the listing, so nothing
        // proved them complete). Every row from before was read whole.
        {6, {"ALTER TABLE files ADD COLUMN header_only INTEGER NOT NULL DEFAULT 0;"}},
    });
    return steps;
}

// Both lookups end with the entry columns in the order entryFrom reads them.
constexpr const char* selectByPath =
    "SELECT rowid, size, modified_ns, device, inode, changed_ns, digest, capture_wall, "
    "capture_offset, capture_source, pixel_width, pixel_height, latitude, longitude, rating, "
    "duration, content_hash, header_only FROM files WHERE root = :root AND path = :path;";
// The files directly in one folder: paths between "folder/" and "folder0" ("0" follows "/"),
// without a further "/" after the folder's own bytes (:start, counted from 1). The test on the
// path is made on the index's entries, so the rows of deeper folders are never read.
constexpr const char* selectFolder =
    "SELECT rowid, size, modified_ns, device, inode, changed_ns, digest, capture_wall, "
    "capture_offset, capture_source, pixel_width, pixel_height, latitude, longitude, rating, "
    "duration, content_hash, header_only, CAST(substr(CAST(path AS BLOB), :start) AS TEXT) "
    "FROM files "
    "WHERE root = :root AND path > :low AND path < :high "
    "AND instr(substr(CAST(path AS BLOB), :start), X'2F') = 0;";
constexpr const char* touchRow =
    "UPDATE files SET generation = :generation, device = :device, inode = :inode, "
    "changed_ns = :changed_ns WHERE rowid = :row;";
// With the change time: moving or renaming a folder leaves its files' change times alone, so
// such files are taken over without reading them. Renaming a file moves its change time just as
// rewriting it in place does, and nothing tells the two apart without reading it: a renamed file
// is read again (its bytes decide whether it is the same asset). A row without a change time
// (written before they were kept) is taken on size and modification time, as it was then. Never
// the row of the same path: that one did not match, and the file may have been rewritten there.
constexpr const char* selectByInode =
    "SELECT digest, capture_wall, capture_offset, capture_source, pixel_width, pixel_height, "
    "latitude, longitude, rating, duration, content_hash, header_only FROM files "
    "WHERE root = :root "
    "AND device = :device AND inode = :inode AND size = :size AND modified_ns = :modified_ns "
    "AND (changed_ns IS NULL OR changed_ns = :changed_ns) AND path <> :path LIMIT 1;";
constexpr const char* insertEntry =
    "INSERT OR REPLACE INTO files (root, path, device, inode, size, modified_ns, changed_ns, "
    "generation, digest, capture_wall, capture_offset, capture_source, pixel_width, pixel_height, "
    "latitude, longitude, rating, duration, content_hash, header_only) VALUES (:root, :path, "
    ":device, :inode, "
    ":size, :modified_ns, :changed_ns, :generation, :digest, :capture_wall, :capture_offset, "
    ":capture_source, :pixel_width, :pixel_height, :latitude, :longitude, :rating, :duration, "
    ":content_hash, :header_only) RETURNING rowid;";
constexpr const char* learnDigests =
    "UPDATE files SET digest = :digest, content_hash = :content_hash WHERE root = :root "
    "AND path = :path AND size = :size AND modified_ns = :modified_ns "
    "AND changed_ns = :changed_ns;";
constexpr const char* selectRows = "SELECT rowid FROM files WHERE root = :root;";
constexpr const char* countRows = "SELECT COUNT(*) FROM files WHERE root = :root;";
constexpr const char* deleteRow = "DELETE FROM files WHERE rowid = :row;";

// Thousands of single-row commits would each wait for the disk; one transaction for a whole
// listing would keep other processes out of the file for as long as it takes.
constexpr int writesPerCommit = 2000;

// Reads the entry columns starting at `first`.
IndexedFile entryFrom(const SqliteStatement& row, int first) {
    IndexedFile entry;
    entry.digest = row.text(first);
    if (const auto wallClock = row.optionalReal(first + 1)) {
        CaptureTime time;
        time.wallClock = *wallClock;
        if (const auto offset = row.optionalInt64(first + 2)) {
            time.utcOffset = static_cast<int>(*offset);
        }
        time.source = dateSourceFromName(row.text(first + 3)).value_or(DateSource::embedded);
        entry.facts.captureTime = time;
    }
    entry.facts.pixelWidth = row.int64(first + 4);
    entry.facts.pixelHeight = row.int64(first + 5);
    entry.facts.latitude = row.optionalReal(first + 6);
    entry.facts.longitude = row.optionalReal(first + 7);
    if (const auto rating = row.optionalInt64(first + 8)) {
        entry.facts.rating = static_cast<int>(*rating);
    }
    entry.facts.durationSeconds = row.optionalReal(first + 9);
    entry.contentHash = row.optionalText(first + 10).value_or("");
    entry.headerOnly = row.int64(first + 11) != 0;
    return entry;
}

// Reads a row selected as by selectByPath or selectFolder.
template <typename Row> Row pathRowFrom(const SqliteStatement& statement) {
    Row found;
    found.row = statement.int64(0);
    found.size = statement.int64(1);
    found.modifiedNs = statement.int64(2);
    found.device = statement.int64(3);
    found.inode = statement.int64(4);
    found.changedNs = statement.optionalInt64(5);
    found.entry = entryFrom(statement, 6);
    return found;
}

// The index file brought to the current layout. Throws SQLiteError when it cannot be used.
SqliteConnection openFile(const std::filesystem::path& file) {
    // A listing reads some thirty columns of every row on its one thread.
    SqliteConnection db(file, SqliteConnection::Mode::create, SqliteConnection::Locking::oneThread);
    db.setBusyTimeout(5000);
    // Speed only: without them the index is slower, not wrong.
    db.tryExec("PRAGMA journal_mode=WAL;");
    db.tryExec("PRAGMA synchronous=NORMAL;");
    if (migrations().apply(db).newer) {
        // A newer program's layout cannot be read here, and keeping it would make every listing
        // of this program read every file again; that program rebuilds its index the same way.
        SqliteTransaction transaction(db);
        db.exec(dropFiles);
        db.exec("PRAGMA user_version=0;");
        transaction.commit();
        migrations().apply(db);
    }
    return db;
}

} // namespace

FolderIndex::FolderIndex(const std::filesystem::path& file, std::string root)
    : root_(std::move(root)) {
    try {
        db_ = openFile(file);
    } catch (const SQLiteError&) {
        // Unusable file: an index in memory still answers this listing's own questions.
        try {
            db_ = SqliteConnection::inMemory();
            migrations().apply(db_);
        } catch (const SQLiteError&) {
            db_.close();
        }
    }
    // Nothing reads a row's generation back (finish() goes by the rows seen); rows still carry
    // the listing that last wrote them, by its start in seconds, which needs no scan of the
    // root's rows as counting up from the largest one did.
    generation_ = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    commitBatch();
}

FolderIndex::~FolderIndex() {
    commitBatch(true);
}

void FolderIndex::commitBatch(bool closing) {
    pendingWrites_ = 0;
    if (batch_) {
        try {
            batch_->commit();
        } catch (const SQLiteError&) {
            // Lost writes only mean those files are read again by a later listing.
        }
        batch_.reset();
    }
    if (!closing && db_.isOpen()) {
        try {
            batch_.emplace(db_, SqliteTransaction::Kind::deferred);
        } catch (const SQLiteError&) {
            // Without a batch every write commits on its own: slower, still right.
        }
    }
}

std::optional<IndexedFile> FolderIndex::find(const std::string& relativePath,
                                             const FileStamp& stamp) {
    try {
        std::optional<IndexedFile> entry;
        std::int64_t row = 0;
        // The row must be rewritten: the file lives elsewhere on disk, or the row has no change
        // time yet.
        bool stale = false;
        if (auto found = rowAt(relativePath);
            found && found->size == stamp.size && found->modifiedNs == stamp.modifiedNs &&
            (!found->changedNs || *found->changedNs == stamp.changedNs)) {
            row = found->row;
            // A row without a change time takes the file's, so the next edit is seen.
            stale = !found->changedNs || found->device != static_cast<std::int64_t>(stamp.device) ||
                    found->inode != static_cast<std::int64_t>(stamp.inode);
            entry = std::move(found->entry);
        }
        if (entry) {
            seen_.push_back(row);
            // Written only when the row must change: a listing of an unchanged library then
            // writes nothing, where rewriting every row would cost more than reading.
            if (stale) {
                forgetRow(relativePath);
                touch(row, stamp);
            }
            return entry;
        }

        {
            auto byInode = db_.cached(selectByInode);
            byInode->bind(":root", root_)
                .bind(":path", relativePath)
                .bind(":device", static_cast<std::int64_t>(stamp.device))
                .bind(":inode", static_cast<std::int64_t>(stamp.inode))
                .bind(":size", stamp.size)
                .bind(":modified_ns", stamp.modifiedNs)
                .bind(":changed_ns", stamp.changedNs);
            if (byInode->step()) {
                entry = entryFrom(*byInode, 0);
            }
        }
        if (entry) {
            write(relativePath, stamp, *entry);
        }
        return entry;
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

std::optional<FolderIndex::PathRow> FolderIndex::rowAt(const std::string& relativePath) {
    // A file of the root itself is looked up alone: a scan of the root's folder would walk the
    // whole index. A name the folder's scan did not find, or one written since, is looked up
    // too, so a row this index wrote is always answered as written.
    if (const std::size_t slash = relativePath.rfind('/'); slash != std::string::npos) {
        const std::string_view folder(relativePath.data(), slash + 1);
        if (!cachedFolder_ || *cachedFolder_ != folder) {
            loadFolder(std::string(folder));
        }
        if (PathRow* found = folderRow(std::string_view(relativePath).substr(slash + 1));
            found != nullptr && !found->taken) {
            found->taken = true;
            PathRow handed = std::move(*found);
            // The name stays: the scan's rows are looked up by it.
            std::swap(found->name, handed.name);
            return handed;
        }
    }
    auto byPath = db_.cached(selectByPath);
    byPath->bind(":root", root_).bind(":path", relativePath);
    if (!byPath->step()) {
        return std::nullopt;
    }
    return pathRowFrom<PathRow>(*byPath);
}

void FolderIndex::loadFolder(const std::string& folder) {
    cachedFolder_.reset();
    folderRows_.clear();
    std::string high = folder;
    high.back() = '0';
    auto rows = db_.cached(selectFolder);
    rows->bind(":root", root_)
        .bind(":low", folder)
        .bind(":high", high)
        .bind(":start", static_cast<std::int64_t>(folder.size() + 1));
    while (rows->step()) {
        PathRow& row = folderRows_.emplace_back(pathRowFrom<PathRow>(*rows));
        row.name = rows->text(18);
    }
    // Mostly in this order already: the scan follows the index on the paths.
    std::sort(folderRows_.begin(), folderRows_.end(),
              [](const PathRow& a, const PathRow& b) { return a.name < b.name; });
    cachedFolder_ = folder;
}

FolderIndex::PathRow* FolderIndex::folderRow(std::string_view name) {
    const auto found = std::lower_bound(
        folderRows_.begin(), folderRows_.end(), name,
        [](const PathRow& row, std::string_view wanted) { return row.name < wanted; });
    return found != folderRows_.end() && found->name == name ? &*found : nullptr;
}

void FolderIndex::forgetRow(const std::string& relativePath) {
    const std::size_t slash = relativePath.rfind('/');
    if (slash != std::string::npos && cachedFolder_ &&
        std::string_view(relativePath.data(), slash + 1) == *cachedFolder_) {
        if (PathRow* found = folderRow(std::string_view(relativePath).substr(slash + 1))) {
            found->taken = true;
        }
    }
}

void FolderIndex::remember(const std::string& relativePath, const FileStamp& stamp,
                           const IndexedFile& entry) {
    write(relativePath, stamp, entry);
}

void FolderIndex::touch(std::int64_t row, const FileStamp& stamp) {
    try {
        auto update = db_.cached(touchRow);
        update->bind(":generation", generation_)
            .bind(":device", static_cast<std::int64_t>(stamp.device))
            .bind(":inode", static_cast<std::int64_t>(stamp.inode))
            .bind(":changed_ns", stamp.changedNs)
            .bind(":row", row)
            .run();
    } catch (const SQLiteError&) {
    }
    countWrite();
}

void FolderIndex::write(const std::string& relativePath, const FileStamp& stamp,
                        const IndexedFile& entry) {
    forgetRow(relativePath);
    rowsWritten_ = true;
    try {
        const auto& capture = entry.facts.captureTime;
        auto insert = db_.cached(insertEntry);
        insert->bind(":root", root_)
            .bind(":path", relativePath)
            .bind(":device", static_cast<std::int64_t>(stamp.device))
            .bind(":inode", static_cast<std::int64_t>(stamp.inode))
            .bind(":size", stamp.size)
            .bind(":modified_ns", stamp.modifiedNs)
            .bind(":changed_ns", stamp.changedNs)
            .bind(":generation", generation_)
            .bind(":digest", entry.digest)
            .bind(":pixel_width", entry.facts.pixelWidth)
            .bind(":pixel_height", entry.facts.pixelHeight)
            .bind(":latitude", entry.facts.latitude)
            .bind(":longitude", entry.facts.longitude)
            .bind(":rating", entry.facts.rating)
            .bind(":duration", entry.facts.durationSeconds)
            .bind(":header_only", entry.headerOnly);
        if (!entry.contentHash.empty()) {
            insert->bind(":content_hash", entry.contentHash);
        }
        if (capture) {
            insert->bind(":capture_wall", capture->wallClock)
                .bind(":capture_offset", capture->utcOffset)
                .bind(":capture_source", dateSourceName(capture->source));
        }
        if (insert->step()) {
            const std::int64_t row = insert->int64(0);
            insert->run(); // to the statement's end, so the row is written whatever comes next
            seen_.push_back(row);
        }
    } catch (const SQLiteError&) {
    }
    countWrite();
}

void FolderIndex::learn(const std::string& relativePath, const FileStamp& stamp,
                        const std::string& digest, const std::string& contentHash) {
    forgetRow(relativePath);
    try {
        auto update = db_.cached(learnDigests);
        update->bind(":digest", digest)
            .bind(":content_hash", contentHash)
            .bind(":root", root_)
            .bind(":path", relativePath)
            .bind(":size", stamp.size)
            .bind(":modified_ns", stamp.modifiedNs)
            .bind(":changed_ns", stamp.changedNs)
            .run();
    } catch (const SQLiteError&) {
    }
    countWrite();
}

void FolderIndex::countWrite() {
    if (++pendingWrites_ >= writesPerCommit) {
        commitBatch();
    }
}

void FolderIndex::finish() {
    cachedFolder_.reset();
    folderRows_.clear();
    std::sort(seen_.begin(), seen_.end());
    seen_.erase(std::unique(seen_.begin(), seen_.end()), seen_.end());
    std::vector<std::int64_t> unseen;
    try {
        // The common case, nothing removed since the last listing, without a look at each row.
        // Only when no row was written: a rewritten row takes a new number, and the old one
        // could stand in for a row not seen.
        auto count = db_.prepare(countRows);
        count.bind(":root", root_);
        if (!rowsWritten_ && count.step() &&
            count.int64(0) == static_cast<std::int64_t>(seen_.size())) {
            commitBatch();
            return;
        }
    } catch (const SQLiteError&) {
    }
    try {
        auto rows = db_.prepare(selectRows);
        rows.bind(":root", root_);
        while (rows.step()) {
            const std::int64_t row = rows.int64(0);
            if (!std::binary_search(seen_.begin(), seen_.end(), row)) {
                unseen.push_back(row);
            }
        }
    } catch (const SQLiteError&) {
        // The rows enumerated so far are still dropped, and the batch is committed.
    }
    try {
        auto drop = db_.prepare(deleteRow);
        for (const std::int64_t row : unseen) {
            drop.bind(":row", row).run();
            drop.reset();
        }
    } catch (const SQLiteError&) {
    }
    commitBatch();
}

} // namespace harbory
