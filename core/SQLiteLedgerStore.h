// The ledger on disk: the SQLite file ".harbory-ledger.sqlite" in the archive root, in WAL mode
// with a 5000 ms busy timeout. The engine keeps one read-write store for a whole run; the
// controller opens short-lived read-write or read-only stores on the same file.
//
// Threads: the connection is opened with SQLite's default threading mode and the store keeps
// prepared statements between calls without a lock, so one instance must be used by one thread
// (or one serialized context) at a time. Different instances on the same file may run on
// different threads at the same time; SQLite's file locks, the write-ahead log and the busy
// timeout coordinate them. The static functions are pure and safe on any thread.
#pragma once

#include "core/LedgerStore.h"
#include "core/SqliteConnection.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

// The paths one done asset occupies in the archive, with its recorded size.
struct DonePathsEntry {
    std::string id;
    // Primary, paired, edited, alternate and edited-paired paths that are set, in that order.
    std::vector<std::string> paths;
    std::int64_t bytes = 0;

    bool operator==(const DonePathsEntry&) const = default;
};

class SQLiteLedgerStore final : public LedgerStore {
public:
    static constexpr std::string_view fileName = ".harbory-ledger.sqlite";

    // Opens the ledger file at `path`.
    //
    // Read-write creates a missing file and brings an earlier format up to date in one
    // transaction (LedgerSchema). It refuses, before changing anything, a ledger it could not
    // record in: LedgerError::readOnly when the file, its companions or its folder cannot be
    // written (a read-only disk included), LedgerError::newerVersion when a newer version wrote
    // it. Throws LedgerError ("open failed: …") when SQLite cannot open the file, SQLiteError
    // ("exec failed: …") when it cannot be set up (not a database), and LedgerError when the
    // upgrade fails (the file is then left as it was).
    //
    // Read-only never creates or changes a file, and reads ledgers of any version. In a folder
    // that cannot be written (a read-only disk) a ledger in write-ahead-log mode cannot be read
    // the usual way; it is then opened immutable, so it still shows what it holds. Throws
    // LedgerError ("open failed: …") when the file cannot be opened.
    SQLiteLedgerStore(const std::filesystem::path& path, bool readOnly);
    // Opens the ledger inside the archive folder `at`.
    static std::unique_ptr<SQLiteLedgerStore> openIn(const std::filesystem::path& at,
                                                     bool readOnly);

    ~SQLiteLedgerStore() override;
    SQLiteLedgerStore(const SQLiteLedgerStore&) = delete;
    SQLiteLedgerStore& operator=(const SQLiteLedgerStore&) = delete;

    using LedgerStore::exportCSV;
    using LedgerStore::markFailed;
    using LedgerStore::rows;

    bool isDone(const std::string& id) override;
    std::optional<std::int64_t> doneByteSize(const std::string& id) override;
    bool isPathTaken(const std::string& relativePath, const std::string& excluding) override;
    bool isPathOf(const std::string& relativePath, const std::string& id) override;
    void markDone(const ExportedAsset& asset, double syncedAt) override;
    void markFailed(const std::string& id, const std::string& filename,
                    std::optional<double> creationDate, std::int64_t bytes,
                    const std::string& error, double syncedAt, std::int64_t width,
                    std::int64_t height, const std::string& kind, bool isLive,
                    const AssetFacts& facts) override;
    void setFavorite(const std::string& id, bool favorite) override;
    LedgerCounts counts() override;
    std::int64_t doneBytes() override;
    std::unordered_set<std::string> doneIDs() override;
    void setMeta(const std::string& key, std::int64_t value) override;
    std::optional<std::int64_t> metaInt(const std::string& key) override;
    std::vector<ArchivedFile> archivedFiles() override;
    void recordDigests(const std::vector<ArchivedFile>& files) override;
    std::vector<LedgerRow> rows(const std::optional<std::string>& status) override;
    // Empty for a ledger written before facts were kept.
    std::unordered_map<std::string, AssetFacts> assetFacts() override;
    std::vector<std::string> archivedFilesWith(const std::string& digest,
                                               std::int64_t bytes) override;
    std::optional<std::string> recordedDigestOf(const std::string& relativePath,
                                                const std::string& id) override;
    std::optional<std::vector<std::int64_t>> archivedFileSizes() override;
    std::optional<LedgerRow> doneRow(const std::string& id) override;
    std::vector<ArchivedSidecar> sidecarsOf(const std::string& assetId) override;
    void forEachCurrentSidecar(const std::function<void(const CurrentSidecar&)>& visit) override;
    void recordSidecars(const std::vector<ArchivedSidecar>& sidecars) override;
    void recordAll(const std::vector<LedgerEntry>& entries, double syncedAt) override;
    // Fails (and leaves any existing report untouched) when the rows cannot be read completely,
    // so an unreadable ledger never yields a report that looks empty. Refuses with LedgerError,
    // before writing anything, a target that is the ledger or one of its companion files
    // (-wal, -shm, -journal), judged by the file it names and by its path.
    void exportCSV(const std::filesystem::path& to, LedgerReport::Columns columns) override;
    void checkpoint() override;
    void close() override;

    // Every done asset with the paths it occupies; empty when the ledger cannot be read.
    std::vector<DonePathsEntry> donePaths();
    // The same rows handed to `visit` one at a time, so that a large ledger is never held whole.
    // Answers false when the ledger could not be read to its end (some rows may have been
    // visited).
    bool visitDonePaths(const std::function<void(const DonePathsEntry&)>& visit);

    // The ledger file this store opened, as an absolute path.
    const std::filesystem::path& path() const { return path_; }
    // True when the ledger was opened immutable (read-only, in a folder that cannot be written).
    bool isImmutable() const { return immutable_; }

    // Album titles as the compact JSON array stored in the albums column ("/" written as "\/",
    // other characters as UTF-8); none for an empty list. A title that is not valid UTF-8 (a
    // folder name in an old 8-bit encoding) is kept with each invalid byte written as U+FFFD,
    // so the asset does not lose its albums.
    static std::optional<std::string> encodeAlbums(const std::vector<std::string>& albums);
    // The titles of a stored albums value; empty for none or anything but a JSON string array.
    static std::vector<std::string> decodeAlbums(const std::optional<std::string>& text);
    // One CSV field of the report, quoted when it holds a comma, a double quote or a line feed.
    static std::string csvEscape(std::string_view field);

private:
    void openForWriting();
    void openForReading();
    void requireOpen() const;
    // Reads rows; with `strict` a statement or step failure throws instead of ending the list.
    std::vector<LedgerRow> readRows(const std::optional<std::string>& status, bool strict);
    std::vector<DonePathsEntry> readDonePaths(bool strict);
    // Throws SQLiteError when a statement or step fails.
    void readDonePathRows(const std::function<void(const DonePathsEntry&)>& visit);
    void writeAsset(const char* sql, const ExportedAsset& asset, const std::string& status,
                    const std::optional<std::string>& error, double syncedAt);
    void writeFacts(const std::string& assetId, const AssetFacts& facts, double recordedAt);
    // The writes of markDone and recordSidecars, inside a transaction the caller holds.
    void writeDone(const ExportedAsset& asset, double syncedAt);
    void writeSidecars(const std::vector<ArchivedSidecar>& sidecars, double recordedAt);
    void writeDigest(const ArchivedFile& file, const std::string& assetId, double recordedAt);
    void refuseLedgerTarget(const std::filesystem::path& to) const;

    std::filesystem::path path_;
    bool immutable_ = false;
    // Whether batches have been recorded through this connection, which then keeps more pages.
    bool writingBatches_ = false;
    SqliteConnection db_;
};

} // namespace harbory
