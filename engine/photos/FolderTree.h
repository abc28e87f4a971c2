// The walk over a photo folder's tree that the folder library, its change watcher and its
// periodic check share. It visits every folder below the root (the root first, then depth
// first, names in byte order) with the regular files directly inside it, leaving out entries
// FolderFileTypes::isSkippedName names. Symbolic links below the root are never followed, so
// the walk cannot leave the library through one; every folder is visited at most once (by
// device and inode), so bind mounts cannot make it loop. The root itself may be a link. A folder
// below the root that holds an archive's ledger (SQLiteLedgerStore::fileName as a regular file)
// is left out with everything below it: an archive inside the photo folder is not library
// content. The root is always walked, even when it holds a ledger itself.
//
// Nothing that cannot be read is passed over in silence: a folder that cannot be listed or
// entered, and an entry whose attributes cannot be read, are reported with the error (a folder
// that vanished while the walk ran is no loss and is not reported).
//
// Reads only directory entries and file attributes. Any thread may walk; walk's visitor runs on
// the walking thread, walkAhead's on the calling thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace harbory {

struct FolderTreeFile {
    std::string name;
    struct stat info {};
};

struct FolderTreeFolder {
    std::filesystem::path path;
    // The path below the root with "/" separators; empty for the root.
    std::string relativePath;
    struct stat info {};
    std::vector<FolderTreeFile> files;
};

// A part of the tree the walk could not read.
struct FolderTreeProblem {
    // The path below the root with "/" separators.
    std::string relativePath;
    // A folder (its contents are missing, all or some) rather than one file.
    bool isFolder = true;
    // The errno value that refused it.
    int error = 0;

    bool operator==(const FolderTreeProblem&) const = default;
};

struct FolderTreeWalk {
    // False when the root is missing, not a folder or cannot be listed; nothing was visited.
    bool rootReadable = false;
    // Folders below the root that could not be listed (their contents are missing).
    std::size_t unreadableFolders = 0;
    // Every folder and file below the root that could not be read, in walk order.
    std::vector<FolderTreeProblem> problems;
};

namespace FolderTree {

// True when `root` is a folder this process can list and enter.
bool isReadableFolder(const std::filesystem::path& root);

// Walks the tree below `root`. When `foldersOnly`, the files are not collected (no stat per
// file). `visit` may throw; the walk then stops and the exception reaches the caller.
FolderTreeWalk walk(const std::filesystem::path& root,
                    const std::function<void(const FolderTreeFolder&)>& visit,
                    bool foldersOnly = false);

// The same walk made on a thread of its own, a couple of folders ahead of `visit`, which runs
// on the calling thread and may take the folder's contents: listing and status calls go on
// while the visitor works on the folders already listed. Visits come in the same order as
// walk's. When `visit` throws, the walk stops and the exception reaches the caller; so does one
// the walk itself throws, after the folders listed before it were visited.
FolderTreeWalk walkAhead(const std::filesystem::path& root,
                         const std::function<void(FolderTreeFolder&)>& visit);

} // namespace FolderTree

} // namespace harbory
