// Making a batch's files durable on a disk whose writes fail. The archive is a small ext2 file
// system on a loop device whose backing file lies on a tmpfs that can be filled at will: once it
// is full the disk loses every write, as a failing or unplugged disk does.
#include "engine/DurableBatch.h"

#include "core/tests/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

class FailingDisk {
public:
    FailingDisk() {
        if (::geteuid() != 0 || !fs::exists("/dev/loop-control")) {
            return;
        }
        fs::create_directories(backing());
        fs::create_directories(mountPoint());
        if (::mount("tmpfs", backing().c_str(), "tmpfs", 0, "size=4m") != 0) {
            return;
        }
        backingMounted_ = true;
        const fs::path image = backing() / "disk.img";
        test::writeFile(image, "");
        fs::resize_file(image, 32 << 20);
        const std::string mkfs = "mkfs.ext2 -q -F " + image.string() + " >/dev/null 2>&1";
        if (std::system(mkfs.c_str()) != 0) {
            return;
        }
        // Another process may take the free device first: ask again.
        for (int attempt = 0; attempt < 5 && !attached_; ++attempt) {
            attached_ = attach(image);
        }
        if (!attached_) {
            return;
        }
        mounted_ =
            ::mount(device_.c_str(), mountPoint().c_str(), "ext2", 0, "errors=continue") == 0;
    }
    ~FailingDisk() {
        if (mounted_) {
            ::umount2(mountPoint().c_str(), MNT_DETACH);
        }
        if (attached_) {
            ::ioctl(loop_, LOOP_CLR_FD, 0);
        }
        if (loop_ >= 0) {
            ::close(loop_);
        }
        if (backingMounted_) {
            ::umount2(backing().c_str(), MNT_DETACH);
        }
    }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    bool ready() const { return mounted_; }
    fs::path root() const { return mountPoint(); }

    // From now on the disk loses what is written back to it.
    void fail() {
        const std::string block(64 * 1024, 'f');
        const int fd =
            ::open((backing() / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Writes reach the disk again.
    void mend() { fs::remove(backing() / "filler"); }

private:
    bool attach(const fs::path& image) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int number = control < 0 ? -1 : ::ioctl(control, LOOP_CTL_GET_FREE);
        if (control >= 0) {
            ::close(control);
        }
        if (number < 0) {
            return false;
        }
        device_ = "/dev/loop" + std::to_string(number);
        const int loop = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
        const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
        const bool attached = loop >= 0 && file >= 0 && ::ioctl(loop, LOOP_SET_FD, file) == 0;
        if (file >= 0) {
            ::close(file);
        }
        if (attached) {
            loop_ = loop;
        } else if (loop >= 0) {
            ::close(loop);
        }
        return attached;
    }

    fs::path backing() const { return dir_.path() / "backing"; }
    fs::path mountPoint() const { return dir_.path() / "disk"; }

    test::TempDir dir_;
    std::string device_;
    int loop_ = -1;
    bool backingMounted_ = false;
    bool attached_ = false;
    bool mounted_ = false;
};

// A flush reports a write-back error once. A file written before the failure but recorded with a
// later batch may be among those lost, so a later batch must not read a quiet second flush as
// durable: every flush after a failed one fails too.
TEST(DurableBatchTest, AfterAFailedFlushEveryLaterFlushOfTheRunFails) {
    FailingDisk disk;
    if (!disk.ready()) {
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext2";
    }
    const int archive = ::open(disk.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(archive, 0);
    // The first batch's file, and a file of the next batch already written when the first is
    // flushed.
    test::writeFile(disk.root() / "first.jpg", std::string(1 << 20, 'a'));
    test::writeFile(disk.root() / "second.jpg", std::string(1 << 20, 'b'));
    disk.fail();

    ArchiveFlush flush(archive, disk.root());
    const auto first = flush.makeDurable();
    disk.mend();
    const auto second = flush.makeDurable();

    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->reason, InterruptReason::destinationUnavailable);
    ASSERT_TRUE(second.has_value()) << "a flush after a failed one answered durable";
    EXPECT_EQ(second->reason, first->reason);
    // The disk writes again, and a flush of its own would answer success.
    EXPECT_FALSE(makeDurable(archive, disk.root()).has_value());
    ::close(archive);
}

} // namespace
} // namespace harbory
