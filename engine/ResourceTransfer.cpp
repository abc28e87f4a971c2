#include "engine/ResourceTransfer.h"

#include "core/ContentHash.h"
#include "core/PlatformError.h"
#include "core/ProgressThrottle.h"
#include "core/SaturatingSum.h"
#include "engine/ExportError.h"
#include "engine/ResourceSelection.h"
#include "engine/photos/UniqueFd.h"

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {

namespace fs = std::filesystem;

namespace {

constexpr double progressStep = 0.02;

std::string partName(const std::string& name) {
    return name + ".part";
}

void removeEntryQuietly(const ArchiveFolder& folder, const std::string& name) {
    ::unlinkat(folder.fd(), name.c_str(), 0);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A link or a non-file under an archive name is never kept, replaced or written through.
void requireRegularEntry(const ArchiveFolder& folder, const std::string& name,
                         const struct stat& info) {
    if (S_ISLNK(info.st_mode)) {
        throw PlatformError(ErrorDomain::posix, ELOOP,
                            "The archive holds a symbolic link at " + (folder / name).string() +
                                ". Links inside the archive are never taken for archived files; "
                                "remove it and sync again.");
    }
    if (!S_ISREG(info.st_mode)) {
        throw PlatformError(ErrorDomain::posix, EEXIST,
                            "The archive holds something other than a file at " +
                                (folder / name).string() + ".");
    }
}

// Opens an archive file for reading without following a link; it must be a regular file.
UniqueFd openArchived(const ArchiveFolder& folder, const std::string& name) {
    UniqueFd fd(
        ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        const int code = errno;
        if (code == ELOOP) {
            struct stat info {};
            info.st_mode = S_IFLNK;
            requireRegularEntry(folder, name, info);
        }
        throw PlatformError::posix(code, "Couldn't open " + (folder / name).string());
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw PlatformError::posix(errno, "Couldn't examine " + (folder / name).string());
    }
    requireRegularEntry(folder, name, info);
    return fd;
}

PlacedFile readBack(const ArchiveFolder& folder, const std::string& name, int fd,
                    PlacedFile::Origin origin) {
    PlacedFile placed;
    placed.location = folder / name;
    placed.origin = origin;
    placed.digest = ContentHash::ofFile(fd, placed.location.string(), placed.bytes);
    return placed;
}

// A ".part" file written, with its byte count and digest, still under its temporary name.
struct PartFile {
    UniqueFd fd;
    std::int64_t bytes = 0;
    std::string digest;
    bool wholeImage = false;
};

// Files at least this large start their write-back as soon as they are written.
constexpr std::int64_t earlyWriteBackBytes = std::int64_t{1} << 20;

PartFile writePart(const ArchiveFolder& folder, const std::string& name,
                   const PartProducer& producer) {
    const std::string part = partName(name);
    const fs::path partPath = folder / part;
    const auto createExclusive = [&] {
        return UniqueFd(::openat(folder.fd(), part.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    };
    PartFile result;
    result.fd = createExclusive();
    if (!result.fd.valid() && errno == EEXIST) {
        // The archive is written by one sync at a time, so a ".part" found here is a leftover.
        // Removed only when found: nearly every part is new, and the removal would cost each
        // file a call of its own.
        if (::unlinkat(folder.fd(), part.c_str(), 0) != 0 && errno != ENOENT) {
            throw PlatformError::posix(errno, "Couldn't remove the leftover " + partPath.string());
        }
        result.fd = createExclusive();
    }
    if (!result.fd.valid()) {
        throw PlatformError::posix(errno, "Couldn't create " + partPath.string());
    }
    try {
        const ProducedPart produced = producer(partPath);
        const std::optional<std::int64_t>& vouched = produced.bytes;
        // The producer writes by path: make sure it wrote into the file created above.
        struct stat created {};
        if (::fstat(result.fd.get(), &created) != 0) {
            throw PlatformError::posix(errno, "Couldn't examine " + partPath.string());
        }
        const std::optional<struct stat> current = folder.entry(part);
        if (!current || !sameFile(*current, created)) {
            throw PlatformError(ErrorDomain::posix, EIO,
                                "Couldn't write " + partPath.string() +
                                    ": it was replaced while it was being written.");
        }
        if (produced.digest && vouched) {
            // The producer digested the bytes as it wrote them; the file's size proves it holds
            // all of them and nothing more, so reading them back would only repeat that digest.
            result.bytes = static_cast<std::int64_t>(created.st_size);
            result.digest = *produced.digest;
            result.wholeImage = produced.wholeImage;
        } else {
            // Read back while the bytes are still in memory: the count proves the file
            // complete, the digest is what the ledger keeps to prove it intact later.
            result.digest = ContentHash::ofFile(result.fd.get(), partPath.string(), result.bytes);
        }
        if (vouched && *vouched != result.bytes) {
            throw PlatformError(ErrorDomain::posix, EIO,
                                "Couldn't write " + partPath.string() + ": it holds " +
                                    std::to_string(result.bytes) + " of the " +
                                    std::to_string(*vouched) + " bytes read from the library.");
        }
        // Starts writing a large file's bytes out now, so the batch's flush (DurableBatch)
        // finds little left to wait for. Small files are left to that flush, which writes a
        // batch of them together: started one by one, each costs the device a request of its
        // own. Only a hint: a failure here is reported by that flush.
        if (result.bytes >= earlyWriteBackBytes) {
            ::sync_file_range(result.fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    } catch (...) {
        removeEntryQuietly(folder, part);
        throw;
    }
    return result;
}

// Moves the part under `name`. Without `replace` an entry already there is left alone and the
// answer is false.
bool movePart(const ArchiveFolder& folder, const std::string& name, bool replace) {
    const std::string part = partName(name);
    const int dir = folder.fd();
    if (replace) {
        if (::renameat(dir, part.c_str(), dir, name.c_str()) != 0) {
            throw PlatformError::posix(errno, "Couldn't move " + part + " to " + name);
        }
        return true;
    }
    return folder.moveNoReplace(part, name);
}

// Puts a written part under its name; none when the name was taken meanwhile (the part is gone
// then too).
std::optional<PlacedFile> commitPart(const ArchiveFolder& folder, const std::string& name,
                                     PartFile& part, bool replace) {
    try {
        if (!movePart(folder, name, replace)) {
            removeEntryQuietly(folder, partName(name));
            return std::nullopt;
        }
        struct stat written {};
        if (::fstat(part.fd.get(), &written) != 0) {
            throw PlatformError::posix(errno, "Couldn't examine " + (folder / name).string());
        }
        const std::optional<struct stat> placed = folder.entry(name);
        if (!placed || !sameFile(*placed, written) ||
            static_cast<std::int64_t>(placed->st_size) != part.bytes) {
            throw PlatformError(ErrorDomain::posix, EIO,
                                "Couldn't write " + (folder / name).string() +
                                    ": the file under that name is not the one written.");
        }
    } catch (...) {
        removeEntryQuietly(folder, partName(name));
        throw;
    }
    if (int code = part.fd.close(); code != 0) {
        throw PlatformError::posix(code, "Couldn't write " + (folder / name).string());
    }
    PlacedFile result;
    result.location = folder / name;
    result.bytes = part.bytes;
    result.digest = std::move(part.digest);
    result.origin = PlacedFile::Origin::written;
    result.wholeImage = part.wholeImage;
    return result;
}

// Whether the archived file under `name` holds exactly the part's bytes.
bool holdsSameBytes(const ArchiveFolder& folder, const std::string& name, const PartFile& part) {
    UniqueFd existing = openArchived(folder, name);
    struct stat info {};
    if (::fstat(existing.get(), &info) != 0 ||
        static_cast<std::int64_t>(info.st_size) != part.bytes) {
        return false;
    }
    constexpr std::size_t chunk = 1024 * 1024;
    std::vector<char> ours(chunk);
    std::vector<char> theirs(chunk);
    for (off_t offset = 0;;) {
        const ssize_t a = ::pread(part.fd.get(), ours.data(), chunk, offset);
        const ssize_t b = ::pread(existing.get(), theirs.data(), chunk, offset);
        if (a < 0 || b < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PlatformError::posix(errno, "Couldn't read " + (folder / name).string());
        }
        if (a != b || std::memcmp(ours.data(), theirs.data(), static_cast<std::size_t>(a)) != 0) {
            return false;
        }
        if (a == 0) {
            return true;
        }
        offset += a;
    }
}

// Has the library write the resource into `target`, with progress events thinned to steps of
// 0.02 and always one final 1.0 for `name` (also after a failure). Answers the library's count
// and, when it took one, its digest of the bytes written.
ProducedPart downloadInto(PhotoLibrary& library, const AssetResource& resource,
                          const fs::path& target, const std::string& name,
                          const EmitCallback& emit) {
    // The library may report from any thread; the lock keeps the throttle consistent and the
    // events in the order their values were let through.
    struct Progress {
        std::mutex lock;
        ProgressThrottle throttle{progressStep};
    };
    auto progress = std::make_shared<Progress>();
    ProgressHandler handler = [progress, emit, name](double fraction) {
        std::lock_guard guard(progress->lock);
        if (progress->throttle.shouldEmit(fraction) && emit) {
            emit(ExportEvents::AssetProgress{name, fraction});
        }
    };
    auto finish = [&] {
        if (emit) {
            std::lock_guard guard(progress->lock);
            emit(ExportEvents::AssetProgress{name, 1.0});
        }
    };
    WrittenResource written;
    try {
        written = library.writeDigestedResourceData(resource, target, handler);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (written.digest) {
        ProducedPart produced(written.bytes, std::move(*written.digest));
        produced.wholeImage = written.wholeImage;
        return produced;
    }
    return ProducedPart(written.bytes);
}

// Library-side, so a cancelled render fails its asset and never reads as destination trouble.
PlatformError cancellationError() {
    return PlatformError::library("Rendering this video's edited version was cancelled.",
                                  ECANCELED);
}

// The wait of one render: completed once, by whoever holds the ResumeOnce claim.
struct RenderWait {
    std::mutex lock;
    std::condition_variable signal;
    bool done = false;
    std::exception_ptr error;
    // A running export needs its session kept alive until it completes; the library may drop
    // its own reference as soon as the result handler returns.
    std::shared_ptr<VideoExportSession> session;

    void complete(std::exception_ptr failure) {
        {
            std::lock_guard guard(lock);
            if (done) {
                return;
            }
            done = true;
            error = std::move(failure);
        }
        signal.notify_all();
    }

    void await() {
        std::unique_lock guard(lock);
        signal.wait(guard, [this] { return done; });
        session.reset();
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

template <typename Error> std::exception_ptr failureOf(Error error) {
    return std::make_exception_ptr(std::move(error));
}

} // namespace

bool ResumeOnce::claim() {
    std::lock_guard guard(lock_);
    if (claimed_) {
        return false;
    }
    claimed_ = true;
    return true;
}

std::optional<PlacedFile> fetchResource(PhotoLibrary& library, const AssetResource& resource,
                                        const ArchiveFolder& folder, const std::string& name,
                                        ExistingFile existing, const EmitCallback& emit,
                                        const std::optional<std::string>& recordedDigest) {
    if (existing == ExistingFile::ownFile) {
        if (const std::optional<struct stat> info = folder.entry(name)) {
            requireRegularEntry(folder, name, *info);
            const std::int64_t expected = resourceFileSize(resource);
            if (expected >= 1 && info->st_size == expected) {
                UniqueFd kept = openArchived(folder, name);
                PlacedFile placed = readBack(folder, name, kept.get(), PlacedFile::Origin::kept);
                // A file changed since it was recorded (same size, other bytes) is copied
                // again: recording its digest now would pass the damage off as the original.
                if (placed.bytes == expected &&
                    (!recordedDigest || placed.digest == *recordedDigest)) {
                    return placed;
                }
            }
        }
        return downloadResource(library, resource, folder, name, true, emit);
    }
    if (existing == ExistingFile::none) {
        if (auto placed = downloadResource(library, resource, folder, name, false, emit)) {
            return placed;
        }
        // Something took the name meanwhile: judge it like a file found when planning.
    }

    // A file nobody recorded for this asset: it may be this very resource, placed by a run
    // that ended before its ledger write. Only identical bytes make it ours.
    if (const std::optional<struct stat> info = folder.entry(name)) {
        requireRegularEntry(folder, name, *info);
    } else {
        return downloadResource(library, resource, folder, name, false, emit);
    }
    PartFile part = writePart(folder, name, [&](const fs::path& target) {
        return downloadInto(library, resource, target, name, emit);
    });
    bool same = false;
    try {
        same = holdsSameBytes(folder, name, part);
    } catch (...) {
        removeEntryQuietly(folder, partName(name));
        throw;
    }
    removeEntryQuietly(folder, partName(name));
    if (!same) {
        return std::nullopt;
    }
    PlacedFile adopted;
    adopted.location = folder / name;
    adopted.bytes = part.bytes;
    adopted.digest = std::move(part.digest);
    adopted.origin = PlacedFile::Origin::adopted;
    return adopted;
}

std::optional<PlacedFile> downloadResource(PhotoLibrary& library, const AssetResource& resource,
                                           const ArchiveFolder& folder, const std::string& name,
                                           bool replace, const EmitCallback& emit) {
    return writeViaPartFile(folder, name, replace, [&](const fs::path& target) {
        return downloadInto(library, resource, target, name, emit);
    });
}

std::optional<PlacedFile> writeViaPartFile(const ArchiveFolder& folder, const std::string& name,
                                           bool replace, const PartProducer& producer) {
    PartFile part = writePart(folder, name, producer);
    return commitPart(folder, name, part, replace);
}

std::optional<PlacedFile>
renderEditedVideoIfNeeded(PhotoLibrary& library, const PhotoAsset& asset,
                          const ArchiveFolder& folder, const std::string& name,
                          ExistingFile existing, const std::optional<std::string>& recordedDigest) {
    if (existing == ExistingFile::foreignFile) {
        return std::nullopt;
    }
    if (existing == ExistingFile::ownFile) {
        if (const std::optional<struct stat> info = folder.entry(name)) {
            requireRegularEntry(folder, name, *info);
            UniqueFd kept = openArchived(folder, name);
            PlacedFile placed = readBack(folder, name, kept.get(), PlacedFile::Origin::kept);
            if (!recordedDigest || placed.digest == *recordedDigest) {
                return placed;
            }
        }
    }
    return writeViaPartFile(folder, name, existing == ExistingFile::ownFile,
                            [&](const fs::path& target) -> std::optional<std::int64_t> {
                                renderEditedVideo(library, asset, target);
                                return std::nullopt;
                            });
}

void renderEditedVideo(PhotoLibrary& library, const PhotoAsset& asset, const fs::path& target) {
    // Shared with the library's callbacks, which may outlive this call (a handler that runs
    // again after the wait is over finds the claim taken and only drops its references).
    auto wait = std::make_shared<RenderWait>();
    auto once = std::make_shared<ResumeOnce>();

    library.requestExportSession(asset, [wait, once,
                                         target](std::shared_ptr<VideoExportSession> session,
                                                 std::optional<ExportSessionInfo> info) {
        if (info && info->error) {
            if (once->claim()) {
                wait->complete(failureOf(*info->error));
            }
            return;
        }
        if (info && info->cancelled) {
            if (once->claim()) {
                wait->complete(failureOf(cancellationError()));
            }
            return;
        }
        if (!session) {
            if (once->claim()) {
                wait->complete(failureOf(ExportError(ExportError::Case::renderFailed)));
            }
            return;
        }
        if (!once->claim()) {
            return;
        }
        {
            std::lock_guard guard(wait->lock);
            wait->session = session;
        }
        try {
            session->exportTo(
                target, {}, [wait](ExportSessionStatus status, std::optional<PlatformError> error) {
                    if (status == ExportSessionStatus::completed) {
                        wait->complete(nullptr);
                    } else if (status == ExportSessionStatus::cancelled) {
                        wait->complete(failureOf(cancellationError()));
                    } else if (error) {
                        wait->complete(failureOf(std::move(*error)));
                    } else {
                        wait->complete(failureOf(ExportError(ExportError::Case::renderFailed)));
                    }
                });
        } catch (...) {
            // exportTo promises not to throw; should one still do so, the render has
            // failed and nothing else will complete the wait.
            wait->complete(std::current_exception());
        }
    });

    wait->await();
}

std::int64_t fileSizeOnDisk(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return 0;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::int64_t bytesOnDisk(const std::vector<fs::path>& paths, std::int64_t fallback) {
    std::int64_t total = 0;
    for (const auto& path : paths) {
        total = saturatingSum(total, fileSizeOnDisk(path));
    }
    return total > 0 ? total : fallback;
}

void stampFileDates(const std::vector<fs::path>& paths, Timestamp date) {
    const double seconds = secondsSince1970(date);
    // Far beyond any photo's date, and still well inside time_t: nothing sensible to stamp.
    constexpr double latestStampable = 1e12;
    if (!std::isfinite(seconds) || std::fabs(seconds) > latestStampable) {
        return;
    }
    const double whole = std::floor(seconds);
    auto tvSec = static_cast<time_t>(whole);
    auto tvNsec = static_cast<long>(std::llround((seconds - whole) * 1e9));
    if (tvNsec >= 1'000'000'000L) {
        tvSec += 1;
        tvNsec -= 1'000'000'000L;
    }
    const timespec times[2] = {{tvSec, tvNsec}, {tvSec, tvNsec}};
    for (const auto& path : paths) {
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

} // namespace harbory
