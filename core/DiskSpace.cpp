/*
 * Gathers facts about the volume behind a folder. volumeFacts resolves the path, finds its mount
 * in the mount table and follows the mount's source to a device, from which it derives the label
 * and whether the disk is external; volumeName and the path form of displayName build on that
 * result. freeBytes stands apart and asks statvfs directly. Failed reads turn into absent values
 * or defaults, not into errors for the caller.
 */
#include "core/DiskSpace.h"

#include "core/MountInfo.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <sys/statvfs.h>

namespace harbory::DiskSpace {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Reads until the end of the stream instead of asking for the size first, because files under
    // /proc report a size of 0.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    // canonical needs the whole path to exist, so a missing file or a dangling link gives none.
    fs::path result = fs::canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// udev writes unsafe label characters as "\xHH" in the link names ("My\x20Disk").
std::string decodeLabel(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The bound keeps both hex digits inside the name; an incomplete or invalid escape is
        // copied as it stands. In "My\x20Disk" the digits give 2 × 16 + 0 = 32, a space, and
        // skipping 3 plus the loop's own step lands on "D".
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            out += static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
            i += 3;
            continue;
        }
        out += name[i];
    }
    return out;
}

// Only sources that are absolute paths name a device; "tmpfs" or "server:/share" do not, and
// resolving them relative to the working folder would find the wrong thing.
std::optional<fs::path> sourceDevice(const MountEntry& mount) {
    fs::path source = mount.source;
    if (!source.is_absolute()) {
        return std::nullopt;
    }
    return resolved(source);
}

std::optional<std::string> labelOf(const fs::path& device, const fs::path& diskByLabel) {
    std::error_code error;
    fs::directory_iterator it(diskByLabel, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // A link that does not resolve is none, which never equals a device, so it is passed over.
        if (resolved(it->path()) == device) {
            std::string label = decodeLabel(it->path().filename().string());
            if (!label.empty()) {
                return label;
            }
        }
    }
    return std::nullopt;
}

bool fileSaysOne(const fs::path& path) {
    const auto text = readSmallFile(path);
    // sysfs ends the value with a newline, so only the first character is compared.
    return text && text->substr(0, 1) == "1";
}

// A partition has no "removable" file of its own; its disk, the parent folder in sysfs, has.
bool isRemovableOrUsb(const fs::path& device, const fs::path& sysClassBlock) {
    // The entry in /sys/class/block is a link into the device tree. Resolving it is what brings a
    // "/usb…" component into the path and makes the parent folder of a partition its disk; the
    // unresolved path would show neither.
    const auto node = resolved(sysClassBlock / device.filename());
    if (!node) {
        return false;
    }
    if (node->string().find("/usb") != std::string::npos) {
        return true;
    }
    return fileSaysOne(*node / "removable") || fileSaysOne(node->parent_path() / "removable");
}

} // namespace

std::optional<std::int64_t> freeBytes(const fs::path& at) {
    struct statvfs info {};
    if (at.empty() || statvfs(at.c_str(), &info) != 0) {
        return std::nullopt;
    }
    using Unsigned = unsigned long long;
    constexpr Unsigned limit = std::numeric_limits<std::int64_t>::max();
    const Unsigned blocks = info.f_bavail;
    // f_bavail counts in units of f_frsize; f_bsize stands in only when a file system leaves that
    // at 0.
    const Unsigned blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    // Dividing the limit tests for overflow without causing it: at 4096 bytes a block, more than
    // 2^51 - 1 blocks would not fit, and the answer is capped at the largest int64. Otherwise 1000
    // blocks give 4096000.
    if (blockSize != 0 && blocks > limit / blockSize) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(blocks * blockSize);
}

VolumeFacts volumeFacts(const fs::path& at, const SystemRoots& roots) {
    const auto path = resolved(at);
    const auto table = readSmallFile(roots.mountInfo);
    if (!path || !table) {
        // The default facts have no name and isInternal false, so an unidentified volume is
        // treated as external.
        return {};
    }
    const std::vector<MountEntry> mounts = MountInfo::parse(*table);
    const MountEntry* mount = MountInfo::mountFor(mounts, *path);
    if (mount == nullptr) {
        return {};
    }

    VolumeFacts facts;
    const auto device = sourceDevice(*mount);
    if (device) {
        facts.name = labelOf(*device, roots.diskByLabel);
    }
    if (!facts.name) {
        std::string last = mount->mountPoint.filename().string();
        // The root mount "/" has no last component, so without a label its name stays absent.
        if (!last.empty()) {
            facts.name = std::move(last);
        }
    }

    // Any one sign is enough: "usb" in the mount's source, the device's sysfs entry, or a mount
    // point below a removable-media root. The last also covers mounts whose source is not a device
    // path.
    bool external = mount->source.find("usb") != std::string::npos ||
                    (device && isRemovableOrUsb(*device, roots.sysClassBlock));
    for (const fs::path& root : roots.removableMediaRoots) {
        external = external || MountInfo::contains(root, mount->mountPoint);
    }
    facts.isInternal = !external;
    return facts;
}

std::optional<std::string> volumeName(const fs::path& at) {
    return volumeFacts(at).name;
}

std::string displayName(const fs::path& at) {
    const VolumeFacts facts = volumeFacts(at);
    fs::path folder = at.lexically_normal();
    // "/" has no file name either, but nothing relative to strip; it stays as it is and is shown
    // as "/" by the fallback below.
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path(); // "Photos/" names the folder "Photos"
    }
    std::string folderName = folder.filename().string();
    if (folderName.empty()) {
        folderName = folder.string();
    }
    return displayName(facts.name, facts.isInternal, folderName);
}

std::string displayName(const std::optional<std::string>& volumeName, bool isInternal,
                        std::string_view folderName) {
    // An external volume without a name falls through to the folder's name, as an internal one
    // does.
    if (!isInternal && volumeName) {
        return *volumeName;
    }
    return std::string(folderName);
}

} // namespace harbory::DiskSpace
