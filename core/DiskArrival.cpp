/*
 * Finds where the file system with a given UUID is mounted by resolving its by-uuid link to a
 * device and looking for that device in the mount table. uuidOf supplies the UUID from a bookmark,
 * and arrived compares two answers of mountedAt.
 */
#include "core/DiskArrival.h"

#include "core/AtomicFile.h"
#include "core/MountInfo.h"

namespace harbory::DiskArrival {

namespace fs = std::filesystem;

std::optional<fs::path> mountedAt(const std::string& uuid,
                                  const FolderBookmark::SystemRoots& roots) {
    std::error_code error;
    const fs::path device = fs::canonical(roots.diskByUUID / uuid, error);
    if (error) {
        return std::nullopt;
    }
    const auto table = AtomicFile::read(roots.mountInfo);
    if (!table) {
        return std::nullopt;
    }
    std::optional<fs::path> found;
    for (const MountEntry& mount : MountInfo::parse(*table)) {
        const fs::path source = mount.source;
        // A source such as "tmpfs" names no device and would be resolved against the working
        // folder.
        if (!source.is_absolute()) {
            continue;
        }
        std::error_code ignored;
        // On failure canonical returns an empty path, which cannot equal `device`, so the error
        // itself needs no test.
        if (fs::canonical(source, ignored) == device) {
            found = mount.mountPoint;
        }
    }
    return found;
}

bool arrived(const std::optional<fs::path>& before, const std::optional<fs::path>& now) {
    return !before && now;
}

std::optional<std::string> uuidOf(const std::vector<std::uint8_t>& bookmark) {
    const auto record = FolderBookmark::decode(bookmark);
    return record ? record->fileSystemUUID : std::nullopt;
}

} // namespace harbory::DiskArrival
