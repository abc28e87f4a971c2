// Lets a test meet file permissions as a person does although the tests run as root, whom
// permissions never keep out: while one lives, the calling thread's file access runs as the
// unprivileged "nobody" (its filesystem user and group; the process keeps its identity, so
// other threads, the temporary folders and their cleanup are untouched). Run as another user,
// it changes nothing: permissions already bind.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace harbory::test {

class UnprivilegedAccess {
public:
    UnprivilegedAccess() {
        if (::geteuid() != 0) {
            return;
        }
        // setfsuid answers the previous value and cannot report failure; asking again tells.
        previousGroup_ = ::setfsgid(nobody);
        previousUser_ = ::setfsuid(nobody);
        switched_ = true;
    }
    ~UnprivilegedAccess() {
        if (switched_) {
            ::setfsuid(static_cast<uid_t>(previousUser_));
            ::setfsgid(static_cast<gid_t>(previousGroup_));
        }
    }
    UnprivilegedAccess(const UnprivilegedAccess&) = delete;
    UnprivilegedAccess& operator=(const UnprivilegedAccess&) = delete;

    // False when root could not give up its access on this machine.
    static bool works() {
        if (::geteuid() != 0) {
            return true;
        }
        const int previous = ::setfsuid(nobody);
        const bool changed = ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(nobody);
        ::setfsuid(static_cast<uid_t>(previous));
        return changed;
    }

private:
    static constexpr uid_t nobody = 65534;
    int previousUser_ = 0;
    int previousGroup_ = 0;
    bool switched_ = false;
};

} // namespace harbory::test
