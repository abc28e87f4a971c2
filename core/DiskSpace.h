// Facts about the volume that holds a folder: free space, its name, whether it is an internal
// disk, and what to call the destination on screen. None of these fail: a fact that cannot be
// read is absent (or false). They touch the file system and may block briefly on a slow or
// disconnected disk, so callers keep them off the UI thread when they can; any thread may call.
//
// On Linux the facts come from statvfs, /proc/self/mountinfo, the /dev/disk/by-label links and
// sysfs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory::DiskSpace {

// Where the system facts are read from. Tests point these at a fake tree in a temporary folder.
struct SystemRoots {
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
    std::filesystem::path diskByLabel = "/dev/disk/by-label";
    std::filesystem::path sysClassBlock = "/sys/class/block";
    // Mounts below these are what desktop automounters make of plugged-in disks.
    std::vector<std::filesystem::path> removableMediaRoots = {"/media", "/run/media"};
};

struct VolumeFacts {
    // The file system's label; without one, the last component of the mount point (absent for
    // the root mount); absent when the mount cannot be found.
    std::optional<std::string> name;
    // False when the volume is a removable or USB disk, sits below a removable-media root, or
    // cannot be identified.
    bool isInternal = false;
};

// The bytes an unprivileged user can still write on the volume holding `at` (blocks available
// to non-root times the fragment size); absent when the location cannot be queried (missing,
// disconnected, no permission).
std::optional<std::int64_t> freeBytes(const std::filesystem::path& at);

VolumeFacts volumeFacts(const std::filesystem::path& at, const SystemRoots& roots = {});

// The volume name of the location; absent when it cannot be read.
std::optional<std::string> volumeName(const std::filesystem::path& at);

// The name to show for a destination: the volume's name when it is an external disk with a
// name, otherwise the folder's own name.
std::string displayName(const std::filesystem::path& at);
std::string displayName(const std::optional<std::string>& volumeName, bool isInternal,
                        std::string_view folderName);

} // namespace harbory::DiskSpace
