// Reading the kernel's mount table (/proc/self/mountinfo) to find which mount holds a folder.
// Pure functions over text and paths, so they are testable with sample lines; DiskSpace does the
// file reading. Safe on any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    // The mount point, with the kernel's octal escapes ("\040" for a space) decoded.
    std::filesystem::path mountPoint;
    std::string fsType;
    // The mounted source as the kernel shows it: a device path such as "/dev/sdb1", or a word
    // such as "tmpfs" for file systems without a device.
    std::string source;

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

namespace MountInfo {

// Decodes the kernel's three-digit octal escapes (space, tab, newline, backslash); anything
// else is kept as it stands.
std::string unescape(std::string_view field);

// One line of mountinfo; none when the line does not have the documented shape.
std::optional<MountEntry> parseLine(std::string_view line);

// Every well-formed line of the text, in order; malformed lines are skipped.
std::vector<MountEntry> parse(std::string_view text);

// True when `ancestor` equals `path` or is a whole-component ancestor of it: "/media" holds
// "/media/disk" but not "/mediafiles". Lexical; neither path is resolved.
bool contains(const std::filesystem::path& ancestor, const std::filesystem::path& path);

// The mount holding `canonicalPath` (absolute, symbolic links resolved): the one whose mount
// point is the longest whole-component prefix of the path. When several mounts share that
// mount point the last one listed is the one on top. Null when none matches.
const MountEntry* mountFor(const std::vector<MountEntry>& mounts,
                           const std::filesystem::path& canonicalPath);

} // namespace MountInfo

} // namespace harbory
