// Owns one POSIX file descriptor and closes it on destruction. close() reports the error a
// write-back may surface only at close (NFS, some FUSE file systems), so writers call it
// explicitly and check the answer.
//
// Not shared between threads.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace harbory {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            UniqueFd(std::move(other)).swap(*this);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes now; answers 0, or the errno close() failed with.
    int close() {
        int result = 0;
        if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) {
            result = errno;
        }
        return result;
    }

    void swap(UniqueFd& other) noexcept { std::swap(fd_, other.fd_); }

private:
    int fd_ = -1;
};

} // namespace harbory
