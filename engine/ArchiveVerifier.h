// Proves that an archive still holds what its ledger says it holds, file by file, and lists what
// the date folders hold that the ledger does not know. Used by `harbory-cli verify` and by the
// desktop application's archive check.
//
// Quick: every file is looked at (never through a symbolic link: a link is a finding) and
// compared with its recorded size. Full: every file is also read to its end, its digest compared
// with the recorded one. Files without a recorded digest (older ledgers) are checked by size and
// by the media check the engine ran when it wrote them (an image opens, a movie has its video and
// its samples; other files are not empty). A file whose digest matches is intact even when it
// does not open: it was damaged in the library and archived as it was.
//
// Verifying only reads: it never writes, renames or removes anything in the archive.
//
// Threads: run() blocks its caller until the check is over and calls the callbacks on that
// thread, in order. cancel() may be called from any thread while run() is working; run() then
// returns at the next file or read chunk with `cancelled` set.
#pragma once

#include "core/ArchivedFile.h"
#include "core/LedgerStore.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

// The reason damaged assets are marked failed with, by `verify --mark-damaged` and by the app's
// archive check alike; the next sync copies them again.
inline constexpr const char* damagedInArchiveReason = "damaged in the archive — will copy again";

enum class VerifyFindingKind {
    // Nothing at the recorded path (or a folder on its way is gone).
    missing,
    // Same size but other bytes than recorded, or more bytes than recorded.
    changed,
    // Fewer bytes than recorded.
    truncated,
    // Cannot be read, or no longer opens as a photo or video.
    unreadable,
    // A symbolic link, a folder or another special file where a file should be (or a link in
    // place of a date folder on its path).
    notRegularFile,
    // A file in the date folders that the ledger does not list.
    unknown,
    // A leftover "*.part" file of an interrupted copy.
    unknownTemporary,
};

// "missing", "changed", "truncated", "unreadable", "not-a-file", "unknown", "unknown-temporary":
// the names written to reports.
std::string_view rawValue(VerifyFindingKind kind);

// True for the findings that mean an archived file is damaged (all but the unknown kinds).
constexpr bool isDamage(VerifyFindingKind kind) {
    return kind != VerifyFindingKind::unknown && kind != VerifyFindingKind::unknownTemporary;
}

struct VerifyFinding {
    VerifyFindingKind kind = VerifyFindingKind::missing;
    // Archive-relative path ("/" separators).
    std::string relativePath;
    // The asset the ledger attributes the file to; empty for unknown files.
    std::string assetId;
    // A short human-readable detail ("12 bytes, recorded 40", "a symbolic link").
    std::string detail;

    bool operator==(const VerifyFinding&) const = default;
};

struct VerifyProgress {
    long long filesDone = 0;
    long long filesTotal = 0;
    // Bytes read so far and to read in all (zero in quick mode, where nothing is read).
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
};

struct VerifySummary {
    long long filesChecked = 0;
    std::int64_t bytesRead = 0;
    // Files checked without a recorded digest (by size and media only).
    long long filesWithoutDigest = 0;
    std::map<VerifyFindingKind, long long> counts;
    // The assets with at least one damaged file.
    std::set<std::string> damagedAssets;
    bool cancelled = false;

    long long findings() const;
    // No finding and not cancelled.
    bool intact() const { return !cancelled && findings() == 0; }
};

class ArchiveVerifier {
public:
    struct Options {
        bool quick = false;
    };

    struct Callbacks {
        // After each file, and within large files every few megabytes.
        std::function<void(const VerifyProgress&)> progress;
        // Each finding, as soon as it is known; unknown files come after all recorded files.
        std::function<void(const VerifyFinding&)> finding;
        // Full mode: each recorded file that passed every check, with the byte count and
        // digest measured now (what `verify --record-missing` stores for files without one).
        std::function<void(const ArchivedFile&)> intact;
    };

    // Checks `files` (the ledger's archivedFiles()) under the archive folder `root`, then lists
    // unknown files in its date folders. Never throws: a file that cannot be examined is a
    // finding; a root that cannot be opened makes every file missing.
    VerifySummary run(const std::filesystem::path& root, const std::vector<ArchivedFile>& files,
                      const Options& options, const Callbacks& callbacks);

    // Asks run() to stop; called before run() starts, run() checks nothing. One instance per
    // check.
    void cancel() { cancelled_ = true; }

private:
    std::atomic<bool> cancelled_{false};
};

// Marks the done assets among `damagedAssets` failed with damagedInArchiveReason at `syncedAt`,
// keeping the rest of each row, so that the next sync copies them again from the library. Ids
// without a done row are passed over. Answers how many were marked; throws what the ledger's
// writes throw (the marks written before the failure stay).
long long markDamagedToCopyAgain(LedgerStore& ledger, const std::set<std::string>& damagedAssets,
                                 double syncedAt);

} // namespace harbory
