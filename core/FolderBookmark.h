// Remembering a chosen folder (or file) across launches: a small record of its absolute path, the
// UUID of the file system that holds it and its path below that file system's mount point, so a
// disk that comes back mounted at another place is found again. The bytes are what the settings
// keep; nothing else reads them.
//
// Stateless; any thread may call. Both functions read the mount table and the /dev/disk/by-uuid
// links and may block briefly on a slow disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harbory::FolderBookmark {

// Where the system facts are read from. Tests point these at a fake tree in a temporary folder.
struct SystemRoots {
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
    std::filesystem::path diskByUUID = "/dev/disk/by-uuid";
};

struct Record {
    // Absolute, symbolic links resolved, at the time the bookmark was made.
    std::filesystem::path path;
    // Absent for file systems without a UUID (tmpfs, network shares).
    std::optional<std::string> fileSystemUUID;
    // The path below the mount point; empty for the mount point itself.
    std::filesystem::path pathInFileSystem;

    friend bool operator==(const Record&, const Record&) = default;
};

// None when the location does not exist.
std::optional<std::vector<std::uint8_t>> create(const std::filesystem::path& location,
                                                const SystemRoots& roots = {});

// The bookmarked location: below the current mount point of its file system when that holds it,
// otherwise the recorded path, even when nothing is there now (a disconnected disk: the caller
// reports it unreachable). None only for bytes that are not a bookmark.
std::optional<std::filesystem::path> resolve(const std::vector<std::uint8_t>& bytes,
                                             const SystemRoots& roots = {});

// The byte format (compact JSON), exposed for tests.
std::vector<std::uint8_t> encode(const Record& record);
std::optional<Record> decode(const std::vector<std::uint8_t>& bytes);

} // namespace harbory::FolderBookmark
