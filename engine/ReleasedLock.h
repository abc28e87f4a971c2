// Lets the engine's other workers plan while this one waits on the disk or the library (a
// transfer, a movie check, a retry delay, a sidecar copy): unlocks the engine's mutex for the
// scope's life and takes it back when the scope ends, also when it ends with an error.
//
// Used by a worker thread on the lock it holds; not shared between threads.
#pragma once

#include <mutex>

namespace harbory {

class ReleasedLock {
public:
    explicit ReleasedLock(std::unique_lock<std::mutex>& lock) : lock_(lock) { lock_.unlock(); }
    ~ReleasedLock() { lock_.lock(); }
    ReleasedLock(const ReleasedLock&) = delete;
    ReleasedLock& operator=(const ReleasedLock&) = delete;

private:
    std::unique_lock<std::mutex>& lock_;
};

} // namespace harbory
