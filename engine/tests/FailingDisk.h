// A small ext2 file system on a loop device whose backing file lies on a tmpfs that can be
// filled at will: once it is full the disk loses every write, as a failing or unplugged disk
// does. Needs root, a loop device and mkfs.ext2; ready() says whether it could be made.
#pragma once

#include "core/tests/TestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/loop.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace harbory::test {

class FailingDisk {
public:
    FailingDisk() {
        if (::geteuid() != 0 || !std::filesystem::exists("/dev/loop-control")) {
            return;
        }
        std::filesystem::create_directories(backing());
        std::filesystem::create_directories(mountPoint());
        if (::mount("tmpfs", backing().c_str(), "tmpfs", 0, "size=4m") != 0) {
            return;
        }
        backingMounted_ = true;
        const std::filesystem::path image = backing() / "disk.img";
        writeFile(image, "");
        std::filesystem::resize_file(image, 32 << 20);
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
    std::filesystem::path root() const { return mountPoint(); }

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
    void mend() { std::filesystem::remove(backing() / "filler"); }

private:
    bool attach(const std::filesystem::path& image) {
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

    std::filesystem::path backing() const { return dir_.path() / "backing"; }
    std::filesystem::path mountPoint() const { return dir_.path() / "disk"; }

    TempDir dir_;
    std::string device_;
    int loop_ = -1;
    bool backingMounted_ = false;
    bool attached_ = false;
    bool mounted_ = false;
};

} // namespace harbory::test
