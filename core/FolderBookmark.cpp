/*
 * Turns a folder into a small JSON record and back into a path, following a file system by its
 * UUID when its mount point changes. create resolves the location, finds its mount, matches the
 * mount's device to a by-uuid link and keeps the path relative to the mount point. resolve walks
 * the other way, from UUID to device to current mount, and falls back to the recorded path. decode
 * checks each field it takes from the record, which lets resolve join the parts without checking
 * them again.
 */
#include "core/FolderBookmark.h"

#include "core/AtomicFile.h"
#include "core/MountInfo.h"

#include <nlohmann/json.hpp>

namespace harbory::FolderBookmark {

namespace fs = std::filesystem;

namespace {

// canonical needs each component to exist, so a missing path or a dangling link gives none.
// Devices are compared in this form because several link names can lead to one device node.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    return result;
}

// Only absolute sources name a device; "tmpfs" or "server:/share" do not.
std::optional<fs::path> deviceOf(const MountEntry& mount) {
    const fs::path source = mount.source;
    return source.is_absolute() ? resolved(source) : std::nullopt;
}

// Each entry is a link named by its UUID: if "1234-ABCD" leads to /dev/sdb1, that device gives
// "1234-ABCD". A missing folder sets error and skips the loop, and a dangling link resolves to
// none, which equals no device.
std::optional<std::string> uuidOf(const fs::path& device, const fs::path& diskByUUID) {
    std::error_code error;
    fs::directory_iterator it(diskByUUID, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (resolved(it->path()) == device) {
            return it->path().filename().string();
        }
    }
    return std::nullopt;
}

// An unreadable mount table counts as an empty one, so callers go on with the plain path alone.
std::vector<MountEntry> mounts(const SystemRoots& roots) {
    const auto table = AtomicFile::read(roots.mountInfo);
    return table ? MountInfo::parse(*table) : std::vector<MountEntry>{};
}

} // namespace

std::optional<std::vector<std::uint8_t>> create(const fs::path& location,
                                                const SystemRoots& roots) {
    const auto path = resolved(location);
    if (!path) {
        return std::nullopt;
    }
    Record record{*path, std::nullopt, {}};
    const auto table = mounts(roots);
    if (const MountEntry* mount = MountInfo::mountFor(table, *path)) {
        if (const auto device = deviceOf(*mount)) {
            record.fileSystemUUID = uuidOf(*device, roots.diskByUUID);
        }
        // With a mount at /media/usb, /media/usb/Photos is kept as "Photos". The mount point
        // itself comes out as "." and is stored as empty. This is recorded even when no UUID was
        // found.
        record.pathInFileSystem = path->lexically_relative(mount->mountPoint);
        if (record.pathInFileSystem == ".") {
            record.pathInFileSystem.clear();
        }
    }
    return encode(record);
}

std::optional<fs::path> resolve(const std::vector<std::uint8_t>& bytes, const SystemRoots& roots) {
    const auto record = decode(bytes);
    if (!record) {
        return std::nullopt;
    }
    if (record->fileSystemUUID) {
        // None when no disk with this UUID is attached; the loop below then does not run.
        const auto device = resolved(roots.diskByUUID / *record->fileSystemUUID);
        const auto table = mounts(roots);
        // The last mount of a mount point is the one on top, so look from the end.
        for (auto it = table.rbegin(); device && it != table.rend(); ++it) {
            if (deviceOf(*it) != device) {
                continue;
            }
            fs::path candidate = it->mountPoint / record->pathInFileSystem;
            std::error_code error;
            // One device can be mounted in several places, so a mount without the bookmarked path
            // is passed over and the search goes on.
            if (fs::exists(candidate, error)) {
                return candidate.lexically_normal();
            }
        }
    }
    return record->path;
}

std::vector<std::uint8_t> encode(const Record& record) {
    nlohmann::json object = {{"path", record.path.string()},
                             {"pathInFileSystem", record.pathInFileSystem.string()}};
    if (record.fileSystemUUID) {
        object["fileSystemUUID"] = *record.fileSystemUUID;
    }
    const std::string text = object.dump();
    return {text.begin(), text.end()};
}

std::optional<Record> decode(const std::vector<std::uint8_t>& bytes) {
    // With exceptions turned off, malformed input yields a discarded value, which is not an object
    // and so fails the next check.
    const auto object = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto path = object.find("path");
    if (path == object.end() || !path->is_string()) {
        return std::nullopt;
    }
    Record record{fs::path(path->get<std::string>()), std::nullopt, {}};
    if (!record.path.is_absolute()) {
        return std::nullopt;
    }
    if (auto below = object.find("pathInFileSystem"); below != object.end()) {
        if (!below->is_string()) {
            return std::nullopt;
        }
        // The check works on the normalised form, so "a/../../b", which becomes "../b", is refused
        // while "a/../b" is accepted.
        record.pathInFileSystem = below->get<std::string>();
        // Only a path that stays below the mount point: a record must not point elsewhere.
        if (record.pathInFileSystem.is_absolute() ||
            (!record.pathInFileSystem.empty() &&
             *record.pathInFileSystem.lexically_normal().begin() == "..")) {
            return std::nullopt;
        }
    }
    if (auto uuid = object.find("fileSystemUUID"); uuid != object.end() && !uuid->is_null()) {
        if (!uuid->is_string()) {
            return std::nullopt;
        }
        record.fileSystemUUID = uuid->get<std::string>();
        // A UUID is one link name in the by-uuid folder, never a path.
        if (record.fileSystemUUID->empty() ||
            record.fileSystemUUID->find('/') != std::string::npos ||
            *record.fileSystemUUID == "." || *record.fileSystemUUID == "..") {
            return std::nullopt;
        }
    }
    return record;
}

} // namespace harbory::FolderBookmark
