// The storage interface of the ledger: which assets are in the archive, which paths are taken,
// and the run-level facts. SQLiteLedgerStore is its one implementation; Ledger and tests may
// install others.
//
// Queries never throw: on any storage failure they answer false, none, zero or an empty
// collection. markDone, markFailed and exportCSV throw LedgerError, SQLiteError or (for the
// report file) PlatformError.
//
// An instance has no lock of its own: one thread (or one serialized context) at a time. Separate
// instances on the same file may be used from different threads at once.
#pragma once

#include "core/ArchivedFile.h"
#include "core/ArchivedSidecar.h"
#include "core/ExportedAsset.h"
#include "core/LedgerEntry.h"
#include "core/LedgerReport.h"
#include "core/LedgerRow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace harbory {

struct LedgerCounts {
    std::int64_t done = 0;
    std::int64_t failed = 0;
    // Done assets whose only date was their file's modification time.
    std::int64_t datedByFileTime = 0;
    // Done assets whose original was copied as it is although it is not a complete image or
    // movie (a warning is recorded for each).
    std::int64_t damaged = 0;

    bool operator==(const LedgerCounts&) const = default;
};

class LedgerStore {
public:
    virtual ~LedgerStore() = default;

    virtual bool isDone(const std::string& id) = 0;
    // The recorded byte count of a done asset; none when the asset is not done.
    virtual std::optional<std::int64_t> doneByteSize(const std::string& id) = 0;
    // True when a done asset other than `excluding` uses `relativePath`, or a path that differs
    // from it only in ASCII case, as any of its paths. An empty path is never taken.
    virtual bool isPathTaken(const std::string& relativePath, const std::string& excluding) = 0;
    // True when the row of asset `id`, done or failed, lists `relativePath` (ignoring ASCII case)
    // as one of its paths: a file the archive holds for that asset, which a new copy of the same
    // asset may replace. A failed row keeps the paths of the copy it replaced (a damaged file
    // marked for copying again, a re-export whose check failed).
    virtual bool isPathOf(const std::string& relativePath, const std::string& id) = 0;

    // Records the asset as done, replacing everything known about it, its files' digests
    // (asset.files) and its facts (asset.facts) included, in one transaction.
    virtual void markDone(const ExportedAsset& asset, double syncedAt) = 0;
    // Records a failure. For an asset already in the ledger only status, error and syncedAt
    // change, so its paths and facts survive; a new asset gets a full row without paths.
    // `facts`, when not empty, replace the asset's recorded facts in the same transaction.
    virtual void markFailed(const std::string& id, const std::string& filename,
                            std::optional<double> creationDate, std::int64_t bytes,
                            const std::string& error, double syncedAt, std::int64_t width,
                            std::int64_t height, const std::string& kind, bool isLive,
                            const AssetFacts& facts) = 0;

    // Records whether a done asset is a favourite, when the library's answer changed after it was
    // archived (a rating set later in a sidecar); nothing else of its row changes. Throws like
    // markDone. A store that keeps no rows ignores it.
    virtual void setFavorite(const std::string& id, bool favorite) {
        (void)id;
        (void)favorite;
    }

    virtual LedgerCounts counts() = 0;
    // Sum of the byte counts of done assets.
    virtual std::int64_t doneBytes() = 0;
    virtual std::unordered_set<std::string> doneIDs() = 0;

    // Stores a run-level fact; failures are ignored.
    virtual void setMeta(const std::string& key, std::int64_t value) = 0;
    virtual std::optional<std::int64_t> metaInt(const std::string& key) = 0;

    // Every path of every done asset, and every archived sidecar copy, with the byte count and
    // digest recorded for that file when known; ordered by path.
    virtual std::vector<ArchivedFile> archivedFiles() = 0;
    // Stores the byte count and digest of files already recorded as a done asset's paths
    // (`verify --record-missing`); files the ledger does not list are ignored. Throws like
    // markDone.
    virtual void recordDigests(const std::vector<ArchivedFile>& files) = 0;

    // Paths (relative to the archive) of files that done assets recorded with exactly this
    // ContentHash digest and byte count, oldest record first, at most a few. Whether each file
    // still holds those bytes is for the caller to check. A store that keeps no digests finds
    // none.
    virtual std::vector<std::string> archivedFilesWith(const std::string& digest,
                                                       std::int64_t bytes) {
        (void)digest;
        (void)bytes;
        return {};
    }

    // The ContentHash digest recorded for asset `id`'s file at `relativePath`; none when none
    // is (a file recorded before digests were kept, a store that keeps none).
    virtual std::optional<std::string> recordedDigestOf(const std::string& relativePath,
                                                        const std::string& id) {
        (void)relativePath;
        (void)id;
        return std::nullopt;
    }

    // The distinct byte counts recorded for the files of done assets, ascending: a file of any
    // other size holds none of their bytes. None when some such file has no recorded byte count
    // (recorded before counts were kept) or the ledger cannot be read; a store that keeps no
    // counts answers none.
    virtual std::optional<std::vector<std::int64_t>> archivedFileSizes() { return std::nullopt; }

    // The asset's row when it is done; none otherwise.
    virtual std::optional<LedgerRow> doneRow(const std::string& id) = 0;
    // Every sidecar copy recorded for the asset, current ones and earlier versions, by path.
    virtual std::vector<ArchivedSidecar> sidecarsOf(const std::string& assetId) = 0;
    // What a no-op sync needs to know of one current sidecar copy of a done asset.
    struct CurrentSidecar {
        const std::string& assetId;
        const std::string& sourceName;
        const std::string& sourceVersion;
        bool assetIsFavorite = false;
    };
    // Every current sidecar copy of a done asset that has a source version, in one pass; none
    // for a store that keeps no sidecars (its callers then ask per asset).
    virtual void forEachCurrentSidecar(const std::function<void(const CurrentSidecar&)>& visit) {
        (void)visit;
    }
    // Records sidecar copies (by their relative path, replacing what was recorded for that path)
    // in one transaction. Throws like markDone.
    virtual void recordSidecars(const std::vector<ArchivedSidecar>& sidecars) = 0;
    // Records every entry as markDone and recordSidecars would, all in one transaction: every
    // entry or, when it throws, none. Throws like markDone. A store with a write-ahead log stops
    // checkpointing it on its own once it records batches: the caller checkpoints (checkpoint(),
    // or another connection's) every so many batches, and closing checkpoints too.
    virtual void recordAll(const std::vector<LedgerEntry>& entries, double syncedAt) = 0;

    // Rows with the given status (all rows when none), by ascending creation date, rows without
    // a date first.
    virtual std::vector<LedgerRow> rows(const std::optional<std::string>& status) = 0;
    // The recorded facts of every asset that has any, by asset id.
    virtual std::unordered_map<std::string, AssetFacts> assetFacts() = 0;
    // Writes the CSV report of every row to `to`, replacing the file atomically; `columns` adds
    // the recorded facts after the standard columns.
    virtual void exportCSV(const std::filesystem::path& to, LedgerReport::Columns columns) = 0;

    // A passive write-ahead-log checkpoint; never blocks writers, never fails.
    virtual void checkpoint() = 0;
    // Releases the connection; closing twice is harmless.
    virtual void close() = 0;

    std::vector<LedgerRow> rows() { return rows(std::nullopt); }
    void exportCSV(const std::filesystem::path& to) {
        exportCSV(to, LedgerReport::Columns::standard);
    }

    // A failure recorded without media facts: width and height 0, kind "photo", not live.
    void markFailed(const std::string& id, const std::string& filename,
                    std::optional<double> creationDate, std::int64_t bytes,
                    const std::string& error, double syncedAt) {
        markFailed(id, filename, creationDate, bytes, error, syncedAt, 0, 0, "photo", false, {});
    }
};

} // namespace harbory
