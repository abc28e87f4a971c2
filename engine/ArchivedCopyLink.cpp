#include "engine/ArchivedCopyLink.h"

#include "core/ContentHash.h"
#include "engine/photos/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {

namespace {

enum class LinkResult { linked, nameTaken, notHere };

// Links `source` under `name` and proves the new name is the same file holding the expected
// bytes; anything else removes the new name again.
LinkResult linkOne(const std::filesystem::path& source, const AssetResource::KnownContent& content,
                   const ArchiveFolder& folder, const std::string& name, PlacedFile& placed) {
    UniqueFd fd(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat original {};
    if (!fd.valid() || ::fstat(fd.get(), &original) != 0 || !S_ISREG(original.st_mode) ||
        static_cast<std::int64_t>(original.st_size) != content.bytes) {
        return LinkResult::notHere;
    }
    // A link put in the file's place since the open would be linked itself (linkat does not
    // follow it); the comparison below turns that away.
    if (::linkat(AT_FDCWD, source.c_str(), folder.fd(), name.c_str(), 0) != 0) {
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
            if (bytes == content.bytes && digest == content.digest) {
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
        const LinkResult result = linkOne(root / candidate, content, folder, name, placed);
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
