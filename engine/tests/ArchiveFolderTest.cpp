#include "engine/ArchiveFolder.h"

#include "core/PlatformError.h"
#include "core/tests/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// A FAT file system on a loop device, the way many backup disks come: no hard links, and no
// rename that refuses to replace. Needs root and loop devices; empty when either is missing.
class FatMount {
public:
    explicit FatMount(const fs::path& scratch) : at_(scratch / "fat") {
        const fs::path image = scratch / "fat.img";
        fs::create_directories(at_);
        { std::ofstream(image, std::ios::binary); }
        fs::resize_file(image, 8u << 20);
        const std::string format = "mkfs.vfat -n FAT " + image.string() + " >/dev/null 2>&1";
        const std::string mount =
            "mount -t vfat -o loop " + image.string() + " " + at_.string() + " >/dev/null 2>&1";
        mounted_ =
            ::geteuid() == 0 && std::system(format.c_str()) == 0 && std::system(mount.c_str()) == 0;
    }
    ~FatMount() {
        if (mounted_ && ::umount2(at_.c_str(), 0) != 0) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    FatMount(const FatMount&) = delete;
    FatMount& operator=(const FatMount&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& path() const { return at_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

// Moving within an archive folder never replaces what is there, on a disk with every kind of
// rename and on one with none of the refusing kinds.
void checkMovesNeverReplace(const fs::path& root) {
    writeFile(root / "a.xmp", "new");
    writeFile(root / "b.xmp", "kept");
    const ArchiveFolder folder = ArchiveFolder::openRoot(root);

    EXPECT_FALSE(folder.moveNoReplace("a.xmp", "b.xmp"));
    EXPECT_EQ(readFile(root / "a.xmp"), "new");
    EXPECT_EQ(readFile(root / "b.xmp"), "kept");

    EXPECT_TRUE(folder.moveNoReplace("a.xmp", "c.xmp"));
    EXPECT_FALSE(fs::exists(root / "a.xmp"));
    EXPECT_EQ(readFile(root / "c.xmp"), "new");

    EXPECT_THROW(folder.moveNoReplace("missing.xmp", "d.xmp"), PlatformError);
}

TEST(ArchiveFolderTest, MoveNeverReplacesOnThisDisk) {
    TempDir archive;
    checkMovesNeverReplace(archive.path());
}

TEST(ArchiveFolderTest, MoveNeverReplacesOnAFatDisk) {
    TempDir scratch;
    FatMount fat(scratch.path());
    if (!fat.mounted()) {
        GTEST_SKIP() << "needs root, mkfs.vfat, a loop device and a kernel that mounts FAT";
    }
    checkMovesNeverReplace(fat.path());
}

} // namespace
} // namespace harbory
