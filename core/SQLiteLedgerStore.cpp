#include "core/SQLiteLedgerStore.h"

#include "core/AtomicFile.h"
#include "core/ContentHash.h"
#include "core/LedgerError.h"
#include "core/LedgerReport.h"
#include "core/LedgerSchema.h"
#include "core/SqliteTransaction.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <unordered_map>

namespace harbory {

namespace fs = std::filesystem;

namespace {

// The selected 1 is never read: whether a row comes back is the whole answer, so isDone only steps
// once.
constexpr const char* isDoneSQL = "SELECT 1 FROM assets WHERE id=:id AND status='done' LIMIT 1;";
// Filters on status as well as id, so the size kept on a row that has since failed is not
// reported.
constexpr const char* doneByteSizeSQL =
    "SELECT bytes FROM assets WHERE id=:id AND status='done' LIMIT 1;";
// Each comparison matches an index on the folded column (LedgerSchema), so a look-up stays a few
// index probes however large the archive grows.
constexpr const char* isPathTakenSQL =
    "SELECT 1 FROM assets\n"
    "WHERE status='done' AND id<>:excluding\n"
    "  AND (lower(relative_path)=lower(:path) OR lower(paired_path)=lower(:path)\n"
    "       OR lower(edited_path)=lower(:path) OR lower(alternate_path)=lower(:path)\n"
    "       OR lower(edited_paired_path)=lower(:path))\n"
    "LIMIT 1;";
// Unlike the query above, this has no status filter: a failed row keeps the paths of an earlier
// done run, and those still count as the asset's own.
constexpr const char* isPathOfSQL =
    "SELECT 1 FROM assets\n"
    "WHERE id=:id\n"
    "  AND (lower(relative_path)=lower(:path) OR lower(paired_path)=lower(:path)\n"
    "       OR lower(edited_path)=lower(:path) OR lower(alternate_path)=lower(:path)\n"
    "       OR lower(edited_paired_path)=lower(:path))\n"
    "LIMIT 1;";

// Shared opening of both asset upserts, ending right after SET so that each statement appends its
// own update list. Because both take the same 21 named parameters, writeAsset can bind either one.
// A new column has to be added to the column list, to VALUES, to markDoneSQL's updates and to
// writeAsset's bindings.
#define HARBORY_UPSERT_HEAD                                                                        \
    "INSERT INTO assets (id, filename, creation_date, relative_path, bytes, status, error, "       \
    "synced_at,\n"                                                                                 \
    "                    width, height, kind, is_live, paired_path, edited_path,\n"                \
    "                    alternate_path, is_hidden, is_favorite, latitude, longitude, albums,\n"   \
    "                    edited_paired_path)\n"                                                    \
    "VALUES (:id, :filename, :creation_date, :relative_path, :bytes, :status, :error, "            \
    ":synced_at,\n"                                                                                \
    "        :width, :height, :kind, :is_live, :paired_path, :edited_path,\n"                      \
    "        :alternate_path, :is_hidden, :is_favorite, :latitude, :longitude, :albums,\n"         \
    "        :edited_paired_path)\n"                                                               \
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

constexpr const char* deleteDigestsSQL = "DELETE FROM file_digests WHERE asset_id=:asset_id;";
// The failure row of an asset that was known under a provisional identifier until its copy.
constexpr const char* deleteSupersededSQL = "DELETE FROM assets WHERE id=:id AND status='failed';";
constexpr const char* deleteSupersededFactsSQL =
    "DELETE FROM asset_facts WHERE asset_id=:id AND NOT EXISTS "
    "(SELECT 1 FROM assets WHERE id=:id);";
// The path is the key, so a path holds one digest row at most. When another asset now owns the
// path, the conflict branch moves the row to that asset and replaces every value in it.
constexpr const char* writeDigestSQL =
    "INSERT INTO file_digests (relative_path, asset_id, bytes, algorithm, digest, recorded_at)\n"
    "VALUES (:relative_path, :asset_id, :bytes, :algorithm, :digest, :recorded_at)\n"
    "ON CONFLICT(relative_path) DO UPDATE SET asset_id=excluded.asset_id, bytes=excluded.bytes,\n"
    "    algorithm=excluded.algorithm, digest=excluded.digest, recorded_at=excluded.recorded_at;";

// Only a digest row of the asset whose row still lists that path describes the file there now.
constexpr const char* archivedFilesWithSQL =
    "SELECT d.relative_path FROM file_digests d JOIN assets a ON a.id=d.asset_id\n"
    "WHERE d.digest=:digest AND d.bytes=:bytes AND d.algorithm=:algorithm AND a.status='done'\n"
    "  AND d.relative_path IN (a.relative_path, a.paired_path, a.edited_path, a.alternate_path,\n"
    "                          a.edited_paired_path)\n"
    "ORDER BY d.recorded_at, d.relative_path LIMIT 4;";

constexpr const char* recordedDigestOfSQL =
    "SELECT digest FROM file_digests\n"
    "WHERE relative_path=:path AND asset_id=:id AND algorithm=:algorithm AND digest IS NOT NULL;";

constexpr const char* writeFactsSQL =
    "INSERT INTO asset_facts (asset_id, date_source, warning, recorded_at)\n"
    "VALUES (:asset_id, :date_source, :warning, :recorded_at)\n"
    "ON CONFLICT(asset_id) DO UPDATE SET date_source=excluded.date_source,\n"
    "    warning=excluded.warning, recorded_at=excluded.recorded_at;";
constexpr const char* deleteFactsSQL = "DELETE FROM asset_facts WHERE asset_id=:asset_id;";
constexpr const char* assetFactsSQL = "SELECT asset_id, date_source, warning FROM asset_facts;";
// Only the facts worth counting look their asset up: a join of every fact with its asset costs a
// look-up per asset in the library at the end of each run.
constexpr const char* factCountsSQL =
    "SELECT COALESCE(SUM(f.date_source='file-time'), 0), COALESCE(SUM(f.warning IS NOT NULL), 0)\n"
    "FROM asset_facts f WHERE (f.date_source='file-time' OR f.warning IS NOT NULL)\n"
    "    AND EXISTS (SELECT 1 FROM assets a WHERE a.id=f.asset_id AND a.status='done');";

// The page cache of a connection recording batches (negative cache_size: KiB).
constexpr int batchCacheKiB = 8 * 1024;

constexpr const char* sidecarsOfSQL =
    "SELECT relative_path, asset_id, describes_path, source_name, source_version, is_current,\n"
    "    bytes, digest FROM sidecar_files WHERE asset_id=:asset_id ORDER BY relative_path;";
constexpr const char* currentSidecarsSQL =
    "SELECT s.asset_id, s.source_name, s.source_version, a.is_favorite\n"
    "FROM sidecar_files s JOIN assets a ON a.id=s.asset_id\n"
    "WHERE s.is_current=1 AND s.source_version IS NOT NULL AND a.status='done';";
// Keyed by the sidecar's own path: recording the same copy again updates its row, for instance to
// turn is_current off, while a copy under a new path gets a row of its own.
constexpr const char* writeSidecarSQL =
    "INSERT INTO sidecar_files (relative_path, asset_id, describes_path, source_name,\n"
    "    source_version, is_current, bytes, algorithm, digest, recorded_at)\n"
    "VALUES (:relative_path, :asset_id, :describes_path, :source_name, :source_version,\n"
    "    :is_current, :bytes, :algorithm, :digest, :recorded_at)\n"
    "ON CONFLICT(relative_path) DO UPDATE SET asset_id=excluded.asset_id,\n"
    "    describes_path=excluded.describes_path, source_name=excluded.source_name,\n"
    "    source_version=excluded.source_version, is_current=excluded.is_current,\n"
    "    bytes=excluded.bytes, algorithm=excluded.algorithm, digest=excluded.digest,\n"
    "    recorded_at=excluded.recorded_at;";

constexpr const char* setFavoriteSQL =
    "UPDATE assets SET is_favorite=:favorite WHERE id=:id AND status='done';";

// One pass without grouping: a GROUP BY on the unindexed status sorts every row in a temporary
// table first, which costs seconds at the end of each run on a large ledger.
constexpr const char* countsSQL =
    "SELECT COALESCE(SUM(status='done'), 0), COALESCE(SUM(status='failed'), 0) FROM assets;";
constexpr const char* doneBytesSQL =
    "SELECT COALESCE(SUM(bytes), 0) FROM assets WHERE status='done';";
constexpr const char* doneIDsSQL = "SELECT id FROM assets WHERE status='done';";
constexpr const char* setMetaSQL = "INSERT INTO ledger_meta(key, value) VALUES(:key, :value) ON "
                                   "CONFLICT(key) DO UPDATE SET value=excluded.value;";
constexpr const char* metaIntSQL = "SELECT value FROM ledger_meta WHERE key=:key LIMIT 1;";

#define HARBORY_ROW_COLUMNS                                                                        \
    "SELECT id, filename, creation_date, relative_path, bytes, status, error, synced_at, width, "  \
    "height, kind, is_live, paired_path, edited_path, alternate_path, is_hidden, is_favorite, "    \
    "latitude, longitude, albums, edited_paired_path FROM assets"

// SQLite sorts NULL before any value, so assets without a creation date come first.
constexpr const char* allRowsSQL = HARBORY_ROW_COLUMNS " ORDER BY creation_date;";
constexpr const char* doneRowSQL = HARBORY_ROW_COLUMNS " WHERE id=:id AND status='done' LIMIT 1;";
constexpr const char* rowsWithStatusSQL =
    HARBORY_ROW_COLUMNS " WHERE status=:status ORDER BY creation_date;";

#undef HARBORY_ROW_COLUMNS

// readDonePaths expects the id at 0, the five paths at 1 to 5 and the size at 6.
constexpr const char* donePathsSQL = "SELECT id, relative_path, paired_path, edited_path, "
                                     "alternate_path, edited_paired_path, bytes FROM assets "
                                     "WHERE status='done';";

// Turns each done row into one line per path column, so an asset with a primary and a paired file
// gives two usable lines and three with NULL. The queries built on it filter out the NULL and
// empty paths. UNION ALL keeps duplicates, so a path listed by two assets appears once for each.
#define HARBORY_DONE_FILES                                                                         \
    "WITH files(path, asset_id) AS (\n"                                                            \
    "    SELECT relative_path, id FROM assets WHERE status='done'\n"                               \
    "    UNION ALL SELECT paired_path, id FROM assets WHERE status='done'\n"                       \
    "    UNION ALL SELECT edited_path, id FROM assets WHERE status='done'\n"                       \
    "    UNION ALL SELECT alternate_path, id FROM assets WHERE status='done'\n"                    \
    "    UNION ALL SELECT edited_paired_path, id FROM assets WHERE status='done')\n"

// A digest row counts only for the asset that recorded it: a path another asset held before
// says nothing about the file there now.
constexpr const char* archivedFilesSQL =
    HARBORY_DONE_FILES "SELECT f.path, f.asset_id, d.bytes, d.algorithm, d.digest FROM files f\n"
                       "LEFT JOIN file_digests d ON d.relative_path=f.path AND "
                       "d.asset_id=f.asset_id\n"
                       "WHERE f.path IS NOT NULL AND f.path<>'' ORDER BY f.path, f.asset_id;";
// A file without a digest row gives a NULL among the sizes.
constexpr const char* archivedFileSizesSQL =
    HARBORY_DONE_FILES "SELECT DISTINCT d.bytes FROM files f\n"
                       "LEFT JOIN file_digests d ON d.relative_path=f.path AND "
                       "d.asset_id=f.asset_id\n"
                       "WHERE f.path IS NOT NULL AND f.path<>'' ORDER BY 1;";
// A ledger never opened for writing by this version has no digests yet.
constexpr const char* archivedFilesWithoutDigestsSQL =
    HARBORY_DONE_FILES "SELECT path, asset_id, NULL, NULL, NULL FROM files\n"
                       "WHERE path IS NOT NULL AND path<>'' ORDER BY path, asset_id;";

// The first format had only the primary path.
constexpr const char* archivedPrimaryFilesSQL =
    "SELECT relative_path, id, NULL, NULL, NULL FROM assets\n"
    "WHERE status='done' AND relative_path<>'' ORDER BY relative_path, id;";

#undef HARBORY_DONE_FILES

// Every sidecar copy, current and earlier: they stand in the date folders beside the files they
// describe, whatever became of their asset's row since.
constexpr const char* archivedSidecarsSQL =
    "SELECT relative_path, asset_id, bytes, algorithm, digest FROM sidecar_files\n"
    "WHERE relative_path<>'';";

// Reads by position, so it fits only statements built from HARBORY_ROW_COLUMNS, and only after a
// step that returned a row.
LedgerRow readRow(const SqliteStatement& s) {
    LedgerRow row;
    row.id = s.text(0);
    row.filename = s.text(1);
    row.creationDate = s.optionalReal(2);
    row.relativePath = s.text(3);
    row.bytes = s.int64(4);
    row.status = s.text(5);
    row.error = s.optionalText(6);
    row.syncedAt = s.optionalReal(7);
    row.width = s.int64(8);
    row.height = s.int64(9);
    // A row without a stored kind reads as a photo.
    row.kind = s.optionalText(10).value_or("photo");
    // SQLite has no boolean type; flags are stored as integers and any value but 0 counts as true.
    row.isLive = s.int64(11) != 0;
    row.pairedRelativePath = s.optionalText(12);
    row.editedRelativePath = s.optionalText(13);
    row.alternateRelativePath = s.optionalText(14);
    row.isHidden = s.int64(15) != 0;
    row.isFavorite = s.int64(16) != 0;
    row.latitude = s.optionalReal(17);
    row.longitude = s.optionalReal(18);
    row.albums = SQLiteLedgerStore::decodeAlbums(s.optionalText(19));
    row.editedPairedRelativePath = s.optionalText(20);
    return row;
}

// The primary path comes first, even when it is empty; the other four are added only when set.
// markDone uses the list to decide which digests may be stored.
std::vector<std::string> pathsOf(const ExportedAsset& asset) {
    std::vector<std::string> paths{asset.relativePath};
    for (const auto* optional : {&asset.pairedRelativePath, &asset.editedRelativePath,
                                 &asset.alternateRelativePath, &asset.editedPairedRelativePath}) {
        if (*optional) {
            paths.push_back(**optional);
        }
    }
    return paths;
}

// The errno of an effective-user write test, 0 when writing is allowed. Missing files and
// folders answer ENOENT, which SQLite's own open then reports.
int writeDenial(const fs::path& path) {
    // AT_EACCESS tests with the effective user and group, the ones a real open would use; without
    // it the call checks the real ids, which can differ in a process running with changed
    // privileges.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) {
        return 0;
    }
    return errno;
}

// Only these three codes mean that writing is refused. ENOENT in particular must not count, since
// a new archive has no ledger file yet.
bool isDenial(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// Why a ledger at `file` could record nothing, before SQLite is asked; none when nothing stands
// in the way that can be seen from outside.
std::optional<std::string> writeRefusal(const fs::path& file) {
    // The folder is tested before the files, because a refusal there blocks the ledger whatever
    // the files' own modes are.
    const fs::path folder = file.parent_path();
    // The write-ahead log and its index are created beside the ledger, so the folder itself
    // must take new files.
    if (const int error = writeDenial(folder); isDenial(error)) {
        // EROFS concerns the whole disk and calls for a remount, while the other two codes concern
        // this folder's permissions, so each case gets its own advice.
        if (error == EROFS) {
            return "The archive's disk is mounted read-only, so nothing can be recorded in its "
                   "ledger in " +
                   quoted(folder) +
                   ". Mount the disk with write access, or choose another destination.";
        }
        return "There is no permission to write to " + quoted(folder) +
               ", so nothing can be recorded in the archive's ledger. Allow writing to the "
               "folder, or choose another destination.";
    }
    // The empty suffix stands for the ledger file itself. The others are SQLite's side files: for
    // a ledger named a.db they are a.db-wal, a.db-shm and a.db-journal. One that does not exist
    // gives ENOENT and passes; one that exists but refuses writes would make SQLite's writes fail
    // later.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path companion = file.string() + suffix;
        if (const int error = writeDenial(companion); isDenial(error)) {
            return "The archive's ledger file " + quoted(companion) +
                   " is read-only, so nothing can be recorded in it. Allow writing to the file, "
                   "or choose another destination.";
        }
    }
    return std::nullopt;
}

std::string newerVersionMessage(const fs::path& file, const std::string& what) {
    return "The archive's ledger " + quoted(file) + " was written by a newer version of Harbory (" +
           what + "). Update Harbory before syncing into this archive.";
}

// Both the path as written and the file it names: a hard link, a symbolic link or another
// spelling of the same folder must not get past.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// stat follows symbolic links, so a link yields the identity of its target. A path that does not
// exist, or cannot be examined, has no identity, and the caller then depends on comparing names.
std::optional<FileIdentity> identityOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// Resolves links in the part of the path that exists and tidies the rest, so a report file not yet
// created can still be compared. Each step that fails falls back to the result before it instead
// of throwing.
fs::path normalized(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        absolute = path;
    }
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return (error ? absolute : canonical).lexically_normal();
}

// The four-iterator form of std::equal also compares lengths, so a name never matches its own
// prefix. Only A to Z are folded; bytes of non-ASCII letters must be identical.
bool equalIgnoringASCIICase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Wall-clock seconds since the Unix epoch, with a fraction. The time is meant for storing, not for
// measuring spans, since the system clock can be set back.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

// Leaves a store that is ready for use or throws a LedgerError. Opening for writing may create and
// migrate the file; opening for reading does neither.
SQLiteLedgerStore::SQLiteLedgerStore(const fs::path& path, bool readOnly) {
    // An absolute path can never be read as a "file:" URI, so a folder that happens to be named
    // like one still means that folder.
    std::error_code ignored;
    // The error-code overload reports failure through its argument, for instance when the current
    // directory is gone, and returns an empty path, which the next check replaces with the path as
    // given.
    path_ = fs::absolute(path, ignored);
    if (path_.empty()) {
        path_ = path;
    }
    if (readOnly) {
        openForReading();
    } else {
        openForWriting();
    }
}

// The order matters: visible refusals come first, so that nothing is created where nothing can be
// written, then opening, then the format checks, and the migrations last, so a ledger of a newer
// format is never altered by them.
void SQLiteLedgerStore::openForWriting() {
    // Asked before SQLite opens the file, so the user gets a message naming the folder or file at
    // fault instead of SQLite's general one.
    if (auto refusal = writeRefusal(path_)) {
        throw LedgerError::readOnly(*refusal);
    }
    try {
        db_ = SqliteConnection(path_, SqliteConnection::Mode::create);
    } catch (const SQLiteError& error) {
        throw LedgerError::message("open failed: " + error.detail());
    }
    // SQLite falls back to reading when the file cannot be opened for writing; every write
    // would then fail while the run went on as if it recorded something.
    if (db_.isReadOnly()) {
        // Closed explicitly because the exception leaves a constructor, and the class's own
        // destructor does not run for an object that was never fully built.
        db_.close();
        throw LedgerError::readOnly("The archive's ledger file " + quoted(path_) +
                                    " is read-only, so nothing can be recorded in it. Allow "
                                    "writing to the file, or choose another destination.");
    }
    // Set before the journal mode, because changing that mode needs a lock that another connection
    // may be holding for a moment.
    db_.setBusyTimeout(5000);
    // A failure here leaves the member to close the connection as the exception unwinds.
    db_.exec("PRAGMA journal_mode=WAL;");
    // In write-ahead-log mode NORMAL syncs at checkpoints rather than at each commit. A power cut
    // may lose the latest commits, but the database stays consistent.
    db_.exec("PRAGMA synchronous=NORMAL;");

    // Compared before the migrations run. If the latest known format were 4, a ledger at 4 or
    // lower goes on and one at 5 is refused.
    const int version = db_.userVersion();
    if (version > LedgerSchema::latestVersion()) {
        db_.close();
        throw LedgerError::newerVersion(
            newerVersionMessage(path_, "ledger format " + std::to_string(version) +
                                           "; this version knows formats up to " +
                                           std::to_string(LedgerSchema::latestVersion())));
    }
    // A second test for newer ledgers, independent of the version number: a required column
    // unknown here would make the asset inserts fail, as they never supply a value for it.
    if (auto column = LedgerSchema::unknownRequiredColumn(db_)) {
        db_.close();
        throw LedgerError::newerVersion(newerVersionMessage(
            path_, "its assets need a column \"" + *column + "\" that this version does not know"));
    }
    // Only SQLite's errors are reworded here, and the connection is closed first, so no
    // half-opened store remains behind the message.
    try {
        LedgerSchema::migrations().apply(db_);
    } catch (const SQLiteError& error) {
        db_.close();
        throw LedgerError::message("The archive's ledger " + quoted(path_) +
                                   " could not be brought up to this version's format and was "
                                   "left as it was: " +
                                   error.detail());
    }
}

// Does not migrate or check the format, so the queries may meet tables or columns that are absent.
// That is why archivedFiles, counts and sidecarsOf each allow for an older ledger.
void SQLiteLedgerStore::openForReading() {
    try {
        db_ = SqliteConnection(path_, SqliteConnection::Mode::readOnly);
    } catch (const SQLiteError& error) {
        throw LedgerError::message("open failed: " + error.detail());
    }
    db_.setBusyTimeout(5000);
    bool readable = true;
    try {
        // SQLite opens lazily, so a successful open does not prove that the file can be read. This
        // query makes it read the schema, which brings out a missing write-ahead-log index now
        // rather than at the first look-up.
        db_.prepare("SELECT count(*) FROM sqlite_master;").run();
    } catch (const SQLiteError&) {
        readable = false;
    }
    // A ledger in write-ahead-log mode needs its shared-memory index beside it even for reading;
    // on a read-only disk without one, the only way in is to tell SQLite that nothing can change
    // the file. Nobody can write where this process cannot, so no writer is missed; a log left
    // beside the file by a crash is not read (its last writes are then not seen).
    if (!readable && isDenial(writeDenial(path_.parent_path()))) {
        try {
            // Built as a separate connection and moved into the member only on success, so a
            // failed attempt leaves the plain one in place.
            SqliteConnection immutable(path_, SqliteConnection::Mode::immutable);
            db_ = std::move(immutable);
            immutable_ = true;
        } catch (const SQLiteError&) {
            // Keep the plain connection: its queries answer neutral values.
        }
    }
}

SQLiteLedgerStore::~SQLiteLedgerStore() {
    close();
}

// The caller names the archive folder; the ledger's file name inside it is fixed by the class.
std::unique_ptr<SQLiteLedgerStore> SQLiteLedgerStore::openIn(const fs::path& at, bool readOnly) {
    return std::make_unique<SQLiteLedgerStore>(at / fileName, readOnly);
}

// Called first by the four recording methods that take assets, files or sidecars, and by
// exportCSV, so use after close fails with a clear error instead of a neutral answer.
void SQLiteLedgerStore::requireOpen() const {
    if (!db_.isOpen()) {
        throw LedgerError::notOpen();
    }
}

// Both an unknown id and a failed query answer false; the two cannot be told apart here.
bool SQLiteLedgerStore::isDone(const std::string& id) {
    try {
        auto query = db_.cached(isDoneSQL);
        query->bind(":id", id);
        return query->step();
    } catch (const SQLiteError&) {
        return false;
    }
}

std::vector<std::string> SQLiteLedgerStore::archivedFilesWith(const std::string& digest,
                                                              std::int64_t bytes) {
    std::vector<std::string> paths;
    try {
        auto query = db_.cached(archivedFilesWithSQL);
        query->bind(":digest", digest)
            .bind(":bytes", bytes)
            .bind(":algorithm", std::string(ContentHash::algorithm));
        while (query->step()) {
            paths.push_back(query->text(0));
        }
    } catch (const SQLiteError&) {
        // A ledger without digests (read-only, of an older format) finds none.
    }
    return paths;
}

std::optional<std::string> SQLiteLedgerStore::recordedDigestOf(const std::string& relativePath,
                                                               const std::string& id) {
    try {
        auto query = db_.cached(recordedDigestOfSQL);
        query->bind(":path", relativePath)
            .bind(":id", id)
            .bind(":algorithm", std::string(ContentHash::algorithm));
        if (query->step()) {
            return query->text(0);
        }
    } catch (const SQLiteError&) {
        // A ledger without digests (read-only, of an older format) knows none.
    }
    return std::nullopt;
}

// An asset that is not done and a failed query both give none, which keeps them distinct from a
// done asset of 0 bytes.
std::optional<std::int64_t> SQLiteLedgerStore::doneByteSize(const std::string& id) {
    try {
        auto query = db_.cached(doneByteSizeSQL);
        query->bind(":id", id);
        if (!query->step()) {
            return std::nullopt;
        }
        return query->int64(0);
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

// Looks through all five path columns of done assets other than the excluded one, ignoring case:
// with IMG_1.JPG recorded, img_1.jpg is taken too, as the two would collide on a disk that ignores
// case. SQLite's built-in lower() folds ASCII letters only. Rows that failed do not reserve their
// paths.
bool SQLiteLedgerStore::isPathTaken(const std::string& relativePath, const std::string& excluding) {
    // An empty primary path is what markFailed stores for a new row, so it stands for no file and
    // must not match one.
    if (relativePath.empty()) {
        return false;
    }
    try {
        auto query = db_.cached(isPathTakenSQL);
        query->bind(":excluding", excluding).bind(":path", relativePath);
        return query->step();
    } catch (const SQLiteError&) {
        return false;
    }
}

// The counterpart of isPathTaken: it asks whether the path belongs to this very asset, including
// one whose latest attempt failed.
bool SQLiteLedgerStore::isPathOf(const std::string& relativePath, const std::string& id) {
    if (relativePath.empty()) {
        return false;
    }
    try {
        auto query = db_.cached(isPathOfSQL);
        query->bind(":id", id).bind(":path", relativePath);
        return query->step();
    } catch (const SQLiteError&) {
        return false;
    }
}

// Binds the whole asset to either upsert; the statement passed in decides which columns change on
// an existing row. It opens no transaction and lets SQLiteError through, as markDone and
// markFailed handle both.
void SQLiteLedgerStore::writeAsset(const char* sql, const ExportedAsset& asset,
                                   const std::string& status,
                                   const std::optional<std::string>& error, double syncedAt) {
    auto s = db_.cached(sql);
    // Parameters left unset by the asset are bound as NULL. Every name in the upsert must appear
    // here, since SQLite treats an unbound parameter as NULL and a forgotten one would erase data
    // on a done write.
    s->bind(":id", asset.id)
        .bind(":filename", asset.filename)
        .bind(":creation_date", asset.creationDate)
        .bind(":relative_path", asset.relativePath)
        .bind(":bytes", asset.bytes)
        .bind(":status", status)
        .bind(":error", error)
        .bind(":synced_at", syncedAt)
        .bind(":width", asset.width)
        .bind(":height", asset.height)
        .bind(":kind", asset.kind)
        .bind(":is_live", asset.isLive)
        .bind(":paired_path", asset.pairedRelativePath)
        .bind(":edited_path", asset.editedRelativePath)
        .bind(":alternate_path", asset.alternateRelativePath)
        .bind(":is_hidden", asset.isHidden)
        .bind(":is_favorite", asset.isFavorite)
        .bind(":latitude", asset.latitude)
        .bind(":longitude", asset.longitude)
        .bind(":albums", encodeAlbums(asset.albums))
        .bind(":edited_paired_path", asset.editedPairedRelativePath);
    s->run();
}

// Expects a caller that has already checked that the asset owns the path, and that holds a
// transaction.
void SQLiteLedgerStore::writeDigest(const ArchivedFile& file, const std::string& assetId,
                                    double recordedAt) {
    auto s = db_.cached(writeDigestSQL);
    s->bind(":relative_path", file.relativePath)
        .bind(":asset_id", assetId)
        .bind(":bytes", file.bytes)
        .bind(":recorded_at", recordedAt);
    // Algorithm and digest are set or cleared together, so a file known only by its size has
    // neither, and no algorithm name stands without a digest.
    if (file.digest) {
        s->bind(":algorithm", ContentHash::algorithm).bind(":digest", *file.digest);
    } else {
        s->bindNull(":algorithm").bindNull(":digest");
    }
    s->run();
}

void SQLiteLedgerStore::writeFacts(const std::string& assetId, const AssetFacts& facts,
                                   double recordedAt) {
    // Empty facts remove the row instead of storing one full of NULLs. For a done asset this also
    // clears a warning left by an earlier run.
    if (facts.empty()) {
        db_.cached(deleteFactsSQL)->bind(":asset_id", assetId).run();
        return;
    }
    auto s = db_.cached(writeFactsSQL);
    s->bind(":asset_id", assetId).bind(":warning", facts.warning).bind(":recorded_at", recordedAt);
    if (facts.dateSource) {
        s->bind(":date_source", std::string(dateSourceName(*facts.dateSource)));
    } else {
        s->bindNull(":date_source");
    }
    s->run();
}

void SQLiteLedgerStore::markDone(const ExportedAsset& asset, double syncedAt) {
    requireOpen();
    try {
        SqliteTransaction transaction(db_);
        writeDone(asset, syncedAt);
        transaction.commit();
    } catch (const SQLiteError& error) {
        throw LedgerError::writeFailed(error);
    }
}

void SQLiteLedgerStore::writeDone(const ExportedAsset& asset, double syncedAt) {
    writeAsset(markDoneSQL, asset, "done", std::nullopt, syncedAt);
    writeFacts(asset.id, asset.facts, syncedAt);
    if (asset.supersededId && *asset.supersededId != asset.id) {
        db_.cached(deleteSupersededSQL)->bind(":id", *asset.supersededId).run();
        db_.cached(deleteSupersededFactsSQL)->bind(":id", *asset.supersededId).run();
    }
    // The asset's earlier files may have had other names or other bytes.
    auto remove = db_.cached(deleteDigestsSQL);
    remove->bind(":asset_id", asset.id).run();
    const std::vector<std::string> paths = pathsOf(asset);
    for (const ArchivedFile& file : asset.files) {
        const bool known = file.bytes || file.digest;
        // A digest only ever describes one of the paths the row lists.
        if (known && !file.relativePath.empty() &&
            std::find(paths.begin(), paths.end(), file.relativePath) != paths.end()) {
            writeDigest(file, asset.id, syncedAt);
        }
    }
}

// For an asset not seen before, the row is inserted with the values given. For a known one only
// status, error and time change: an asset once done at 2024/a.jpg keeps that path and its old
// size, but now counts as failed.
void SQLiteLedgerStore::markFailed(const std::string& id, const std::string& filename,
                                   std::optional<double> creationDate, std::int64_t bytes,
                                   const std::string& error, double syncedAt, std::int64_t width,
                                   std::int64_t height, const std::string& kind, bool isLive,
                                   const AssetFacts& facts) {
    requireOpen();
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
    try {
        SqliteTransaction transaction(db_);
        writeAsset(markFailedSQL, failed, "failed", error, syncedAt);
        // A failure without facts of its own keeps what an earlier run recorded.
        if (!facts.empty()) {
            writeFacts(id, facts, syncedAt);
        }
        transaction.commit();
    } catch (const SQLiteError& failure) {
        throw LedgerError::writeFailed(failure);
    }
}

void SQLiteLedgerStore::setFavorite(const std::string& id, bool favorite) {
    requireOpen();
    try {
        auto update = db_.cached(setFavoriteSQL);
        update->bind(":id", id).bind(":favorite", favorite).run();
    } catch (const SQLiteError& failure) {
        throw LedgerError::writeFailed(failure);
    }
}

// Adds digests for files that are already in the archive, without touching their asset rows. Files
// that match no done asset are passed over silently, and the rest are stored together in one
// transaction.
void SQLiteLedgerStore::recordDigests(const std::vector<ArchivedFile>& files) {
    requireOpen();
    try {
        std::unordered_map<std::string, std::string> owners;
        // Read strictly: with a lenient read, a failed query would give an empty list, and every
        // digest would be dropped as if its file were unknown.
        for (const DonePathsEntry& entry : readDonePaths(true)) {
            for (const std::string& path : entry.paths) {
                // emplace keeps the first entry, so when two done assets list the same path the
                // one read first is its owner.
                owners.emplace(path, entry.id);
            }
        }
        const double now = secondsNow();
        SqliteTransaction transaction(db_);
        for (const ArchivedFile& file : files) {
            // Matched by exact spelling, unlike isPathTaken. If 2024/a.jpg belongs to asset A, a
            // file with that path and no asset id is recorded for A, one that names A is too, and
            // one that names B is skipped.
            const auto owner = owners.find(file.relativePath);
            if (owner == owners.end() || file.relativePath.empty() ||
                (!file.assetId.empty() && file.assetId != owner->second) ||
                (!file.bytes && !file.digest)) {
                continue;
            }
            writeDigest(file, owner->second, now);
        }
        transaction.commit();
    } catch (const SQLiteError& error) {
        throw LedgerError::writeFailed(error);
    }
}

// Lists the files of done assets together with all sidecar copies, sorted by path and then asset.
// A failure while reading gives an empty list, so callers cannot tell it from an empty archive.
std::vector<ArchivedFile> SQLiteLedgerStore::archivedFiles() {
    std::vector<ArchivedFile> files;
    try {
        // Ledgers opened read-only are not upgraded: take the richest form the file can answer.
        std::optional<SqliteStatement> query;
        // Preparing a statement fails when a table or column it names does not exist, so trying
        // from the newest form to the oldest finds the ledger's format without reading its
        // version.
        for (const char* sql :
             {archivedFilesSQL, archivedFilesWithoutDigestsSQL, archivedPrimaryFilesSQL}) {
            try {
                query.emplace(db_.prepare(sql));
                break;
            } catch (const SQLiteError&) {
                // Comparing pointers is enough, because the list holds the constants themselves.
                // Only the failure of the last form is passed on; the earlier ones just move to
                // the next.
                if (sql == archivedPrimaryFilesSQL) {
                    throw;
                }
            }
        }
        // Serves all four queries because each returns path, asset, size, algorithm and digest in
        // that order. A NULL algorithm fails the comparison and leaves the digest unset, while the
        // size is kept.
        const auto readAll = [&files](SqliteStatement& rows) {
            while (rows.step()) {
                ArchivedFile file;
                file.relativePath = rows.text(0);
                file.assetId = rows.text(1);
                file.bytes = rows.optionalInt64(2);
                // A digest of another algorithm (a later version's) cannot be compared here.
                if (rows.optionalText(3) == std::string(ContentHash::algorithm)) {
                    file.digest = rows.optionalText(4);
                }
                files.push_back(std::move(file));
            }
        };
        readAll(*query);
        // Prepared inside its own try so that a missing table ends only this part; the error would
        // otherwise reach the outer handler and discard the files already read.
        std::optional<SqliteStatement> sidecars;
        try {
            sidecars.emplace(db_.prepare(archivedSidecarsSQL));
        } catch (const SQLiteError&) {
            // A ledger from before sidecars were archived has none.
        }
        if (sidecars) {
            readAll(*sidecars);
            // The asset files arrive sorted but the sidecars are appended behind them, so the
            // joined list needs sorting again.
            std::sort(files.begin(), files.end(), [](const ArchivedFile& a, const ArchivedFile& b) {
                return std::tie(a.relativePath, a.assetId) < std::tie(b.relativePath, b.assetId);
            });
        }
    } catch (const SQLiteError&) {
        // Half a list would make the missing half look like files the ledger does not know.
        return {};
    }
    return files;
}

LedgerCounts SQLiteLedgerStore::counts() {
    LedgerCounts result;
    try {
        auto query = db_.prepare(countsSQL);
        if (query.step()) {
            result.done = query.int64(0);
            result.failed = query.int64(1);
        }
    } catch (const SQLiteError&) {
    }
    try {
        auto query = db_.prepare(factCountsSQL);
        if (query.step()) {
            result.datedByFileTime = query.int64(0);
            result.damaged = query.int64(1);
        }
    } catch (const SQLiteError&) {
        // A ledger written before facts were kept has none to count.
    }
    return result;
}

// Covers assets of any status, unlike the fact totals in counts. A failure part way returns
// nothing rather than some of the facts.
std::unordered_map<std::string, AssetFacts> SQLiteLedgerStore::assetFacts() {
    std::unordered_map<std::string, AssetFacts> facts;
    try {
        auto query = db_.prepare(assetFactsSQL);
        while (query.step()) {
            AssetFacts known;
            if (auto name = query.optionalText(1)) {
                known.dateSource = dateSourceFromName(*name);
            }
            known.warning = query.optionalText(2);
            facts.insert_or_assign(query.text(0), std::move(known));
        }
    } catch (const SQLiteError&) {
        return {};
    }
    return facts;
}

// None covers an unknown asset, one whose latest state is not done, and a failed query.
std::optional<LedgerRow> SQLiteLedgerStore::doneRow(const std::string& id) {
    try {
        auto query = db_.cached(doneRowSQL);
        query->bind(":id", id);
        if (!query->step()) {
            return std::nullopt;
        }
        return readRow(*query);
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

// Returns current and earlier copies alike, in path order; the current flag tells them apart.
std::vector<ArchivedSidecar> SQLiteLedgerStore::sidecarsOf(const std::string& assetId) {
    std::vector<ArchivedSidecar> sidecars;
    try {
        auto query = db_.cached(sidecarsOfSQL);
        query->bind(":asset_id", assetId);
        while (query->step()) {
            ArchivedSidecar sidecar;
            sidecar.relativePath = query->text(0);
            sidecar.assetId = query->text(1);
            sidecar.describesPath = query->text(2);
            sidecar.sourceName = query->text(3);
            sidecar.sourceVersion = query->optionalText(4);
            sidecar.current = query->int64(5) != 0;
            sidecar.bytes = query->int64(6);
            // The row type has no optional digest, so a NULL in the ledger becomes an empty
            // string.
            sidecar.digest = query->optionalText(7).value_or("");
            sidecars.push_back(std::move(sidecar));
        }
    } catch (const SQLiteError&) {
        // A ledger not yet upgraded (opened read-only) has no sidecars recorded.
        return {};
    }
    return sidecars;
}

void SQLiteLedgerStore::forEachCurrentSidecar(
    const std::function<void(const CurrentSidecar&)>& visit) {
    try {
        SqliteStatement query = db_.prepare(currentSidecarsSQL);
        while (query.step()) {
            const std::string assetId = query.text(0);
            const std::string sourceName = query.text(1);
            const std::string sourceVersion = query.text(2);
            visit(CurrentSidecar{assetId, sourceName, sourceVersion, query.int64(3) != 0});
        }
    } catch (const SQLiteError&) {
        // A ledger not yet upgraded (opened read-only) has no sidecars recorded.
    }
}

void SQLiteLedgerStore::recordSidecars(const std::vector<ArchivedSidecar>& sidecars) {
    requireOpen();
    try {
        SqliteTransaction transaction(db_);
        writeSidecars(sidecars, secondsNow());
        transaction.commit();
    } catch (const SQLiteError& error) {
        throw LedgerError::writeFailed(error);
    }
}

void SQLiteLedgerStore::recordAll(const std::vector<LedgerEntry>& entries, double syncedAt) {
    requireOpen();
    try {
        if (!writingBatches_) {
            // Each batch inserts rows under random identifiers and paths, touching index pages
            // all over the file; past some 20 000 assets those no longer fit the default 2 MB
            // of pages and every batch reads them back. Raised only once something is written,
            // so a run that finds nothing to do keeps its memory small.
            db_.exec(("PRAGMA cache_size=-" + std::to_string(batchCacheKiB) + ";").c_str());
            // A batch dirties more pages than SQLite's automatic checkpoint allows the log, so
            // every commit would also copy the log into the ledger and wait for the disk twice,
            // inside the caller's commit (the engine holds its mutex there). The caller makes
            // periodic checkpoints of its own instead (see the interface).
            db_.exec("PRAGMA wal_autocheckpoint=0;");
            writingBatches_ = true;
        }
        SqliteTransaction transaction(db_);
        for (const LedgerEntry& entry : entries) {
            if (entry.done) {
                writeDone(*entry.done, syncedAt);
            }
            writeSidecars(entry.sidecars, syncedAt);
        }
        transaction.commit();
    } catch (const SQLiteError& error) {
        throw LedgerError::writeFailed(error);
    }
}

void SQLiteLedgerStore::writeSidecars(const std::vector<ArchivedSidecar>& sidecars,
                                      double recordedAt) {
    for (const ArchivedSidecar& sidecar : sidecars) {
        auto s = db_.cached(writeSidecarSQL);
        s->bind(":relative_path", sidecar.relativePath)
            .bind(":asset_id", sidecar.assetId)
            .bind(":describes_path", sidecar.describesPath)
            .bind(":source_name", sidecar.sourceName)
            .bind(":source_version", sidecar.sourceVersion)
            .bind(":is_current", sidecar.current)
            .bind(":bytes", sidecar.bytes)
            .bind(":algorithm", std::string(ContentHash::algorithm))
            .bind(":digest", sidecar.digest)
            .bind(":recorded_at", recordedAt);
        s->run();
    }
}

// Sums the size column of done rows, so sidecars are not included. A failed query also answers 0.
std::int64_t SQLiteLedgerStore::doneBytes() {
    try {
        auto query = db_.prepare(doneBytesSQL);
        return query.step() ? query.int64(0) : 0;
    } catch (const SQLiteError&) {
        return 0;
    }
}

std::optional<std::vector<std::int64_t>> SQLiteLedgerStore::archivedFileSizes() {
    try {
        auto query = db_.prepare(archivedFileSizesSQL);
        std::vector<std::int64_t> sizes;
        while (query.step()) {
            const std::optional<std::int64_t> bytes = query.optionalInt64(0);
            if (!bytes) {
                return std::nullopt;
            }
            sizes.push_back(*bytes);
        }
        return sizes;
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

// An error part way keeps the ids read so far, so the set may be short, but each id in it was read
// from a done row.
std::unordered_set<std::string> SQLiteLedgerStore::doneIDs() {
    std::unordered_set<std::string> ids;
    try {
        auto query = db_.prepare(doneIDsSQL);
        while (query.step()) {
            if (auto id = query.optionalText(0)) {
                ids.insert(std::move(*id));
            }
        }
    } catch (const SQLiteError&) {
    }
    return ids;
}

// Best effort: a refused write is dropped without a word, and the store is not required to be
// open. Read the value back with metaInt if it matters that it was kept.
void SQLiteLedgerStore::setMeta(const std::string& key, std::int64_t value) {
    try {
        auto write = db_.prepare(setMetaSQL);
        write.bind(":key", key).bind(":value", value).run();
    } catch (const SQLiteError&) {
    }
}

// A key that was never set gives none, so a stored 0 remains a value of its own.
std::optional<std::int64_t> SQLiteLedgerStore::metaInt(const std::string& key) {
    try {
        auto query = db_.prepare(metaIntSQL);
        query.bind(":key", key);
        if (!query.step()) {
            return std::nullopt;
        }
        return query.int64(0);
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

std::vector<LedgerRow> SQLiteLedgerStore::rows(const std::optional<std::string>& status) {
    return readRows(status, false);
}

// Strict decides what a failed query means. With false the rows read so far are returned; with
// true the SQLiteError is passed on, as exportCSV needs in order not to write a shortened report.
std::vector<LedgerRow> SQLiteLedgerStore::readRows(const std::optional<std::string>& status,
                                                   bool strict) {
    std::vector<LedgerRow> result;
    try {
        auto query = db_.prepare(status ? rowsWithStatusSQL : allRowsSQL);
        if (status) {
            query.bind(":status", *status);
        }
        while (query.step()) {
            result.push_back(readRow(query));
        }
    } catch (const SQLiteError&) {
        if (strict) {
            throw;
        }
    }
    return result;
}

// Throws when the report would overwrite the ledger or one of its side files. Identity catches
// links to an existing file; the name comparison catches a side file that does not exist yet but
// that SQLite may create later.
void SQLiteLedgerStore::refuseLedgerTarget(const fs::path& to) const {
    const fs::path target = normalized(to);
    const auto targetIdentity = identityOf(to);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path companion = path_.string() + suffix;
        const auto companionIdentity = identityOf(companion);
        // Both files must exist for this to hold; two missing files must not count as the same
        // one.
        const bool sameFile = targetIdentity && companionIdentity &&
                              targetIdentity->device == companionIdentity->device &&
                              targetIdentity->inode == companionIdentity->inode;
        // A disk that ignores case (the usual archive disk) would write a case variant of the
        // name into the ledger's own file; one that does not loses nothing by the refusal.
        const fs::path expected = normalized(companion);
        // The folder must match exactly after normalizing, and only the file name ignores case:
        // for a ledger a.db, the target A.DB-WAL in the same folder is refused.
        const bool samePath =
            target.parent_path() == expected.parent_path() &&
            equalIgnoringASCIICase(target.filename().string(), expected.filename().string());
        if (sameFile || samePath) {
            throw LedgerError::message("The report can't be saved as " + quoted(to) +
                                       ": that file is part of the archive's ledger. Choose "
                                       "another name or folder for the report.");
        }
    }
}

// The target is checked and the rows are read before anything is written, so a refusal or a failed
// read leaves an existing report untouched. A read failure leaves here as SQLiteError, not as a
// LedgerError.
void SQLiteLedgerStore::exportCSV(const fs::path& to, LedgerReport::Columns columns) {
    requireOpen();
    refuseLedgerTarget(to);
    const std::vector<LedgerRow> rows = readRows(std::nullopt, true);
    if (columns == LedgerReport::Columns::standard) {
        AtomicFile::write(to, LedgerReport::csv(rows));
        return;
    }
    // The facts are read leniently, unlike the rows: when they cannot be read, the map is empty
    // and the report is still written.
    AtomicFile::write(to, LedgerReport::csv(rows, assetFacts()));
}

std::vector<DonePathsEntry> SQLiteLedgerStore::donePaths() {
    return readDonePaths(false);
}

std::vector<DonePathsEntry> SQLiteLedgerStore::readDonePaths(bool strict) {
    std::vector<DonePathsEntry> result;
    try {
        readDonePathRows([&](const DonePathsEntry& entry) { result.push_back(entry); });
    } catch (const SQLiteError&) {
        if (strict) {
            throw;
        }
        return {};
    }
    return result;
}

bool SQLiteLedgerStore::visitDonePaths(const std::function<void(const DonePathsEntry&)>& visit) {
    try {
        readDonePathRows(visit);
    } catch (const SQLiteError&) {
        return false;
    }
    return true;
}

void SQLiteLedgerStore::readDonePathRows(const std::function<void(const DonePathsEntry&)>& visit) {
    auto query = db_.prepare(donePathsSQL);
    DonePathsEntry entry;
    while (query.step()) {
        entry.id = query.text(0);
        entry.paths.clear();
        for (int column = 1; column <= 5; ++column) {
            if (auto path = query.optionalText(column)) {
                entry.paths.push_back(std::move(*path));
            }
        }
        entry.bytes = query.int64(6);
        visit(entry);
    }
}

// Copies what the write-ahead log holds into the main database file, so that the file depends less
// on the log beside it.
void SQLiteLedgerStore::checkpoint() {
    db_.checkpoint();
}

void SQLiteLedgerStore::close() {
    db_.close();
}

std::optional<std::string> SQLiteLedgerStore::encodeAlbums(const std::vector<std::string>& albums) {
    if (albums.empty()) {
        return std::nullopt;
    }
    const std::string compact =
        nlohmann::json(albums).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
    // With exceptions turned off, malformed text gives a discarded value, which is not an array
    // and so ends as an empty list below.
    const nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_array()) {
        return {};
    }
    std::vector<std::string> albums;
    albums.reserve(parsed.size());
    for (const auto& element : parsed) {
        // One element that is not a string voids the whole list, so the result is never a partial
        // set of names.
        if (!element.is_string()) {
            return {};
        }
        albums.push_back(element.get<std::string>());
    }
    return albums;
}

// Forwards to the report's own rule, so fields escaped through the store match those in the
// exported file.
std::string SQLiteLedgerStore::csvEscape(std::string_view field) {
    return LedgerReport::csvEscape(field);
}

} // namespace harbory
