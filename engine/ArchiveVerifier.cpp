/*
 * Compares the files a ledger lists with what the archive holds, then looks for entries the ledger
 * does not list. One run checks the files in order: it reaches the parent folder without following
 * links, examines the entry and, in full mode, reads and hashes it. Each problem goes through one
 * function that counts it, notes damaged assets and tells the caller. A second pass walks the
 * dated folders for unknown entries. A shared flag can stop the work between files, between reads
 * and during the walk. Damaged assets can afterwards be marked in the ledger for copying again.
 */
#include "engine/ArchiveVerifier.h"

#include "core/ContentHash.h"
#include "core/MetadataInspector.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// 1 MiB per read; the buffer is allocated once for each file.
constexpr std::size_t readChunk = 1 << 20;
// 8 MiB, so with full reads a large file reports progress after every eighth one.
constexpr std::int64_t progressEvery = 8 << 20;

// An open descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // The source is set to -1 so that its destructor does not close the descriptor now owned here.
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        // Without this test a self-move would close the descriptor and then keep nothing.
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

std::string errorText(int code) {
    char buffer[256] = {};
    // This uses the GNU form of strerror_r, which returns the text and may leave the buffer
    // untouched, so the returned pointer is what counts.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string kindOfNode(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    return "not a regular file";
}

// Opens folders below the archive's root one component at a time, never through a link, and
// keeps the last one open: the ledger's paths come sorted, so a day folder's files follow each
// other.
class BeneathRoot {
public:
    // The root is opened without O_NOFOLLOW, so it may itself be reached through a link. A failure
    // is not raised here: each file is then reported as missing.
    explicit BeneathRoot(const fs::path& root)
        : root_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

    // The folder holding `relativePath`, with its last component in `name`; none with `failure`
    // set when the path cannot be reached without following a link or leaving the root.
    std::optional<int> parentOf(const std::string& relativePath, std::string& name,
                                VerifyFinding& failure) {
        // For "2023/2023-12/a.jpg" the folder is "2023/2023-12" and the name "a.jpg". A path
        // without a slash has an empty folder and lies directly in the root.
        const auto slash = relativePath.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : relativePath.substr(0, slash);
        name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
        if (!root_) {
            failure = {VerifyFindingKind::missing, relativePath, {}, "the archive folder is gone"};
            return std::nullopt;
        }
        if (name.empty() || name == "." || name == "..") {
            failure = {VerifyFindingKind::notRegularFile, relativePath, {}, "not a file name"};
            return std::nullopt;
        }
        // The returned descriptor stays owned by this object. It is valid until a call for a
        // different folder replaces the cached one, so callers must neither close it nor keep it.
        if (cached_ && cachedFolder_ == folder) {
            return cached_.get();
        }
        // Dropped before the walk starts, so a walk that fails halfway leaves no cached descriptor
        // behind.
        cached_.reset();
        Descriptor current;
        std::size_t start = 0;
        while (start < folder.size()) {
            // find returns npos for the last component, and min turns that into the end of the
            // string. With "2023/2023-12" the parts are characters 0 to 3 and 5 to 11; start then
            // becomes 13 and the loop ends.
            const auto end = std::min(folder.find('/', start), folder.size());
            const std::string part = folder.substr(start, end - start);
            start = end + 1;
            // An empty part comes from a leading or doubled slash. Refusing it along with the dot
            // names means each step goes exactly one level down.
            if (part.empty() || part == "." || part == "..") {
                failure = {VerifyFindingKind::notRegularFile,
                           relativePath,
                           {},
                           "leaves the archive folder"};
                return std::nullopt;
            }
            // The first component is opened from the root, later ones from the folder opened just
            // before.
            const int base = current ? current.get() : root_.get();
            Descriptor next(
                ::openat(base, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) {
                // errno is saved at once, because building the messages below could change it.
                const int code = errno;
                if (code == ENOENT) {
                    failure = {VerifyFindingKind::missing,
                               relativePath,
                               {},
                               "the folder " + part + " is gone"};
                } else if (code == ELOOP || code == ENOTDIR) {
                    failure = {VerifyFindingKind::notRegularFile,
                               relativePath,
                               {},
                               "the folder " + part + " is a link or a file"};
                } else {
                    failure = {VerifyFindingKind::unreadable,
                               relativePath,
                               {},
                               "the folder " + part + ": " + errorText(code)};
                }
                return std::nullopt;
            }
            current = std::move(next);
        }
        // No component was walked, so the file sits in the root. The root's descriptor is already
        // held and must not be moved into the cache, where a reset would close it.
        if (!current) {
            return root_.get();
        }
        // Stored after the whole walk has succeeded, so the folder name and the descriptor always
        // belong together.
        cachedFolder_ = folder;
        cached_ = std::move(current);
        return cached_.get();
    }

    int root() const { return root_.get(); }

private:
    Descriptor root_;
    std::string cachedFolder_;
    Descriptor cached_;
};

enum class MediaCheck { image, video, nonEmpty };

// The check by the file's extension, as the engine verified the kinds it writes; RAW and other
// files are checked for content only (their pixel data is not something a header walk can
// vouch for).
MediaCheck mediaCheckFor(const std::string& name) {
    // "IMG_1.HEIC" gives "heic" and is checked as an image. A name without a dot gives an empty
    // extension, found in neither set, and is checked for content alone.
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::unordered_set<std::string> images = {
        "jpg", "jpeg", "heic", "heif", "hif", "png", "tif", "tiff", "webp", "gif", "avif"};
    static const std::unordered_set<std::string> videos = {"mov", "mp4", "m4v", "3gp"};
    if (images.contains(extension)) {
        return MediaCheck::image;
    }
    if (videos.contains(extension)) {
        return MediaCheck::video;
    }
    return MediaCheck::nonEmpty;
}

std::string sizeDetail(std::int64_t found, std::int64_t recorded) {
    return std::to_string(found) + " bytes, recorded " + std::to_string(recorded);
}

// The length selects which of the three forms is meant, and the test is on shape: digits
// everywhere except dashes at positions 4 and 7. With length 7, "2023-12" passes and "2023_12"
// does not.
bool isDateName(const std::string& name, std::size_t length) {
    // YYYY, YYYY-MM or YYYY-MM-DD.
    if (name.size() != length) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// The state of a single check: open folders, progress and summary. It keeps references to the
// options, the callbacks and the cancel flag, so these must outlive it.
class Run {
public:
    Run(const fs::path& root, const ArchiveVerifier::Options& options,
        const ArchiveVerifier::Callbacks& callbacks, const std::atomic<bool>& cancelled)
        : beneath_(root), options_(options), callbacks_(callbacks), cancelled_(cancelled) {}

    VerifySummary check(const std::vector<ArchivedFile>& files) {
        progress_.filesTotal = static_cast<long long>(files.size());
        // Quick mode reads no contents, so its byte total stays unset and the extra look at each
        // file is saved.
        if (!options_.quick) {
            progress_.bytesTotal = bytesOnDisk(files);
        }
        // A first report before any work gives the caller the totals to show.
        report();
        for (const ArchivedFile& file : files) {
            // Leaving here also skips the search for unknown entries.
            if (cancelled_) {
                summary_.cancelled = true;
                return summary_;
            }
            checkFile(file);
            summary_.filesChecked += 1;
            progress_.filesDone += 1;
            report();
        }
        // Built from the full list and not from the files that passed, so a damaged file is
        // reported once and not again as unknown.
        std::unordered_set<std::string> known;
        known.reserve(files.size());
        for (const ArchivedFile& file : files) {
            known.insert(file.relativePath);
        }
        findUnknown(known);
        // Read again at the end, since the walk just returns when it is stopped.
        summary_.cancelled = cancelled_;
        summary_.bytesRead = progress_.bytesDone;
        return summary_;
    }

private:
    void report() {
        if (callbacks_.progress) {
            callbacks_.progress(progress_);
        }
    }

    void found(VerifyFinding finding) {
        summary_.counts[finding.kind] += 1;
        // An unknown entry has no asset id; the asset set is meant for kinds of finding that count
        // as damage.
        if (isDamage(finding.kind)) {
            summary_.damagedAssets.insert(finding.assetId);
        }
        if (callbacks_.finding) {
            callbacks_.finding(finding);
        }
    }

    // What full mode will read, for the progress's total; files that cannot be looked at count
    // as nothing.
    std::int64_t bytesOnDisk(const std::vector<ArchivedFile>& files) {
        std::int64_t total = 0;
        for (const ArchivedFile& file : files) {
            std::string name;
            // The reason for a failure is thrown away here, because the same file is examined
            // again later and reported then.
            VerifyFinding ignored;
            struct stat info {};
            if (const auto folder = beneath_.parentOf(file.relativePath, name, ignored);
                folder && ::fstatat(*folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                total += info.st_size;
            }
        }
        return total;
    }

    void checkFile(const ArchivedFile& file) {
        std::string name;
        VerifyFinding failure;
        const auto folder = beneath_.parentOf(file.relativePath, name, failure);
        if (!folder) {
            // parentOf knows paths but not assets, so the id is filled in before the finding is
            // passed on.
            failure.assetId = file.assetId;
            found(std::move(failure));
            return;
        }
        auto finding = [&](VerifyFindingKind kind, std::string detail) {
            found({kind, file.relativePath, file.assetId, std::move(detail)});
        };
        // Counted before the file is looked at, so the number covers missing files and quick mode
        // as well.
        if (!file.digest) {
            summary_.filesWithoutDigest += 1;
        }

        struct stat info {};
        if (::fstatat(*folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            code == ENOENT ? finding(VerifyFindingKind::missing, "")
                           : finding(VerifyFindingKind::unreadable, errorText(code));
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            finding(VerifyFindingKind::notRegularFile, kindOfNode(info.st_mode));
            return;
        }
        // Quick mode ends here with sizes alone. With 1000 bytes recorded, 600 found means
        // truncated and 1200 means changed; without a recorded size there is nothing to compare.
        // The intact callback is not called, since the contents were not read.
        if (options_.quick) {
            if (file.bytes && info.st_size != *file.bytes) {
                finding(info.st_size < *file.bytes ? VerifyFindingKind::truncated
                                                   : VerifyFindingKind::changed,
                        sizeDetail(info.st_size, *file.bytes));
            }
            return;
        }

        // O_NONBLOCK: a FIFO swapped in after the look above must not hang the check.
        Descriptor fd(
            ::openat(*folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // The type is checked again on the open descriptor, because the name may have come to
        // refer to something else since the first look.
        if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            const int code = errno;
            if (fd || code == ELOOP) {
                finding(VerifyFindingKind::notRegularFile,
                        fd ? kindOfNode(info.st_mode) : "a symbolic link");
            } else {
                finding(code == ENOENT ? VerifyFindingKind::missing : VerifyFindingKind::unreadable,
                        code == ENOENT ? "" : errorText(code));
            }
            return;
        }
        std::int64_t bytesRead = 0;
        std::string readError;
        const std::string digest = digestOf(fd.get(), bytesRead, readError);
        // This must come before the size comparison: a cancelled read leaves a partial byte count,
        // which would look like a truncated file.
        if (cancelled_) {
            return;
        }
        if (!readError.empty()) {
            finding(VerifyFindingKind::unreadable, readError);
            return;
        }
        // Size is compared before the digest so that a short file is named as truncated and not
        // merely as changed. The count is of bytes actually read, not the size seen earlier.
        if (file.bytes && bytesRead != *file.bytes) {
            finding(bytesRead < *file.bytes ? VerifyFindingKind::truncated
                                            : VerifyFindingKind::changed,
                    sizeDetail(bytesRead, *file.bytes));
            return;
        }
        if (file.digest && *file.digest != digest) {
            finding(VerifyFindingKind::changed, "content differs from what was written");
            return;
        }
        // Bytes equal to the recorded digest are exactly what was written, so a file that does
        // not open was already so in the library (a damaged original is archived as it is):
        // nothing here has damaged it, and copying it again would bring the same bytes.
        if (!file.digest && !passesMediaCheck(fd.get(), name, bytesRead)) {
            finding(VerifyFindingKind::unreadable, mediaCheckFor(name) == MediaCheck::nonEmpty
                                                       ? "empty file"
                                                       : "no longer opens as a photo or video");
            return;
        }
        // Reached when no check objected. The digest is passed along even when none was recorded,
        // so the caller can make use of it.
        if (callbacks_.intact) {
            callbacks_.intact({file.relativePath, file.assetId, bytesRead, digest});
        }
    }

    // Reads the whole file once, reporting progress as it goes.
    std::string digestOf(int fd, std::int64_t& bytesRead, std::string& readError) {
        ContentHash hash;
        std::vector<char> buffer(readChunk);
        std::int64_t sinceReport = 0;
        for (;;) {
            if (cancelled_) {
                return {};
            }
            // bytesRead doubles as the read position, so a call interrupted by a signal can simply
            // be repeated at the same offset.
            const ssize_t count = ::pread(fd, buffer.data(), buffer.size(), bytesRead);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                readError = errorText(errno);
                return {};
            }
            if (count == 0) {
                return hash.hexDigest();
            }
            hash.update(buffer.data(), static_cast<std::size_t>(count));
            bytesRead += count;
            progress_.bytesDone += count;
            sinceReport += count;
            // The counter starts again from zero after a report, so any bytes beyond the 8 MiB
            // mark are not carried over.
            if (sinceReport >= progressEvery) {
                sinceReport = 0;
                report();
            }
        }
    }

    // Runs the check on the very file that was read, through its descriptor: a file swapped in
    // at the same name meanwhile is not what gets checked.
    static bool passesMediaCheck(int fd, const std::string& name, std::int64_t bytes) {
        // The descriptor must stay open while the check runs, as this path exists just as long as
        // it does. The real name is still needed to choose the check, since the path has no
        // extension.
        const fs::path self = "/proc/self/fd/" + std::to_string(fd);
        switch (mediaCheckFor(name)) {
        case MediaCheck::image:
            return MetadataInspector::isReadableImage(self);
        case MediaCheck::video:
            return MetadataInspector::isReadableVideo(self);
        case MediaCheck::nonEmpty:
            break;
        }
        return bytes > 0;
    }

    // Entries of an open folder, without following links; "." and ".." left out.
    static std::vector<std::pair<std::string, unsigned char>> entriesOf(int folder) {
        std::vector<std::pair<std::string, unsigned char>> entries;
        // closedir also closes the descriptor it was given, so a duplicate is handed over and the
        // caller's stays open. The two share one read position, which is why the stream is rewound
        // before reading.
        const int copy = ::dup(folder);
        if (copy < 0) {
            return entries;
        }
        DIR* dir = ::fdopendir(copy);
        // When fdopendir fails it does not take the descriptor, so the duplicate has to be closed
        // here.
        if (dir == nullptr) {
            ::close(copy);
            return entries;
        }
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            unsigned char type = entry->d_type;
            // Some file systems do not fill in the entry type. Asking for it here lets date
            // folders be entered and links be recognised there too.
            if (type == DT_UNKNOWN) {
                struct stat info {};
                if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                    type = S_ISDIR(info.st_mode)   ? DT_DIR
                           : S_ISLNK(info.st_mode) ? DT_LNK
                           : S_ISREG(info.st_mode) ? DT_REG
                                                   : DT_UNKNOWN;
                }
            }
            entries.emplace_back(name, type);
        }
        ::closedir(dir);
        // readdir gives no particular order; sorting makes the findings come in the same order on
        // each run.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // Walks year, month and day folders (never through a link); anything in them the ledger
    // does not list is unknown, including links and folders where the layout has none.
    void findUnknown(const std::unordered_set<std::string>& known) {
        if (beneath_.root() < 0) {
            return;
        }
        walk(beneath_.root(), "", 0, known);
    }

    void walk(int folder, const std::string& prefix, int depth,
              const std::unordered_set<std::string>& known) {
        // Indexed by depth: a year has 4 characters, a month 7 and a day 10.
        static constexpr std::size_t dateLengths[] = {4, 7, 10};
        for (const auto& [name, type] : entriesOf(folder)) {
            if (cancelled_) {
                return;
            }
            // Built in the same form as the ledger's paths, relative to the root with slashes, so
            // that it can be looked up among the known ones.
            const std::string path = prefix + name;
            // A date folder must also continue its parent's name. At depth 2 with prefix
            // "2023/2023-12/" the size is 13, so the substring starts at 13 - 1 - 7 = 5 and gives
            // "2023-12"; "2023-12-24" matches and is entered, while "2024-01-05" is reported as an
            // unknown folder.
            const bool dateFolder =
                depth < 3 && type == DT_DIR && isDateName(name, dateLengths[depth]) &&
                (depth == 0 ||
                 name.starts_with(prefix.substr(prefix.size() - 1 - dateLengths[depth - 1],
                                                dateLengths[depth - 1])));
            if (dateFolder) {
                // Opened with O_NOFOLLOW although the listing said folder, because the entry could
                // have been replaced by a link since.
                Descriptor next(::openat(folder, name.c_str(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (next) {
                    // The descriptor is held until the recursion returns; with three date levels
                    // at most three are open below the root.
                    walk(next.get(), path + "/", depth + 1, known);
                }
                continue;
            }
            // At the root only date folders belong to the walk: the ledger and the lock live
            // there, and the person's own files too.
            if (depth == 0 || known.contains(path)) {
                continue;
            }
            // The suffix counts for regular files alone; a link or folder whose name ends in .part
            // is reported as plain unknown.
            const bool temporary = type == DT_REG && name.ends_with(".part");
            found({temporary ? VerifyFindingKind::unknownTemporary : VerifyFindingKind::unknown,
                   path,
                   {},
                   type == DT_LNK   ? "a symbolic link"
                   : type == DT_DIR ? "a folder"
                   : temporary      ? "left over from an interrupted copy"
                                    : ""});
        }
    }

    BeneathRoot beneath_;
    const ArchiveVerifier::Options& options_;
    const ArchiveVerifier::Callbacks& callbacks_;
    const std::atomic<bool>& cancelled_;
    VerifyProgress progress_;
    VerifySummary summary_;
};

} // namespace

// The returned view refers to string literals, so it stays valid for as long as the program runs.
std::string_view rawValue(VerifyFindingKind kind) {
    switch (kind) {
    case VerifyFindingKind::missing:
        return "missing";
    case VerifyFindingKind::changed:
        return "changed";
    case VerifyFindingKind::truncated:
        return "truncated";
    case VerifyFindingKind::unreadable:
        return "unreadable";
    case VerifyFindingKind::notRegularFile:
        return "not-a-file";
    case VerifyFindingKind::unknown:
        return "unknown";
    case VerifyFindingKind::unknownTemporary:
        return "unknown-temporary";
    }
    return "unknown";
}

long long VerifySummary::findings() const {
    long long total = 0;
    for (const auto& [kind, count] : counts) {
        total += count;
    }
    return total;
}

VerifySummary ArchiveVerifier::run(const fs::path& root, const std::vector<ArchivedFile>& files,
                                   const Options& options, const Callbacks& callbacks) {
    // Each run starts with fresh progress and summary, but the cancel flag belongs to the
    // verifier. If it is already set, the run stops before the first file.
    return Run(root, options, callbacks, cancelled_).check(files);
}

long long markDamagedToCopyAgain(LedgerStore& ledger, const std::set<std::string>& damagedAssets,
                                 double syncedAt) {
    long long marked = 0;
    // Just rows marked done are considered, so a damaged asset whose row is in another state or
    // gone is skipped, and the count returned can be smaller than the set.
    for (const LedgerRow& r : ledger.rows(std::string("done"))) {
        if (damagedAssets.count(r.id) == 0) {
            continue;
        }
        // The row's own details are passed back in, so the entry keeps its description while its
        // state and reason change.
        ledger.markFailed(r.id, r.filename, r.creationDate, r.bytes, damagedInArchiveReason,
                          syncedAt, r.width, r.height, r.kind, r.isLive, {});
        marked += 1;
    }
    return marked;
}

} // namespace harbory
