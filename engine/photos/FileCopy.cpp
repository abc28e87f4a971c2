#include "engine/photos/FileCopy.h"

#include "core/PlatformError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace harbory::FileCopy {

namespace {

// Large enough that a copy is a handful of system calls, small enough that progress moves.
constexpr std::int64_t progressChunk = 8 * 1024 * 1024;
constexpr std::size_t bufferSize = 1024 * 1024;
// copy_file_range takes a size_t but the kernel caps one call near 2 GiB anyway.
constexpr std::int64_t maxKernelCopy = std::int64_t{1} << 30;

// Relies on the GNU strerror_r, which returns the address of the text and may leave `buffer`
// untouched. The result is copied into a std::string before `buffer` goes out of scope.
std::string errnoText(int code) {
    char buffer[256] = {};
    return strerror_r(code, buffer, sizeof buffer);
}

PlatformError sourceError(const std::string& what, int code) {
    return PlatformError::library("Couldn't read the " + what + ": " + errnoText(code), code);
}

// Writes all of `data` at `offset`; a short write continues, a failure throws with its errno.
void writeAll(int fd, const std::filesystem::path& targetPath, const char* data, std::size_t size,
              std::int64_t offset) {
    // pwrite may take fewer bytes than offered, so pointer, remaining size and offset advance
    // together. After 300 of 1000 bytes at offset 4096, the next call offers 700 bytes at 4396.
    while (size > 0) {
        ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PlatformError::posix(errno, "Couldn't write " + targetPath.string());
        }
        if (written == 0) {
            // A regular file never accepts zero bytes of a non-empty write; don't spin on it.
            throw PlatformError::posix(EIO, "Couldn't write " + targetPath.string());
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
}

} // namespace

UniqueFd openSource(const std::filesystem::path& source, const std::string& what) {
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, which requireRegular then
    // refuses. The kind is checked on the descriptor and not on the path, so the file checked is
    // the file read later.
    UniqueFd fd(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        int code = errno;
        if (code == ENOENT) {
            throw PlatformError::library("The " + what + " is missing.", code);
        }
        throw sourceError(what, code);
    }
    requireRegular(fd, what);
    return fd;
}

UniqueFd openSourceBeneath(const std::filesystem::path& folder,
                           const std::filesystem::path& relative, const std::string& what) {
    UniqueFd current(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        throw sourceError(what, errno);
    }
    const auto failedOpen = [&](int code) {
        if (code == ENOENT) {
            return PlatformError::library("The " + what + " is missing.", code);
        }
        if (code == ELOOP || code == ENOTDIR) {
            return PlatformError::library("The " + what +
                                              " was replaced by a link after the catalog was "
                                              "read; links are not followed.",
                                          code);
        }
        return sourceError(what, code);
    };
    std::vector<std::string> parts;
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == ".." || part.has_root_path()) {
            throw PlatformError::library(
                "The " + what + " does not lie inside " + folder.string() + ".", EINVAL);
        }
        parts.push_back(name);
    }
    if (parts.empty()) {
        throw PlatformError::library(
            "The " + what + " does not lie inside " + folder.string() + ".", EINVAL);
    }
    // One call where the kernel resolves the whole path without links and without leaving the
    // folder: the level-by-level walk below costs two calls per folder level for every file.
    // The walk stays for kernels (or sandboxes) without openat2, and for the rare answer that
    // a rename elsewhere made the kernel unsure of the path (EAGAIN).
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    std::string joined;
    for (const std::string& part : parts) {
        joined += joined.empty() ? part : "/" + part;
    }
    const long opened = ::syscall(SYS_openat2, current.get(), joined.c_str(), &how, sizeof how);
    if (opened >= 0) {
        UniqueFd file(static_cast<int>(opened));
        requireRegular(file, what);
        return file;
    }
    if (const int code = errno;
        code != ENOSYS && code != EINVAL && code != EPERM && code != EAGAIN && code != E2BIG) {
        throw failedOpen(code);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const int flags = last ? O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC
                               : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        UniqueFd next(::openat(current.get(), parts[i].c_str(), flags));
        if (!next.valid()) {
            throw failedOpen(errno);
        }
        current = std::move(next);
    }
    requireRegular(current, what);
    return current;
}

void requireRegular(const UniqueFd& fd, const std::string& what) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw sourceError(what, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw PlatformError::library("The " + what + " is not a regular file.", EINVAL);
    }
}

std::int64_t sourceSize(const UniqueFd& source, const std::string& what) {
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) {
        throw sourceError(what, errno);
    }
    return static_cast<std::int64_t>(info.st_size);
}

UniqueFd createTarget(const std::filesystem::path& target) {
    // Emptied only when it holds something: ext4 writes back on close every file truncated on
    // open (its guard for programs that replace a file's contents in place), so each copy's
    // close would wait to start its own writes, where the archive makes a batch of files
    // durable together.
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 ||
        (info.st_size != 0 && ::ftruncate(fd.get(), 0) != 0)) {
        throw PlatformError::posix(errno, "Couldn't create " + target.string());
    }
    return fd;
}

void copyRange(const UniqueFd& source, const std::string& what, const UniqueFd& target,
               const std::filesystem::path& targetPath, std::int64_t offset, std::int64_t length,
               ContentHash* digest,
               const std::function<void(const char* data, std::size_t size)>& alsoSee, char* keep) {
    std::int64_t done = 0;
    // The kernel's copy never shows the bytes, and reading them back afterwards is the second
    // pass over every file that the digest is here to spare.
    bool useKernel = digest == nullptr && !alsoSee && keep == nullptr;
    // Not zeroed, and no larger than the range: most photos are far smaller than the buffer,
    // and every one of them now passes through it.
    std::unique_ptr<char[]> buffer;
    const auto bufferLength = static_cast<std::size_t>(std::min<std::int64_t>(length, bufferSize));
    while (done < length) {
        std::int64_t want = length - done;
        if (useKernel) {
            loff_t in = offset + done;
            loff_t out = offset + done;
            ssize_t copied =
                ::copy_file_range(source.get(), &in, target.get(), &out,
                                  static_cast<std::size_t>(std::min(want, maxKernelCopy)), 0);
            if (copied > 0) {
                done += copied;
                continue;
            }
            if (copied < 0 && errno == EINTR) {
                continue;
            }
            // Unsupported across these file systems, or an error whose side copy_file_range
            // doesn't tell: plain reads and writes finish the job and name the failing side. A
            // zero answer is checked the same way, since some file systems give it before the
            // end of the data.
            useKernel = false;
            continue;
        }
        if (!buffer && keep == nullptr) {
            buffer = std::make_unique_for_overwrite<char[]>(bufferLength);
        }
        char* const bytes = keep != nullptr ? keep + done : buffer.get();
        auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(want, bufferLength));
        ssize_t got = ::pread(source.get(), bytes, chunk, offset + done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw sourceError(what, errno);
        }
        if (got == 0) {
            throw PlatformError::library("The " + what + " ended after " +
                                             std::to_string(offset + done) + " of " +
                                             std::to_string(offset + length) + " bytes.",
                                         EIO);
        }
        writeAll(target.get(), targetPath, bytes, static_cast<std::size_t>(got), offset + done);
        // Only once written: a failed write throws before its bytes count.
        if (digest != nullptr) {
            digest->update(bytes, static_cast<std::size_t>(got));
        }
        if (alsoSee) {
            alsoSee(bytes, static_cast<std::size_t>(got));
        }
        done += got;
    }
}

void finishTarget(UniqueFd& target, const std::filesystem::path& targetPath,
                  std::int64_t expectedSize) {
    // The size is taken before the close because fstat needs an open descriptor. The close result
    // is checked as well, since some file systems report a delayed write error at that point.
    struct stat info {};
    if (::fstat(target.get(), &info) != 0) {
        throw PlatformError::posix(errno, "Couldn't check " + targetPath.string());
    }
    if (int code = target.close(); code != 0) {
        throw PlatformError::posix(code, "Couldn't write " + targetPath.string());
    }
    if (static_cast<std::int64_t>(info.st_size) != expectedSize) {
        throw PlatformError(ErrorDomain::posix, EIO,
                            "Couldn't write " + targetPath.string() + ": it holds " +
                                std::to_string(info.st_size) + " of " +
                                std::to_string(expectedSize) + " bytes.");
    }
}

std::int64_t copyFile(const std::filesystem::path& source, const std::filesystem::path& target,
                      const ProgressHandler& progress) {
    const std::string what = "file " + source.string();
    UniqueFd in = openSource(source, what);
    const std::int64_t size = sourceSize(in, what);
    UniqueFd out = createTarget(target);
    if (progress) {
        progress(0.0);
    }
    // The size read at the start bounds the copy: bytes appended meanwhile are left out, and a
    // source that shrinks makes copyRange throw. A 20 MiB file goes in ranges of 8, 8 and 4 MiB
    // and reports 0.0, 0.4, 0.8 and 1.0.
    for (std::int64_t offset = 0; offset < size;) {
        std::int64_t length = std::min(progressChunk, size - offset);
        copyRange(in, what, out, target, offset, length);
        offset += length;
        if (progress) {
            progress(static_cast<double>(offset) / static_cast<double>(size));
        }
    }
    finishTarget(out, target, size);
    // An empty file skips the loop, and with it the division by `size`, so its 1.0 is reported
    // here.
    if (progress && size == 0) {
        progress(1.0);
    }
    return size;
}

} // namespace harbory::FileCopy
