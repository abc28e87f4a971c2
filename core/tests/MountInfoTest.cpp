/*
 * Tests the parsing of Linux mountinfo text and the search for the mount that holds a path. The
 * cases go from single lines to a whole text, then to lookups in a hand-written list, and end with
 * the rule for comparing paths by components, which the lookups show as well. All mounts are given
 * as literals, so the machine's real mounts play no part.
 */
#include "core/MountInfo.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

// Between the mount point and the lone hyphen stand one to three fields in these lines, so the
// type and the source have no fixed position.
TEST(MountInfo, ParsesLinesWithAndWithoutOptionalFields) {
    struct Case {
        const char* line;
        // Holds the two device numbers, the mount point, the type and the source. The field before
        // the mount point is dropped: /mnt1 of the first line appears nowhere in its expected
        // entry.
        MountEntry expected;
    };
    // A doubled backslash in these literals is a single one in the line, so the parser receives
    // \040 as four characters. The \t and \n in the expected values are real control characters.
    const Case cases[] = {
        {"36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue",
         {98, 0, "/mnt/parent", "ext3", "/dev/root"}},
        {"27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard",
         {254, 0, "/", "ext4", "/dev/vda"}},
        {"90 27 8:17 / /media/anna/Trip shared:5 master:2 propagate_from:3 - exfat /dev/sdb1 rw",
         {8, 17, "/media/anna/Trip", "exfat", "/dev/sdb1"}},
        {"25 23 0:23 / /dev/shm rw,relatime - tmpfs tmpfs rw,size=24683548k",
         {0, 23, "/dev/shm", "tmpfs", "tmpfs"}},
        // The kernel escapes space, tab, newline and backslash as three octal digits.
        {"80 27 8:33 / /media/anna/My\\040Photos\\0402019 rw shared:7 - vfat /dev/sdc1 rw",
         {8, 33, "/media/anna/My Photos 2019", "vfat", "/dev/sdc1"}},
        {"81 27 8:34 / /mnt/a\\011b\\012c\\134d rw - ext4 /dev/disk/by-id/usb-X\\040Y-part1 rw",
         {8, 34, "/mnt/a\tb\nc\\d", "ext4", "/dev/disk/by-id/usb-X Y-part1"}},
        // A backslash not followed by three octal digits stays as it is.
        {"82 27 8:35 / /mnt/odd\\09x\\04 rw - ext4 /dev/sdd1 rw",
         {8, 35, "/mnt/odd\\09x\\04", "ext4", "/dev/sdd1"}},
        {"83 27 0:50 / /mnt/share rw - nfs4 server:/export/photos rw",
         {0, 50, "/mnt/share", "nfs4", "server:/export/photos"}},
    };
    for (const Case& c : cases) {
        const auto entry = MountInfo::parseLine(c.line);
        // Has to be an ASSERT, because dereferencing an empty optional on the next line would be
        // undefined.
        ASSERT_TRUE(entry.has_value()) << c.line;
        EXPECT_EQ(*entry, c.expected) << c.line;
    }
}

// In order: an empty line, one that ends after the mount point, no separator, nothing after it, a
// type without a source, a missing minor number, a major that is no number, a negative minor and a
// relative mount point.
TEST(MountInfo, RejectsMalformedLines) {
    for (const char* line : {
             "",
             "36 35 98:0 /mnt1 /mnt/parent",
             "36 35 98:0 /mnt1 /mnt/parent rw master:1 ext3 /dev/root rw",
             "36 35 98:0 /mnt1 /mnt/parent rw -",
             "36 35 98:0 /mnt1 /mnt/parent rw - ext3",
             "36 35 98 /mnt1 /mnt/parent rw - ext3 /dev/root rw",
             "36 35 x:0 /mnt1 /mnt/parent rw - ext3 /dev/root rw",
             "36 35 98:-1 /mnt1 /mnt/parent rw - ext3 /dev/root rw",
             "36 35 98:0 /mnt1 relative/point rw - ext3 /dev/root rw",
         }) {
        EXPECT_FALSE(MountInfo::parseLine(line).has_value()) << line;
    }
}

// Bad and blank lines are skipped without ending the parse. The order has to survive because a
// lookup prefers the later of two entries with the same mount point.
TEST(MountInfo, ParseKeepsWellFormedLinesInOrder) {
    const auto entries =
        MountInfo::parse("27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                         "garbage\n"
                         "\n"
                         "28 27 0:25 / /tmp rw - tmpfs tmpfs rw"); // no final newline
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mountPoint, "/");
    EXPECT_EQ(entries[1].mountPoint, "/tmp");
}

TEST(MountInfo, FindsTheDeepestMountHoldingAPath) {
    // Every absolute path lies below "/", so the other rows win only by being deeper. The two /mnt
    // entries have equal depth and are told apart by their source.
    const std::vector<MountEntry> mounts = {
        {254, 0, "/", "ext4", "root"},
        {8, 1, "/home", "ext4", "home"},
        {8, 17, "/media/anna/My Disk", "exfat", "disk"},
        {0, 40, "/mnt", "tmpfs", "lower"},
        {0, 41, "/mnt", "tmpfs", "upper"},
    };
    struct Case {
        const char* path;
        const char* expectedSource;
    };
    const Case cases[] = {
        {"/home/anna/Pictures", "home"},
        {"/home", "home"},
        // Whole components only: "/homework" is not below "/home".
        {"/homework", "root"},
        {"/media/anna/My Disk/Archive", "disk"},
        {"/media/anna/My", "root"},
        // Of two mounts on one mount point, the one listed last is on top.
        {"/mnt/x", "upper"},
        {"/", "root"},
    };
    for (const Case& c : cases) {
        const MountEntry* mount = MountInfo::mountFor(mounts, c.path);
        ASSERT_NE(mount, nullptr) << c.path;
        EXPECT_EQ(mount->source, c.expectedSource) << c.path;
    }
    // Without a mount that holds the path the result is null, so callers have to check it before
    // use.
    EXPECT_EQ(MountInfo::mountFor({}, "/home"), nullptr);
    EXPECT_EQ(MountInfo::mountFor({{8, 1, "/home", "ext4", "home"}}, "/etc"), nullptr);
}

// A folder contains itself, and a trailing slash on it makes no difference, but a parent does not
// lie inside its child.
TEST(MountInfo, ContainsComparesWholeComponents) {
    EXPECT_TRUE(MountInfo::contains("/media", "/media/anna/Disk"));
    EXPECT_TRUE(MountInfo::contains("/media/", "/media/anna"));
    EXPECT_TRUE(MountInfo::contains("/run/media", "/run/media"));
    EXPECT_FALSE(MountInfo::contains("/media", "/mediafiles/x"));
    EXPECT_FALSE(MountInfo::contains("/run/media", "/run"));
}

} // namespace
} // namespace harbory
