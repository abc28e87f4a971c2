/*
 * Turns mount-table text into entries and picks the one that holds a path. parse cuts the text
 * into lines, parseLine splits a line into fields and checks them, and unescape runs only after
 * that split, so an escaped space cannot break a field in two. mountFor then matches whole path
 * components through contains and ranks the matches by componentCount. No state is kept between
 * calls.
 */
#include "core/MountInfo.h"

#include <charconv>

namespace harbory::MountInfo {

namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // A run of spaces acts as one separator, so no field is ever empty. The views point into
        // the caller's text and are valid only while it lives.
        const std::size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        pos = end == std::string_view::npos ? line.size() : end;
    }
    return fields;
}

bool parseUnsigned(std::string_view text, unsigned& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // Requiring ptr to reach the end rejects trailing characters, as in "8x"; overflow arrives as
    // an error.
    return error == std::errc() && ptr == end && !text.empty();
}

std::size_t componentCount(const std::filesystem::path& path) {
    std::size_t count = 0;
    for (const auto& part : path) {
        // "/mnt/" counts 2, the root and "mnt", the same as "/mnt".
        if (!part.empty()) {
            ++count;
        }
    }
    return count;
}

} // namespace

bool contains(const std::filesystem::path& ancestor, const std::filesystem::path& path) {
    auto p = path.begin();
    for (auto it = ancestor.begin(); it != ancestor.end(); ++it) {
        // "/mnt/" ends with an empty component; it adds nothing to the prefix.
        if (it->empty()) {
            continue;
        }
        // Running out of path first means the ancestor is the deeper of the two, so it cannot hold
        // the path.
        if (p == path.end() || *p != *it) {
            return false;
        }
        ++p;
    }
    return true;
}

std::string unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            // "\040" gives 0*64 + 4*8 + 0 = 32, a space. "\777" would give 511, which fits no
            // byte, so its characters are kept as they stand.
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value < 256) {
                out += static_cast<char>(value);
                // With the loop's own increment this passes all four characters, so a decoded
                // backslash never starts another escape.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::optional<MountEntry> parseLine(std::string_view line) {
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": six fixed
    // fields, any number of optional fields, a lone "-", then type, source and options.
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() < 6) {
        return std::nullopt;
    }
    // Starting after the fixed fields keeps a "-" among them from being taken for the separator.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") {
        ++separator;
    }
    // Type and source must follow the separator; options may be absent. A line without "-" fails
    // here too, as separator then equals the field count.
    if (separator + 2 >= fields.size()) {
        return std::nullopt;
    }
    MountEntry entry;
    const std::string_view device = fields[2];
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos || !parseUnsigned(device.substr(0, colon), entry.major) ||
        !parseUnsigned(device.substr(colon + 1), entry.minor)) {
        return std::nullopt;
    }
    entry.mountPoint = unescape(fields[4]);
    if (!entry.mountPoint.is_absolute()) {
        return std::nullopt;
    }
    entry.fsType = unescape(fields[separator + 1]);
    entry.source = unescape(fields[separator + 2]);
    return entry;
}

std::vector<MountEntry> parse(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (auto entry = parseLine(text.substr(pos, end - pos))) {
            entries.push_back(std::move(*entry));
        }
        pos = end + 1;
    }
    return entries;
}

const MountEntry* mountFor(const std::vector<MountEntry>& mounts,
                           const std::filesystem::path& canonicalPath) {
    const MountEntry* best = nullptr;
    std::size_t bestDepth = 0;
    for (const MountEntry& mount : mounts) {
        if (!contains(mount.mountPoint, canonicalPath)) {
            continue;
        }
        const std::size_t depth = componentCount(mount.mountPoint);
        // Matches are all prefixes of one path, so equal depth means the same mount point, and >=
        // lets the later entry win. The result points into mounts.
        if (best == nullptr || depth >= bestDepth) {
            best = &mount;
            bestDepth = depth;
        }
    }
    return best;
}

} // namespace harbory::MountInfo
