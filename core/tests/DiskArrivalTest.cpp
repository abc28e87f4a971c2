/*
 * Checks how a backup disk is recognised when it is plugged in: its UUID is read from a folder
 * bookmark, looked up through the by-uuid links and the mount table, and the mount point found is
 * compared with the previous one. The fixture supplies both system sources as files in a temporary
 * folder, so no real disk is needed. The steps are tested separately, with plain values passed for
 * the before and after states.
 */
#include "core/DiskArrival.h"

#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// A fake system with two disks and their by-uuid links; each case writes a mount table.
class DiskArrivalTest : public ::testing::Test {
protected:
    DiskArrivalTest() {
        fs::create_directories(root / "dev");
        fs::create_directories(root / "by-uuid");
        for (const char* device : {"sdb1", "sdc1"}) {
            test::writeFile(root / "dev" / device, "");
        }
        // The target is relative to the folder holding the link, so by-uuid/../dev/sdb1 leads to
        // the empty file standing in for the device.
        fs::create_symlink("../dev/sdb1", root / "by-uuid" / backup);
        fs::create_symlink("../dev/sdc1", root / "by-uuid" / other);
        roots.mountInfo = root / "mountinfo";
        roots.diskByUUID = root / "by-uuid";
    }

    // The ids 90 and 8:17 are the same for both disks, so the device path after the dash is what
    // tells sdb1 from sdc1.
    std::string mountLine(const char* device, const std::string& at) const {
        return "90 27 8:17 / " + at + " rw - ext4 " + (root / "dev" / device).string() + " rw\n";
    }

    test::TempDir dir;
    // Must be declared after dir, which it reads. Canonical form keeps the device paths written in
    // the table equal to what the links resolve to, even if the temporary folder is itself reached
    // through a link.
    fs::path root = fs::canonical(dir.path());
    FolderBookmark::SystemRoots roots;
    const std::string backup = "0b5e1a2c-0000-4000-8000-000000000001";
    const std::string other = "0b5e1a2c-0000-4000-8000-000000000002";
};

TEST_F(DiskArrivalTest, FindsOnlyTheFileSystemWithTheRecordedUUID) {
    const std::string rootLine = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    struct Case {
        const char* name;
        std::string table;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"nothing plugged in", rootLine, std::nullopt},
        {"another disk", rootLine + mountLine("sdc1", "/media/anna/Other"), std::nullopt},
        {"the backup disk", rootLine + mountLine("sdb1", "/media/anna/Backup"),
         fs::path("/media/anna/Backup")},
        {"mounted twice, the last one on top",
         rootLine + mountLine("sdb1", "/media/a") + mountLine("sdb1", "/media/b"),
         fs::path("/media/b")},
        {"a tmpfs named like the disk", rootLine + "50 27 0:40 / /media/x rw - tmpfs tmpfs rw\n",
         std::nullopt},
    };
    // The table is rewritten for each case under the same roots, so an answer remembered from the
    // case before would fail.
    for (const auto& c : cases) {
        test::writeFile(roots.mountInfo, c.table);
        EXPECT_EQ(DiskArrival::mountedAt(backup, roots), c.expected) << c.name;
    }
    // Unplugged: udev removes the link while the table may still be settling.
    test::writeFile(roots.mountInfo, rootLine + mountLine("sdb1", "/media/anna/Backup"));
    // The table still lists sdb1 at /media/anna/Backup, yet without the link nothing ties that
    // device to the UUID.
    fs::remove(root / "by-uuid" / backup);
    EXPECT_EQ(DiskArrival::mountedAt(backup, roots), std::nullopt);
}

// Arguments are the mount point before and now. Going from nothing to /media/a is an arrival;
// moving from /media/a to /media/b is not, because the disk was already there.
TEST(DiskArrival, OnlyANewMountIsAnArrival) {
    const std::optional<fs::path> none;
    const std::optional<fs::path> a = fs::path("/media/a");
    const std::optional<fs::path> b = fs::path("/media/b");
    EXPECT_TRUE(DiskArrival::arrived(none, a));
    EXPECT_FALSE(DiskArrival::arrived(a, a));
    EXPECT_FALSE(DiskArrival::arrived(a, b));
    EXPECT_FALSE(DiskArrival::arrived(a, none));
    EXPECT_FALSE(DiskArrival::arrived(none, none));
}

TEST(DiskArrival, ABookmarkWithoutUUIDNeverArrives) {
    const auto withUUID = FolderBookmark::encode({"/media/Backup/Archive", "1234-ABCD", "Archive"});
    const auto without = FolderBookmark::encode({"/srv/archive", std::nullopt, "srv/archive"});
    EXPECT_EQ(DiskArrival::uuidOf(withUUID), "1234-ABCD");
    EXPECT_EQ(DiskArrival::uuidOf(without), std::nullopt);
    // Bytes that do not decode as a bookmark give no UUID, just like a bookmark that has none.
    EXPECT_EQ(DiskArrival::uuidOf({'x'}), std::nullopt);
}

} // namespace
} // namespace harbory
