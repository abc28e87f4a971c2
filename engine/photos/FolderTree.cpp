#include "engine/photos/FolderTree.h"

#include "core/SQLiteLedgerStore.h"
#include "engine/photos/FolderFileType.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>
#include <utility>

namespace harbory::FolderTree {

namespace {

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// An archive keeps its ledger at its root. A user may well pick a destination inside the photo
// folder (~/Pictures/Archive); listing it would offer every archived copy as a new photo. Only a
// regular file counts, so a folder or link that happens to carry the name hides nothing.
bool isArchiveLedger(int folderFd, const char* name) {
    if (name != SQLiteLedgerStore::fileName) {
        return false;
    }
    struct stat info {};
    return ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

struct Pending {
    std::filesystem::path path;
    std::string relativePath;
};

} // namespace

bool isReadableFolder(const std::filesystem::path& root) {
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    if (::access(root.c_str(), R_OK | X_OK) != 0) {
        return false;
    }
    std::unique_ptr<DIR, DirClose> dir(::opendir(root.c_str()));
    return dir != nullptr;
}

namespace {

// The walk; `visit` may take the folder's contents.
FolderTreeWalk walkTree(const std::filesystem::path& root,
                        const std::function<void(FolderTreeFolder&)>& visit, bool foldersOnly) {
    FolderTreeWalk result;
    std::set<std::pair<dev_t, ino_t>> visited;
    std::vector<Pending> pending{{root, {}}};
    bool isRoot = true;
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        const bool atRoot = std::exchange(isRoot, false);

        std::unique_ptr<DIR, DirClose> dir(::opendir(next.path.c_str()));
        FolderTreeFolder folder;
        if (dir == nullptr || ::fstat(::dirfd(dir.get()), &folder.info) != 0 ||
            !S_ISDIR(folder.info.st_mode)) {
            const int code = dir == nullptr ? errno : ENOTDIR;
            if (atRoot) {
                return result;
            }
            // Removed or renamed since its parent was listed: nothing of it is left to miss.
            if (code != ENOENT) {
                ++result.unreadableFolders;
                result.problems.push_back({std::move(next.relativePath), true, code});
            }
            continue;
        }
        if (atRoot) {
            result.rootReadable = true;
        }
        if (!visited.insert({folder.info.st_dev, folder.info.st_ino}).second) {
            continue;
        }
        folder.path = std::move(next.path);
        folder.relativePath = std::move(next.relativePath);

        std::vector<std::string> subfolders;
        const int fd = ::dirfd(dir.get());
        bool entriesHidden = false;
        bool isArchive = false;
        std::vector<FolderTreeProblem> problems;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                // The end, or a listing cut short by the disk: then some entries are missing.
                if (errno != 0) {
                    problems.push_back({folder.relativePath, true, errno});
                    if (!entriesHidden) {
                        entriesHidden = true;
                        ++result.unreadableFolders;
                    }
                }
                break;
            }
            const std::string_view name(entry->d_name);
            // The root is what the user chose as the library, so its own ledger (an archive
            // picked as the photo folder) still leaves its photos listed.
            if (!atRoot && isArchiveLedger(fd, entry->d_name)) {
                isArchive = true;
                break;
            }
            if (name == "." || name == ".." || FolderFileTypes::isSkippedName(name)) {
                continue;
            }
            if (foldersOnly && entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
                continue;
            }
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                const int code = errno;
                if (code == ENOENT) {
                    continue; // gone since it was listed
                }
                if (code == EACCES) {
                    // A folder that can be listed but not entered: none of its entries can be
                    // reached, so the folder is what is missing.
                    if (!entriesHidden) {
                        entriesHidden = true;
                        ++result.unreadableFolders;
                        problems.push_back({folder.relativePath, true, code});
                    }
                    continue;
                }
                const std::string path = folder.relativePath.empty()
                                             ? std::string(name)
                                             : folder.relativePath + "/" + std::string(name);
                problems.push_back({path, entry->d_type == DT_DIR, code});
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                subfolders.emplace_back(name);
            } else if (S_ISREG(info.st_mode) && !foldersOnly) {
                folder.files.push_back({std::string(name), info});
            }
        }
        dir.reset();
        if (isArchive) {
            continue;
        }
        result.problems.insert(result.problems.end(), std::make_move_iterator(problems.begin()),
                               std::make_move_iterator(problems.end()));

        std::sort(folder.files.begin(), folder.files.end(),
                  [](const FolderTreeFile& a, const FolderTreeFile& b) { return a.name < b.name; });
        std::sort(subfolders.begin(), subfolders.end());
        // Pushed in reverse so that the first name is visited next.
        for (auto name = subfolders.rbegin(); name != subfolders.rend(); ++name) {
            pending.push_back({folder.path / *name, folder.relativePath.empty()
                                                        ? *name
                                                        : folder.relativePath + "/" + *name});
        }
        visit(folder);
    }
    return result;
}

// The folders the walking thread has listed and the visiting thread has not yet taken.
class FolderQueue {
public:
    // False once the visitor has stopped taking folders.
    bool push(FolderTreeFolder&& folder) {
        std::unique_lock lock(mutex_);
        roomLeft_.wait(lock, [&] { return stopped_ || folders_.size() < capacity; });
        if (stopped_) {
            return false;
        }
        folders_.push_back(std::move(folder));
        filled_.notify_one();
        return true;
    }
    // The next folder; none once the walk has ended and every folder was taken.
    std::optional<FolderTreeFolder> pop() {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [&] { return ended_ || !folders_.empty(); });
        if (folders_.empty()) {
            return std::nullopt;
        }
        std::optional<FolderTreeFolder> next(std::move(folders_.front()));
        folders_.pop_front();
        roomLeft_.notify_one();
        return next;
    }
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        filled_.notify_all();
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        roomLeft_.notify_all();
    }

private:
    // Enough to keep both threads busy; more would only hold more folders' lists in memory.
    static constexpr std::size_t capacity = 2;

    std::mutex mutex_;
    std::condition_variable filled_;
    std::condition_variable roomLeft_;
    std::deque<FolderTreeFolder> folders_; // guarded by mutex_
    bool ended_ = false;                   // guarded by mutex_
    bool stopped_ = false;                 // guarded by mutex_
};

// Thrown into the walk when the visitor has stopped.
struct VisitorStopped {};

} // namespace

FolderTreeWalk walk(const std::filesystem::path& root,
                    const std::function<void(const FolderTreeFolder&)>& visit, bool foldersOnly) {
    return walkTree(
        root, [&](FolderTreeFolder& folder) { visit(folder); }, foldersOnly);
}

FolderTreeWalk walkAhead(const std::filesystem::path& root,
                         const std::function<void(FolderTreeFolder&)>& visit) {
    FolderQueue queue;
    FolderTreeWalk result;
    std::exception_ptr walkFailure;
    std::thread walker([&] {
        try {
            result = walkTree(
                root,
                [&](FolderTreeFolder& folder) {
                    if (!queue.push(std::move(folder))) {
                        throw VisitorStopped{};
                    }
                },
                false);
        } catch (const VisitorStopped&) {
        } catch (...) {
            walkFailure = std::current_exception();
        }
        queue.end();
    });
    try {
        while (std::optional<FolderTreeFolder> folder = queue.pop()) {
            visit(*folder);
        }
    } catch (...) {
        queue.stop();
        walker.join();
        throw;
    }
    walker.join();
    if (walkFailure) {
        std::rethrow_exception(walkFailure);
    }
    return result;
}

} // namespace harbory::FolderTree
