/*
 * Runs one thread that turns changes in a folder tree into onChange_ calls. run() first tries
 * inotify: watchTree() adds a watch per folder, then a loop sleeps in poll() until readEvents()
 * has something to read. When inotify cannot be used or no watch is left, control passes to
 * pollLoop() for good, which compares signatures of the whole tree. The watch map and the inotify
 * descriptor belong to that thread until it is joined, so they need no lock; stopFd_ is how the
 * destructor wakes it in either mode.
 */
#include "engine/photos/FolderWatcher.h"

#include "engine/photos/FolderFileType.h"
#include "engine/photos/FolderTree.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace harbory {

namespace {

// IN_CLOSE_WRITE rather than IN_MODIFY: a long copy is reported when the writer closes the file,
// not at each write. IN_EXCL_UNLINK silences files that were deleted but are still held open.
constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                    IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The result depends on the order of the calls, so equal trees must be fed in equal order.
void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

FolderWatcher::FolderWatcher(std::filesystem::path root, Options options,
                             std::function<void()> onChange)
    : root_(std::move(root)), options_(options), onChange_(std::move(onChange)) {
    // Created before the thread starts, because run() reads stopFd_ without a lock.
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

FolderWatcher::~FolderWatcher() {
    const std::uint64_t one = 1;
    if (stopFd_ >= 0) {
        // Nothing reads the eventfd back, so it stays readable: a stop requested while the thread
        // is busy is still seen at its next poll.
        [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
    }
    // Joined before the descriptors are closed, since the thread may still be polling them.
    thread_.join();
    if (inotifyFd_ >= 0) {
        ::close(inotifyFd_);
    }
    if (stopFd_ >= 0) {
        ::close(stopFd_);
    }
}

bool FolderWatcher::waitForStop(int timeoutMs) const {
    pollfd stop{stopFd_, POLLIN, 0};
    // Zero means the time ran out. An interrupted wait (-1) also answers false, which only brings
    // the next check forward.
    return ::poll(&stop, 1, timeoutMs) > 0;
}

void FolderWatcher::run() {
    if (stopFd_ < 0) {
        return; // cannot be stopped cleanly, so never started
    }
    try {
        const char* fallbackReason = nullptr;
        bool watching = false;
        if (!options_.pollOnly) {
            inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (inotifyFd_ < 0) {
                fallbackReason = "inotify is not available";
            } else if (!watchTree(root_)) {
                fallbackReason = "it has more folders than can be watched";
            } else {
                // Without a watch on the root (missing or unreadable for now), only the
                // periodic check sees it appear.
                watching = !watches_.empty();
            }
        }
        if (fallbackReason != nullptr) {
            logFallback(fallbackReason);
        }
        while (watching) {
            pollfd fds[2] = {{stopFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            // Tested before the events, so a stop wins over changes that arrived with it and no
            // further onChange_ runs.
            if (fds[0].revents != 0) {
                return;
            }
            if (fds[1].revents != 0) {
                if (readEvents()) {
                    onChange_();
                }
                // readEvents() may have closed inotify or dropped the last watch; waiting without
                // a timeout would then never report another change.
                watching = inotifyFd_ >= 0 && !watches_.empty();
            }
        }
        if (inotifyFd_ >= 0) {
            ::close(inotifyFd_);
            // Reset so that the destructor does not close the same descriptor number again.
            inotifyFd_ = -1;
            watches_.clear();
        }
        pollLoop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Harbory: stopped watching the photo folder %s: %s\n", root_.c_str(),
                     error.what());
    }
}

void FolderWatcher::logFallback(const char* reason) const {
    std::fprintf(
        stderr,
        "Harbory: cannot watch the photo folder %s for changes (%s); checking it every "
        "%lld seconds instead.\n",
        root_.c_str(), reason,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(options_.pollInterval).count()));
}

bool FolderWatcher::watchTree(const std::filesystem::path& folder) {
    bool withinLimit = true;
    try {
        FolderTree::walk(
            folder,
            [&](const FolderTreeFolder& found) {
                // With a limit of 3, a first walk watches three folders and gives up on reaching
                // the fourth.
                if (options_.watchLimit != 0 && watches_.size() >= options_.watchLimit) {
                    withinLimit = false;
                    // The walk has no other way to be stopped by its visitor; the catch below ends
                    // it and withinLimit carries the answer.
                    throw std::runtime_error("limit");
                }
                const int wd = ::inotify_add_watch(inotifyFd_, found.path.c_str(), watchMask);
                if (wd >= 0) {
                    // Adding a watch for a folder already watched returns its existing descriptor,
                    // so walking a tree again refreshes the path instead of making a duplicate.
                    watches_[wd] = found.path;
                } else if (errno == ENOSPC) {
                    withinLimit = false;
                    throw std::runtime_error("limit");
                }
            },
            /*foldersOnly=*/true);
    } catch (const std::runtime_error&) {
    }
    return withinLimit;
}

bool FolderWatcher::readEvents() {
    bool changed = false;
    bool overflowed = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(inotifyFd_, buffer, sizeof buffer);
        if (length <= 0) {
            break; // EAGAIN: the batch is read
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in length: a header followed by len bytes of name, padded with NULs.
            // Advancing here, before the checks, lets every continue below move on to the next
            // record.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                // Events were lost, folder creations among them: watch whatever is not watched.
                changed = true;
                // Only noted here; the walk over the root waits until the queue has been drained.
                overflowed = true;
                continue;
            }
            const auto watched = watches_.find(event->wd);
            // The kernel has already removed this watch, so its descriptor must leave the map.
            // This record alone is not counted as a change unless it concerns the root.
            if ((event->mask & IN_IGNORED) != 0) {
                if (watched != watches_.end()) {
                    const bool wasRoot = watched->second == root_;
                    watches_.erase(watched);
                    if (wasRoot) {
                        // The root was removed or moved away: only checks can see it return.
                        watches_.clear();
                        changed = true;
                    }
                }
                continue;
            }
            const std::string_view name =
                event->len > 0 ? std::string_view(event->name) : std::string_view();
            if (!name.empty() && FolderFileTypes::isSkippedName(name)) {
                continue;
            }
            changed = true;
            // The new folder's whole subtree is walked, not just the folder: with "mkdir -p
            // a/b/c", b and c may exist before a has a watch, and no event would announce them.
            if ((event->mask & IN_ISDIR) != 0 && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 &&
                watched != watches_.end()) {
                if (!watchTree(watched->second / std::string(name))) {
                    logFallback("it has more folders than can be watched");
                    ::close(inotifyFd_);
                    // The -1 tells run() to leave its event loop and go over to periodic checks.
                    inotifyFd_ = -1;
                    watches_.clear();
                    return true;
                }
            }
        }
    }
    if (overflowed && !watchTree(root_)) {
        logFallback("it has more folders than can be watched");
        ::close(inotifyFd_);
        inotifyFd_ = -1;
        watches_.clear();
    }
    return changed;
}

// Folds the tree into one number. The walk visits folders and files in sorted order, so an
// unchanged tree gives the same value each time.
std::size_t FolderWatcher::treeSignature() const {
    std::size_t signature = 0;
    const auto walk = FolderTree::walk(root_, [&](const FolderTreeFolder& folder) {
        mix(signature, std::hash<std::string>{}(folder.relativePath));
        for (const auto& file : folder.files) {
            mix(signature, std::hash<std::string>{}(file.name));
            mix(signature, static_cast<std::size_t>(file.info.st_size));
            mix(signature, static_cast<std::size_t>(file.info.st_mtim.tv_sec));
            mix(signature, static_cast<std::size_t>(file.info.st_mtim.tv_nsec));
            // An edit in place that puts the size and modification time back moves only this.
            mix(signature, static_cast<std::size_t>(file.info.st_ctim.tv_sec));
            mix(signature, static_cast<std::size_t>(file.info.st_ctim.tv_nsec));
            mix(signature, static_cast<std::size_t>(file.info.st_mode));
        }
    });
    // An unreadable root visits nothing, so these values alone make up the signature; it changes
    // once the root can be listed.
    mix(signature, walk.rootReadable ? 1 : 0);
    mix(signature, walk.unreadableFolders);
    mix(signature, walk.problems.size());
    return signature;
}

void FolderWatcher::pollLoop() {
    // The first signature is only a baseline. If later checks give A, B, B after a baseline of A,
    // onChange_ runs once, at the first B.
    std::size_t seen = treeSignature();
    const int interval = static_cast<int>(options_.pollInterval.count());
    while (!waitForStop(interval)) {
        const std::size_t now = treeSignature();
        if (now != seen) {
            seen = now;
            onChange_();
        }
    }
}

} // namespace harbory
