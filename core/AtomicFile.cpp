#include "core/AtomicFile.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace harbory::AtomicFile {

namespace {

// Closes the descriptor and removes the temporary file unless the write was committed.
class TemporarySibling {
public:
    explicit TemporarySibling(const std::filesystem::path& target) {
        std::random_device device;
        for (int attempt = 0; attempt < 16; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".tmp-%08x", device());
            path_ = target.parent_path() / ("." + target.filename().string() + suffix);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (fd_ < 0) {
            throw PlatformError::posix(errno, "Could not create " + path_.string());
        }
    }
    ~TemporarySibling() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_) {
            ::unlink(path_.c_str());
        }
    }
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;

    void writeAll(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw PlatformError::posix(errno, "Could not write " + path_.string());
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
        // The rename must not become visible before the data is on disk, or a crash could leave
        // an empty file under the final name.
        if (::fsync(fd_) != 0) {
            throw PlatformError::posix(errno, "Could not flush " + path_.string());
        }
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            throw PlatformError::posix(errno, "Could not close " + path_.string());
        }
    }

    void moveTo(const std::filesystem::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            throw PlatformError::posix(errno, "Could not replace " + target.string());
        }
        committed_ = true;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Makes the rename itself durable; a failure here only weakens durability, so it is ignored.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void write(const std::filesystem::path& path, std::string_view bytes) {
    TemporarySibling temporary(path);
    temporary.writeAll(bytes);
    temporary.moveTo(path);
    syncFolder(path.parent_path());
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
