// The folder library's memory of the files it has read: for each file (by library root and
// path below it) its size, modification time, device and inode, content digest and media facts
// (the capture time as the file states it, never an instant of the zone the listing ran in),
// in an SQLite file ("folder-index.sqlite" in the support folder by default). A listing asks it
// first; only files whose size, modification time or inode change time changed are read again.
// The change time is what catches a photo manager that rewrites a file in place and then puts
// its size and modification time back; a change of permissions or owner moves it too, and such
// a file is read again and keeps its digest. A file found under a new path with the same device,
// inode, size, modification time and change time (one of its folders was moved or renamed) is
// taken over without reading it. Renaming the file itself moves its change time, exactly as an
// edit in place does, so a renamed file is read again: its bytes tell whether it is the same.
// Entries written before change times were kept take the file's change time the first time they are
// answered, so an upgrade does not read the whole library again. Entries of the root not seen
// during a listing are dropped when it finishes. An index file of an older layout is brought up to
// date where its rows still hold (SqliteMigrations) and started over where they do not; one of a
// newer layout is started over: reading the files again is always right. An entry may lack the
// digests (a media file whose facts were read without reading it whole); learn() adds them once
// something has read the file.
//
// One FolderIndex serves one listing on one thread. It is a cache: when the file cannot be
// opened or written, it keeps its entries in memory for this listing and never throws.
#pragma once

#include "core/MediaFacts.h"
#include "core/SqliteConnection.h"
#include "core/SqliteTransaction.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

// What identifies one version of a file without reading it.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    // Nanoseconds since 1970-01-01T00:00:00Z.
    std::int64_t modifiedNs = 0;
    // The inode's last change (contents or attributes), in the same unit.
    std::int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

struct IndexedFile {
    // Lower-case hex SHA-256 of the content; empty when the file was listed without reading it
    // whole (its facts come from what the metadata readers read of it).
    std::string digest;
    // ContentHash's digest of the same bytes (what the ledger keeps of archived files); empty
    // for entries written before the index kept it.
    std::string contentHash;
    // For a sidecar (an XMP or Takeout JSON file beside a photo): its date as captureTime.
    MediaFacts facts;
    // An image listed from its header alone (MediaFactsReader::readImageHeader): its facts do not
    // prove it complete, whatever later reads of it (for its digests) found.
    bool headerOnly = false;

    bool operator==(const IndexedFile&) const = default;
};

class FolderIndex {
public:
    inline static constexpr const char* defaultFileName = "folder-index.sqlite";

    FolderIndex(const std::filesystem::path& file, std::string root);
    // Commits what was written; entries not seen stay unless finish() ran.
    ~FolderIndex();
    FolderIndex(const FolderIndex&) = delete;
    FolderIndex& operator=(const FolderIndex&) = delete;

    // The entry for the file at `relativePath` when its stamp still matches (or when the same
    // unchanged file is known under another path); marks it seen.
    std::optional<IndexedFile> find(const std::string& relativePath, const FileStamp& stamp);
    // Records what was read from the file; marks it seen.
    void remember(const std::string& relativePath, const FileStamp& stamp,
                  const IndexedFile& entry);
    // Puts the digests of the file at `relativePath`, read after a listing remembered it without
    // them, into its entry, when the entry still describes the same version of the file (its
    // stamp). Does not mark it seen: any FolderIndex of the same file may take what was learned,
    // one opened for that alone or the one of a listing.
    void learn(const std::string& relativePath, const FileStamp& stamp, const std::string& digest,
               const std::string& contentHash);
    // Drops every entry of the root that was not seen since this index was opened, and commits.
    // Call it only after a complete walk: a walk that stopped early would drop entries of files
    // that still exist.
    void finish();

private:
    // A row as the look-up by path reads it.
    struct PathRow {
        // The file's name in its folder (folder scans only).
        std::string name;
        // Handed out already by rowAt, or about to be rewritten: asked of the file instead.
        bool taken = false;
        std::int64_t row = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t device = 0;
        std::int64_t inode = 0;
        std::optional<std::int64_t> changedNs;
        IndexedFile entry;
    };

    // The row of the file at `relativePath`, if any; a row of the folder scan is handed over
    // once, and asked of the file after that. Throws SQLiteError.
    std::optional<PathRow> rowAt(const std::string& relativePath);
    // Reads the rows of the files directly in `folder` (with its trailing "/") into
    // folderRows_. Throws SQLiteError.
    void loadFolder(const std::string& folder);
    // The folder scan's row of the file `name`; null when it has none.
    PathRow* folderRow(std::string_view name);
    // Forgets what folderRows_ holds of `relativePath`, which is about to be written.
    void forgetRow(const std::string& relativePath);
    void write(const std::string& relativePath, const FileStamp& stamp, const IndexedFile& entry);
    void touch(std::int64_t row, const FileStamp& stamp);
    void countWrite();
    // Commits the open batch of writes and, unless `closing`, begins the next one.
    void commitBatch(bool closing = false);

    std::string root_;
    // The index file, or one in memory when the file cannot be used; closed only when neither
    // could be opened, and then every question is answered "not known".
    SqliteConnection db_;
    // The writes since the last commit; declared after db_, which it refers to.
    std::optional<SqliteTransaction> batch_;
    std::int64_t generation_ = 1;
    // Rows found or written by this listing; finish() drops the root's other rows.
    std::vector<std::int64_t> seen_;
    // Some row was inserted or replaced since this index was opened.
    bool rowsWritten_ = false;
    int pendingWrites_ = 0;
    // The rows of the folder asked about last, by file name, read in one scan: a listing asks
    // about every file of a folder in turn, and one scan costs a fraction of a look-up per
    // file. Kept as this index writes its own rows.
    std::optional<std::string> cachedFolder_;
    // By name, in byte order.
    std::vector<PathRow> folderRows_;
};

} // namespace harbory
