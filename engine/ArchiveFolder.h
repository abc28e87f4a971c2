// One folder inside the archive, held open so that every file operation in it is relative to
// the folder itself and never to a path that could be swapped underneath. Folders below the
// archive's root are opened (and created when missing) one level at a time without following
// symbolic links: a link planted in place of a date folder would otherwise send the archive's
// files anywhere on the machine. The root itself is the folder the user chose and may be reached
// through links.
//
// Not shared between threads while in use; each asset's export opens its own.
#pragma once

#include "engine/photos/UniqueFd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace harbory {

class ArchiveFolder {
public:
    // Opens `root` itself. Throws PlatformError (POSIX domain) when it is not an openable folder.
    static ArchiveFolder openRoot(const std::filesystem::path& root);
    // Opens `relative` (plain names, no "..") beneath `root`, creating missing levels. Throws
    // PlatformError (POSIX domain, its errno kept so that permission and read-only failures
    // classify) naming the level that failed; a symbolic link or a file where a folder belongs
    // fails with ELOOP or ENOTDIR, a level on another filesystem than `root` with EXDEV.
    static ArchiveFolder openBeneath(const std::filesystem::path& root,
                                     const std::filesystem::path& relative);

    // Another handle on the same folder, with a descriptor of its own. Throws PlatformError
    // (POSIX domain).
    ArchiveFolder duplicate() const;

    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // What the folder holds under `name`, links not followed; none when nothing. Throws
    // PlatformError (POSIX domain) when the name cannot be examined.
    std::optional<struct stat> entry(const std::string& name) const;

    // Moves the entry `from` to `to` within the folder unless `to` exists: false then, and
    // `from` stays. Where the file system cannot refuse to replace in a rename, a hard link
    // refuses instead; where it has no links either (FAT, exFAT) the name is looked at just
    // before a plain rename, which only a writer outside the archive's lock could race. Throws
    // PlatformError (POSIX domain) for any other failure.
    bool moveNoReplace(const std::string& from, const std::string& to) const;

private:
    ArchiveFolder(UniqueFd fd, std::filesystem::path path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    UniqueFd fd_;
    std::filesystem::path path_;
};

} // namespace harbory
