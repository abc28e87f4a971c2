/*
 * Opens archive folders as descriptors and does every look-up and rename relative to one.
 * openBeneath starts from openRoot and steps down, replacing its current folder with each child it
 * opens, so descriptor and path always advance together. A missing entry and a taken target name
 * are ordinary answers; other failures become a PlatformError that carries a POSIX code.
 */
#include "engine/ArchiveFolder.h"

#include "core/PlatformError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace harbory {

namespace fs = std::filesystem;

namespace {

// Why a level below the root could not be opened, said so that the user can act on it.
PlatformError levelError(int code, const fs::path& level, int parentFd, const std::string& name) {
    // The entry is examined again because errno alone may not tell the cases apart: opened with
    // both O_DIRECTORY and O_NOFOLLOW, a link can fail with ENOTDIR just as a plain file does.
    struct stat info {};
    if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) {
            return PlatformError(ErrorDomain::posix, ELOOP,
                                 "The archive's folder " + level.string() +
                                     " is a symbolic link. Nothing is written through links "
                                     "inside the archive; replace it with a real folder.");
        }
        if (!S_ISDIR(info.st_mode)) {
            return PlatformError(ErrorDomain::posix, ENOTDIR,
                                 "The archive holds something other than a folder at " +
                                     level.string() + ".");
        }
    }
    // A real folder, or a name that cannot be examined, keeps the code of the failed open, such as
    // EACCES.
    return PlatformError::posix(code, "Couldn't open the folder " + level.string());
}

} // namespace

ArchiveFolder ArchiveFolder::openRoot(const fs::path& root) {
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        throw PlatformError::posix(errno, "Couldn't open the destination folder " + root.string());
    }
    return ArchiveFolder(std::move(fd), root);
}

ArchiveFolder ArchiveFolder::openBeneath(const fs::path& root, const fs::path& relative) {
    ArchiveFolder folder = openRoot(root);
    // The root's device number is the reference that each level below is compared with.
    struct stat rootInfo {};
    if (::fstat(folder.fd(), &rootInfo) != 0) {
        throw PlatformError::posix(errno,
                                   "Couldn't examine the destination folder " + root.string());
    }
    for (const auto& part : relative) {
        const std::string name = part.string();
        // Iterating a path yields an empty last part for a trailing slash ("2024/05/" gives
        // "2024", "05", "") and a root part for an absolute path; both are refused. An empty
        // relative path has no parts and yields the root itself.
        if (name.empty() || name == "." || name == ".." || part.has_root_path()) {
            throw PlatformError(ErrorDomain::posix, EINVAL,
                                "The archive folder " + (root / relative).string() +
                                    " does not lie inside the destination.");
        }
        const fs::path level = folder.path_ / part;
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        UniqueFd next(::openat(folder.fd(), name.c_str(), flags));
        if (!next.valid() && errno == ENOENT) {
            // EEXIST is no failure: someone else may have created the level since the open above.
            // The second open decides whether what stands there is a folder.
            if (::mkdirat(folder.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) {
                throw PlatformError::posix(errno, "Couldn't create the folder " + level.string());
            }
            next = UniqueFd(::openat(folder.fd(), name.c_str(), flags));
        }
        if (!next.valid()) {
            throw levelError(errno, level, folder.fd(), name);
        }
        // A run makes its copies durable by flushing the archive's own disk (DurableBatch); one
        // mounted inside the archive is never flushed with it, so nothing is written there.
        struct stat info {};
        if (::fstat(next.get(), &info) != 0) {
            throw PlatformError::posix(errno, "Couldn't examine the folder " + level.string());
        }
        if (info.st_dev != rootInfo.st_dev) {
            throw PlatformError(ErrorDomain::posix, EXDEV,
                                "The archive's folder " + level.string() +
                                    " is on another disk than the destination. Nothing is "
                                    "written onto a disk mounted inside the archive; unmount it "
                                    "and sync again.");
        }
        // The child was opened through the parent's descriptor, so the parent may be replaced only
        // now.
        folder = ArchiveFolder(std::move(next), level);
    }
    return folder;
}

ArchiveFolder ArchiveFolder::duplicate() const {
    // Plain dup() would clear close-on-exec on the copy. Both descriptors share one open file
    // description, hence also the position of a directory listing.
    UniqueFd copy(::fcntl(fd(), F_DUPFD_CLOEXEC, 0));
    if (!copy.valid()) {
        throw PlatformError::posix(errno, "Couldn't open the folder " + path_.string());
    }
    return ArchiveFolder(std::move(copy), path_);
}

std::optional<struct stat> ArchiveFolder::entry(const std::string& name) const {
    struct stat info {};
    if (::fstatat(fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return info;
    }
    // Only ENOENT means absent; a refusal such as EACCES throws, so it cannot pass for a free
    // name.
    if (errno == ENOENT) {
        return std::nullopt;
    }
    throw PlatformError::posix(errno, "Couldn't examine " + (path_ / name).string());
}

bool ArchiveFolder::moveNoReplace(const std::string& from, const std::string& to) const {
    const int dir = fd();
    // The kernel checks and renames in one step, so no other writer can take the name in between.
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Saved at once, since later calls overwrite errno. These three codes can mean that the kernel
    // or file system lacks RENAME_NOREPLACE, so the fallbacks are tried.
    int code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        // linkat fails with EEXIST rather than replace; until the old name is removed, both names
        // lead to the same file.
        if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
            ::unlinkat(dir, from.c_str(), 0);
            return true;
        }
        code = errno;
        if (code != EEXIST) {
            // Plain renameat replaces an existing file silently, so the name must be looked at
            // first.
            if (entry(to)) {
                return false;
            }
            if (::renameat(dir, from.c_str(), dir, to.c_str()) == 0) {
                return true;
            }
            code = errno;
        }
    }
    // Reached with EEXIST from either renameat2 or linkat; the source is untouched in both cases.
    if (code == EEXIST) {
        return false;
    }
    throw PlatformError::posix(code,
                               "Couldn't move " + from + " to " + to + " in " + path_.string());
}

} // namespace harbory
