#include "core/AtomicFile.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace harbory::AtomicFile {

namespace {

PlatformError failure(int code, const std::filesystem::path& path) {
    return PlatformError::posix(code, "Could not write " + path.string());
}

// Opens a new file beside `path` that no one else uses, or throws.
int createSibling(const std::filesystem::path& path, std::filesystem::path& temporary) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", random());
        temporary = path;
        temporary.replace_filename("." + path.filename().string() + "." + suffix + ".tmp");
        // 0666 before the umask: the report gets the permissions any new file would get.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST || attempt >= 16) {
            throw failure(errno, path);
        }
    }
}

// 0 when every byte was written, else the errno of the failing write.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace

void write(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary;
    const int fd = createSibling(path, temporary);
    int code = writeAll(fd, bytes);
    if (code == 0 && ::fsync(fd) != 0) {
        code = errno;
    }
    if (::close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (code == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        ::unlink(temporary.c_str());
        throw failure(code, path);
    }
    // Make the rename itself durable; the new contents are complete either way.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

std::optional<std::string> read(const std::filesystem::path& path) {
    // Plain descriptors rather than streams: a stream's buffer throws from inside its iterator
    // when the path names a folder, and a read error must simply give no value.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    return bytes;
}

} // namespace harbory::AtomicFile
