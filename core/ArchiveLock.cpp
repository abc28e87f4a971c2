/*
 * Takes, reports and releases an archive's exclusive lock, using flock on a file in the archive
 * root whose text names the holder. Both acquire and holderOf open that file through openLockFile,
 * which passes its refusals back through errno. A successful acquire writes detailsText into the
 * file; a refused one, like holderOf, turns the text back into a Holder with readDetails and
 * parseDetails. The flock alone decides whether the archive is held, and the text only describes
 * by whom. Ownership is the descriptor in fd_, where -1 means nothing is held, and release ends
 * it.
 */
#include "core/ArchiveLock.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace harbory {
namespace {

// The details are "key=value" lines; a value never holds a line break.
std::string oneLine(std::string_view text) {
    // A break inside a value would start a new line that parseDetails reads as its own key:
    // "a\npid=1" is stored as "a pid=1" instead.
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

std::string detailsText(const ArchiveLock::Holder& holder) {
    return "program=" + oneLine(holder.program) + "\npid=" + std::to_string(holder.pid) +
           "\nhost=" + oneLine(holder.host) + "\nsince=" + std::to_string(holder.since) + "\n";
}

// Tolerates partial text: lines without "=" and unknown keys are skipped, a repeated key takes the
// later value, and missing fields keep their defaults. Empty text therefore gives pid 0, which
// busySentence treats as no details.
ArchiveLock::Holder parseDetails(std::string_view text) {
    ArchiveLock::Holder holder;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Only the first "=" splits the line, so "program=a=b" yields the value "a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "program") {
            holder.program = value;
        } else if (key == "host") {
            holder.host = value;
        } else if (key == "pid") {
            // from_chars needs no terminating zero, which a view into the text lacks. Without a
            // leading number, or on overflow, pid stays 0.
            std::from_chars(value.data(), value.data() + value.size(), holder.pid);
        } else if (key == "since") {
            std::from_chars(value.data(), value.data() + value.size(), holder.since);
        }
    }
    return holder;
}

std::string readDetails(int fd) {
    // At most 4096 bytes are read. A failed read gives an empty text rather than an error.
    std::string text(4096, '\0');
    const ssize_t count = ::pread(fd, text.data(), text.size(), 0);
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return text;
}

// Opens the lock file without following a link at its name and without blocking on a FIFO
// planted there; anything but a regular file is refused.
int openLockFile(const std::filesystem::path& root, int flags) {
    const std::filesystem::path path = root / ArchiveLock::fileName;
    // O_CLOEXEC matters for the lock itself: a program started by this process would otherwise
    // inherit the open file description and could keep the flock alive after this process ends.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself; acquire relies on this value to report a
        // non-regular file.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

ArchiveLock ArchiveLock::acquire(const std::filesystem::path& root, std::string_view program) {
    return acquire(root, program,
                   std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
}

ArchiveLock ArchiveLock::acquire(const std::filesystem::path& root, std::string_view program,
                                 std::int64_t now) {
    const int fd = openLockFile(root, O_RDWR | O_CREAT);
    if (fd < 0) {
        // Saved before the path strings are built, since those calls may overwrite errno.
        const int code = errno;
        const std::string what = (root / fileName).string();
        if (code == ELOOP || code == EINVAL) {
            throw PlatformError::posix(code, "\"" + what + "\" is not a regular file");
        }
        // Said plainly: these are the usual reasons and the user can act on them.
        if (code == EROFS) {
            throw PlatformError(ErrorDomain::posix, code,
                                "The archive's disk is mounted read-only, so " + root.string() +
                                    " can't be written. Mount the disk with write access, or "
                                    "choose another destination.");
        }
        if (code == EACCES || code == EPERM) {
            throw PlatformError(ErrorDomain::posix, code,
                                "There is no permission to write to " + root.string() +
                                    ". Allow writing to the folder, or choose another "
                                    "destination.");
        }
        throw PlatformError::posix(code, "can't open the archive's lock file \"" + what + "\"");
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        const int code = errno;
        // Not ours: the holder's details stay as they are.
        if (code == EWOULDBLOCK) {
            const Holder holder = parseDetails(readDetails(fd));
            ::close(fd);
            throw ArchiveBusyError(busySentence(holder, hostName()));
        }
        ::close(fd);
        throw PlatformError::posix(code, "can't lock the archive");
    }
    // From here the lock object owns the descriptor, so an exception while the details are built
    // still releases it.
    ArchiveLock lock(fd);
    const std::string details =
        detailsText({std::string(program), static_cast<long long>(::getpid()), hostName(), now});
    // The details only explain a refusal; failing to write them must not stop the writer.
    if (::ftruncate(fd, 0) == 0) {
        // The file was emptied first because a killed run leaves its details behind, and a shorter
        // text written over them would keep the old tail.
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, details.data(), details.size(), 0);
    }
    return lock;
}

std::optional<ArchiveLock::Holder> ArchiveLock::holderOf(const std::filesystem::path& root) {
    const int fd = openLockFile(root, O_RDONLY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<Holder> holder;
    // A shared lock is refused exactly while a writer holds the exclusive one.
    int result = 0;
    while ((result = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    // Only EWOULDBLOCK proves a holder; another flock failure is answered as none.
    if (result != 0 && errno == EWOULDBLOCK) {
        holder = parseDetails(readDetails(fd));
    }
    ::close(fd);
    return holder;
}

std::string ArchiveLock::busySentence(const Holder& holder, std::string_view thisHost) {
    std::string sentence = "Another sync is writing to this archive";
    if (holder.pid <= 0) {
        return sentence + ".";
    }
    const std::string program = holder.program.empty() ? "Harbory" : holder.program;
    const std::string where =
        holder.host.empty() || holder.host == thisHost ? "this computer" : holder.host;
    sentence += " (" + program + ", process " + std::to_string(holder.pid) + " on " + where;
    const auto seconds = static_cast<time_t>(holder.since);
    tm local{};
    // "%H:%M" needs five characters and a terminating zero, so it fits.
    char clock[8] = {};
    if (holder.since > 0 && localtime_r(&seconds, &local) != nullptr &&
        std::strftime(clock, sizeof clock, "%H:%M", &local) > 0) {
        sentence += std::string(", since ") + clock;
    }
    return sentence + ").";
}

std::string ArchiveLock::hostName() {
    // The last byte is never handed to gethostname, so the name stays terminated even if it is cut
    // short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

ArchiveLock::ArchiveLock(ArchiveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ArchiveLock& ArchiveLock::operator=(ArchiveLock&& other) noexcept {
    // Without this check a self-move would release the lock and leave fd_ at -1.
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ArchiveLock::~ArchiveLock() {
    release();
}

void ArchiveLock::release() noexcept {
    if (fd_ < 0) {
        return;
    }
    // Cleared while still held, so nobody reads details of a writer that is gone.
    [[maybe_unused]] const int ignored = ::ftruncate(fd_, 0);
    ::close(fd_); // closing the only descriptor releases the flock
    // Makes a second release do nothing; the closed number may already belong to another file.
    fd_ = -1;
}

} // namespace harbory
