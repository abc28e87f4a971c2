// The one-writer rule of an archive: every command that writes an archive (sync, reset, verify
// when it records) holds an exclusive flock on ".harbory-lock" in the archive's root for its
// whole run. The lock file carries who holds it (program, process, host, start time) so a
// second writer can say who is in the way. The kernel drops the lock when its holder dies, so a
// killed run never blocks the next one; the file itself stays (removing it would let two
// writers lock two different files).
//
// flock locks belong to an open file description: two ArchiveLock instances exclude each other
// even inside one process. An instance is owned by one thread at a time; holderOf and
// busySentence are safe on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace harbory {

// Another writer holds the archive. what() is the sentence shown to the person
// ("Another sync is writing to this archive (…).").
class ArchiveBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArchiveLock {
public:
    static constexpr std::string_view fileName = ".harbory-lock";

    // Who holds a lock, as its lock file says.
    struct Holder {
        std::string program;
        long long pid = 0;
        std::string host;
        // Seconds since 1970 (UTC).
        std::int64_t since = 0;

        bool operator==(const Holder&) const = default;
    };

    // Takes the lock of the archive at `root` without waiting and writes `program`, this
    // process, this host and `now` into it. Throws ArchiveBusyError when another writer holds
    // it, PlatformError (POSIX domain) when the lock file cannot be created or locked (a missing
    // or read-only folder, or something other than a regular file at its name: it is never
    // followed through a link).
    static ArchiveLock acquire(const std::filesystem::path& root, std::string_view program,
                               std::int64_t now);
    // acquire with the system clock's current second as `now`.
    static ArchiveLock acquire(const std::filesystem::path& root, std::string_view program);

    // The current holder when the archive is locked, none when it is free or has no lock file.
    // Reads only; never creates the lock file. A holder that has not written its details yet
    // answers a Holder with pid 0.
    static std::optional<Holder> holderOf(const std::filesystem::path& root);

    // "Another sync is writing to this archive (harbory-cli, process 1234 on this computer,
    // since 10:32)." The host is named when it is not `thisHost`; the time is HH:mm in the local
    // time zone. A holder without details gives the sentence without the parenthesis.
    static std::string busySentence(const Holder& holder, std::string_view thisHost);

    // This machine's host name ("" when unknown).
    static std::string hostName();

    ArchiveLock(ArchiveLock&& other) noexcept;
    ArchiveLock& operator=(ArchiveLock&& other) noexcept;
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;
    // Clears the holder's details and releases the lock.
    ~ArchiveLock();

private:
    explicit ArchiveLock(int fd) : fd_(fd) {}
    void release() noexcept;

    int fd_ = -1;
};

} // namespace harbory
