// A small tmpfs mounted for a test's lifetime, which can be switched to read-only: a real
// read-only disk and a real full disk. Needs root; mounted() says whether it worked, so tests
// skip with a message elsewhere. Test-only; one thread.
#pragma once

#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace harbory::test {

class ScopedTmpfs {
public:
    explicit ScopedTmpfs(const std::filesystem::path& at, const std::string& size = "4m")
        : at_(at) {
        std::filesystem::create_directories(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~ScopedTmpfs() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    bool remount(bool readOnly) const {
        const auto flags = readOnly ? static_cast<unsigned long>(MS_REMOUNT | MS_RDONLY)
                                    : static_cast<unsigned long>(MS_REMOUNT);
        return ::mount(nullptr, at_.c_str(), nullptr, flags, nullptr) == 0;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

} // namespace harbory::test
