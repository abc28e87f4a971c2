#include "engine/ArchivedCopyLink.h"

#include "core/ContentHash.h"
#include "engine/photos/UniqueFd.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace harbory {

namespace {

enum class LinkResult { linked, nameTaken, notHere };

// The folder holding `relative` (a recorded path below the archive root), reached without
// following any link and without leaving the root's filesystem: a date folder replaced by a link
// would otherwise lead to a file outside the archive, and linking that file would make the
// archived copy one with it. Invalid when it cannot be reached so (or the kernel cannot tell).
UniqueFd openFolderOf(int rootFd, const std::filesystem::path& relative) {
    const std::filesystem::path parent = relative.parent_path();
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    const char* path = parent.empty() ? "." : parent.c_str();
    return UniqueFd(static_cast<int>(::syscall(SYS_openat2, rootFd, path, &how, sizeof how)));
}

// Links the recorded file `relative` under `name` and proves the new name is the same file
// holding the expected bytes; anything else removes the new name again.
LinkResult linkOne(int rootFd, const std::filesystem::path& relative,
                   const AssetResource::KnownContent& content, const ArchiveFolder& folder,
                   const std::string& name, PlacedFile& placed) {
    const UniqueFd from = openFolderOf(rootFd, relative);
    if (!from.valid()) {
        return LinkResult::notHere;
    }
    const std::string source = relative.filename().string();
    UniqueFd fd(
        ::openat(from.get(), source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat original {};
    if (!fd.valid() || ::fstat(fd.get(), &original) != 0 || !S_ISREG(original.st_mode) ||
        static_cast<std::int64_t>(original.st_size) != content.bytes) {
        return LinkResult::notHere;
    }
    // A link put in the file's place since the open would be linked itself (linkat does not
    // follow it); the comparison below turns that away.
    if (::linkat(from.get(), source.c_str(), folder.fd(), name.c_str(), 0) != 0) {
        return errno == EEXIST ? LinkResult::nameTaken : LinkResult::notHere;
    }
    try {
        const std::optional<struct stat> linked = folder.entry(name);
        if (!linked) {
            return LinkResult::notHere;
        }
        if (linked->st_dev == original.st_dev && linked->st_ino == original.st_ino) {
            std::int64_t bytes = 0;
            std::string digest = ContentHash::ofFile(fd.get(), (folder / name).string(), bytes);
            if (bytes == content.bytes && content.digest.matches(digest)) {
                placed.location = folder / name;
                placed.bytes = bytes;
                placed.digest = std::move(digest);
                placed.origin = PlacedFile::Origin::written;
                return LinkResult::linked;
            }
        }
    } catch (const std::exception&) {
    }
    // The archived file no longer holds what was recorded, or its path led to another file by
    // the time it was linked: a fresh copy is made instead (and the archive check reports a
    // damaged file).
    ::unlinkat(folder.fd(), name.c_str(), 0);
    return LinkResult::notHere;
}

} // namespace

std::optional<PlacedFile> linkArchivedCopy(const std::filesystem::path& root,
                                           const std::vector<std::string>& candidates,
                                           const AssetResource::KnownContent& content,
                                           const ArchiveFolder& folder, const std::string& name) {
    if (content.bytes < 1 || content.digest.empty()) {
        return std::nullopt;
    }
    const UniqueFd rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.valid()) {
        return std::nullopt;
    }
    for (const std::string& candidate : candidates) {
        const std::filesystem::path relative(candidate);
        bool plain = !candidate.empty() && relative.is_relative();
        for (const auto& part : relative) {
            plain = plain && part != "..";
        }
        if (!plain) {
            continue;
        }
        PlacedFile placed;
        const LinkResult result = linkOne(rootFd.get(), relative, content, folder, name, placed);
        if (result == LinkResult::nameTaken) {
            return std::nullopt;
        }
        if (result == LinkResult::linked) {
            // The bytes were durable already; the new name becomes so with its batch
            // (DurableBatch) before it is recorded.
            return placed;
        }
    }
    return std::nullopt;
}

} // namespace harbory
