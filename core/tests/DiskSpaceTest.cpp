#include "core/DiskSpace.h"

#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

TEST(DiskSpace, FreeBytesOfARealFolder) {
    test::TempDir dir;
    const auto tmpFree = DiskSpace::freeBytes(fs::temp_directory_path());
    ASSERT_TRUE(tmpFree.has_value());
    EXPECT_GT(*tmpFree, 0);
    EXPECT_TRUE(DiskSpace::freeBytes(dir.path()).has_value());
}

TEST(DiskSpace, MissingFolderHasNoFacts) {
    test::TempDir dir;
    const fs::path missing = dir / "Unplugged";
    EXPECT_FALSE(DiskSpace::freeBytes(missing).has_value());
    EXPECT_FALSE(DiskSpace::freeBytes({}).has_value());
    EXPECT_FALSE(DiskSpace::volumeName(missing).has_value());
    const DiskSpace::VolumeFacts facts = DiskSpace::volumeFacts(missing);
    EXPECT_FALSE(facts.name.has_value());
    EXPECT_FALSE(facts.isInternal);
    // No readable volume: the folder is called by its own name.
    EXPECT_EQ(DiskSpace::displayName(missing), "Unplugged");
    EXPECT_EQ(DiskSpace::displayName(dir.path() / "Unplugged/"), "Unplugged");
}

TEST(DiskSpace, DisplayNamePrefersTheNameOfAnExternalVolume) {
    struct Case {
        std::optional<std::string> volumeName;
        bool isInternal;
        const char* expected;
    };
    const Case cases[] = {
        {"Backup Disk", false, "Backup Disk"},
        {"System", true, "Photos"},
        {std::nullopt, false, "Photos"},
        {std::nullopt, true, "Photos"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiskSpace::displayName(c.volumeName, c.isInternal, "Photos"), c.expected)
            << c.volumeName.value_or("(none)") << (c.isInternal ? " internal" : " external");
    }
}

// A fake system tree: device nodes, /dev/disk/by-label links, sysfs block devices and a
// mountinfo file whose mount points are real folders below the temporary folder.
class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::canonical(dir_.path());
        roots_.mountInfo = root_ / "mountinfo";
        roots_.diskByLabel = root_ / "dev/disk/by-label";
        roots_.sysClassBlock = root_ / "sys/class/block";
        roots_.removableMediaRoots = {root_ / "media", root_ / "run/media"};
        fs::create_directories(roots_.diskByLabel);
        fs::create_directories(roots_.sysClassBlock);

        // sda: internal disk, partition labelled "System".
        addDevice("sda1", "devices/pci0/ata1/block/sda", "0");
        label("System", "sda1");
        // sdb: USB stick (removable flag off, as many report), label with a space.
        addDevice("sdb1", "devices/pci0/usb2/2-1/block/sdb", "0");
        label("My\\x20Stick", "sdb1");
        // sdc: card reader on the internal bus, removable flag on, no label.
        addDevice("sdc1", "devices/pci0/mmc0/block/sdc", "1");
        // sdd: no sysfs facts, mounted by the desktop below the removable-media root.
        addDevice("sdd1", "", "");

        mount("/", "rootfs", "overlay");
        mount("/mnt/internal", "/dev/sda1", "ext4");
        mount("/mnt/usb stick", "/dev/sdb1", "exfat");
        mount("/mnt/card", "/dev/sdc1", "vfat");
        mount("/run/media/anna/Backup", "/dev/sdd1", "ext4");
        mount("/mnt/ram", "tmpfs", "tmpfs");
        test::writeFile(roots_.mountInfo, mountInfo_);
    }

    void addDevice(const std::string& partition, const std::string& diskInSys,
                   const std::string& removable) {
        fs::create_directories(root_ / "dev");
        test::writeFile(root_ / "dev" / partition, "");
        if (diskInSys.empty()) {
            return;
        }
        const fs::path disk = root_ / "sys" / diskInSys;
        fs::create_directories(disk / partition);
        test::writeFile(disk / "removable", removable + "\n");
        fs::create_symlink(disk / partition, roots_.sysClassBlock / partition);
    }

    void label(const std::string& linkName, const std::string& partition) {
        fs::create_symlink("../../" + partition, roots_.diskByLabel / linkName);
    }

    // Mount points and device paths are given relative to the fake root; the line escapes
    // spaces the way the kernel does.
    void mount(const std::string& point, const std::string& source, const std::string& type) {
        const fs::path folder = root_ / point.substr(1);
        fs::create_directories(folder / "Photos");
        const std::string device =
            source.front() == '/' ? (root_ / source.substr(1)).string() : source;
        const std::string id = std::to_string(++id_);
        mountInfo_ += id + " 1 8:" + id + " / " + escape(folder.string()) +
                      " rw,relatime shared:1 - " + type + " " + escape(device) + " rw\n";
    }

    static std::string escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            out += c == ' ' ? std::string("\\040") : std::string(1, c);
        }
        return out;
    }

    test::TempDir dir_;
    fs::path root_;
    DiskSpace::SystemRoots roots_;
    std::string mountInfo_;
    int id_ = 0;
};

TEST_F(FakeSystem, NamesAndClassifiesTheVolumeHoldingAFolder) {
    struct Case {
        const char* folder;
        std::optional<std::string> name;
        bool isInternal;
        const char* displayName;
    };
    const Case cases[] = {
        {"mnt/internal/Photos", "System", true, "Photos"},
        {"mnt/usb stick/Photos", "My Stick", false, "My Stick"},
        // Without a label the mount point's own name stands in.
        {"mnt/card/Photos", "card", false, "card"},
        {"run/media/anna/Backup/Photos", "Backup", false, "Backup"},
        {"mnt/ram/Photos", "ram", true, "Photos"},
        // Held by the fake root mount only: internal, no name of its own.
        {"mnt", std::nullopt, true, "mnt"},
    };
    for (const Case& c : cases) {
        const fs::path folder = root_ / c.folder;
        const DiskSpace::VolumeFacts facts = DiskSpace::volumeFacts(folder, roots_);
        EXPECT_EQ(facts.name, c.name) << c.folder;
        EXPECT_EQ(facts.isInternal, c.isInternal) << c.folder;
        EXPECT_EQ(DiskSpace::displayName(facts.name, facts.isInternal, folder.filename().string()),
                  c.displayName)
            << c.folder;
    }
}

TEST_F(FakeSystem, FollowsSymbolicLinksToTheRealMount) {
    fs::create_directory_symlink(root_ / "mnt/usb stick/Photos", root_ / "shortcut");
    const DiskSpace::VolumeFacts facts = DiskSpace::volumeFacts(root_ / "shortcut", roots_);
    EXPECT_EQ(facts.name, "My Stick");
    EXPECT_FALSE(facts.isInternal);
}

TEST_F(FakeSystem, UnreadableFactsGiveNoNameAndNotInternal) {
    DiskSpace::SystemRoots noTable = roots_;
    noTable.mountInfo = root_ / "no-such-mountinfo";
    const DiskSpace::VolumeFacts facts =
        DiskSpace::volumeFacts(root_ / "mnt/internal/Photos", noTable);
    EXPECT_FALSE(facts.name.has_value());
    EXPECT_FALSE(facts.isInternal);

    // Labels and sysfs missing: the mount point names the volume and only its place decides.
    DiskSpace::SystemRoots bare = roots_;
    bare.diskByLabel = root_ / "nothing";
    bare.sysClassBlock = root_ / "nothing";
    const DiskSpace::VolumeFacts stick = DiskSpace::volumeFacts(root_ / "mnt/usb stick", bare);
    EXPECT_EQ(stick.name, "usb stick");
    EXPECT_TRUE(stick.isInternal);
}

} // namespace
} // namespace harbory
