// Remembers each asset's byte size across launches in "size-cache.sqlite" in the support folder,
// so a library scan only asks the photo library about assets it has not seen before. Each scan
// takes a new generation, stores or touches the entries it sees with it, and finally prunes
// entries that none of the last keepGenerations + 1 scans has seen (deleted assets).
//
// One instance belongs to one scan and is used from one thread (or serialized context) at a
// time; it has no lock. Other instances on the same file are coordinated by SQLite's busy
// timeout. Only construction throws; every other operation swallows its failures and answers a
// neutral value (none, 0) or does nothing, since a lost entry only costs a recomputation.
#pragma once

#include "core/SqliteConnection.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harbory {

class SizeCache {
public:
    // A failure to open or set up the cache file; what() is the user-readable description
    // ("open failed: …", "exec failed: …").
    class CacheError : public std::runtime_error {
    public:
        explicit CacheError(const std::string& message) : std::runtime_error(message) {}
    };

    static constexpr std::string_view fileName = "size-cache.sqlite";
    static constexpr std::int64_t keepGenerations = 5;

    // "size-cache.sqlite" in the support folder; throws PlatformError when the lookup fails.
    static std::filesystem::path defaultURL();

    // Opens (creating when missing) the cache at defaultURL or at `path`. Throws CacheError when
    // the file cannot be opened or set up, PlatformError when the support folder is unavailable.
    SizeCache();
    explicit SizeCache(const std::filesystem::path& path);
    ~SizeCache();

    SizeCache(const SizeCache&) = delete;
    SizeCache& operator=(const SizeCache&) = delete;

    // Stores and returns the generation after the current one (1 for a new cache).
    std::int64_t nextGeneration();
    // The most recent scan's generation; 0 when none was taken.
    std::int64_t currentGeneration();

    std::optional<std::int64_t> byteSize(std::string_view id);
    // byteSize of each id, in order, read in one read transaction: outside a transaction every
    // lookup takes and releases SQLite's file and log locks on its own, which a scan of many
    // thousand assets pays for per asset.
    std::vector<std::optional<std::int64_t>> byteSizes(const std::vector<std::string>& ids);
    std::int64_t count();

    // Inserts or replaces the entries in one transaction, stamped with `generation`.
    void store(const std::vector<std::pair<std::string, std::int64_t>>& entries,
               std::int64_t generation);
    // Marks existing entries as seen by `generation` in one transaction; unknown ids are skipped.
    void touch(const std::vector<std::string>& ids, std::int64_t generation);
    // Deletes the entries whose generation is below `olderThan`; nothing when it is below 1.
    void prune(std::int64_t olderThan);

    // Releases the statement and the connection; later calls answer neutral values. Harmless twice.
    void close();

private:
    std::optional<std::int64_t> storedGeneration();

    SqliteConnection db_;
};

} // namespace harbory
