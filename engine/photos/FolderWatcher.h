// Watches a photo folder's tree for changes on a thread of its own and calls `onChange` for
// each batch of changes it sees. With inotify it watches every folder of the tree (folders that
// appear are watched as they appear); events about hidden or skipped names are ignored. When
// inotify is not available or the system's watch limit is reached, it says so once on stderr
// and falls back to a periodic check: it walks the tree (names, sizes, modification times; no
// file contents) every `pollInterval` and reports a change when the walk differs from the last.
//
// Constructed and destroyed on one thread; the destructor stops and joins the watcher thread,
// and no `onChange` runs after it returns. `onChange` runs on the watcher thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace harbory {

class FolderWatcher {
public:
    struct Options {
        std::chrono::milliseconds pollInterval{30000};
        // At most this many folders are watched through inotify; beyond that the watcher falls
        // back to periodic checks, as when the system's limit is reached. 0: no limit of ours.
        std::size_t watchLimit = 0;
        // Skips inotify altogether (periodic checks only).
        bool pollOnly = false;
    };

    FolderWatcher(std::filesystem::path root, Options options, std::function<void()> onChange);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

private:
    void run();
    // Watches `folder` and every folder below it; false when the limit was reached.
    bool watchTree(const std::filesystem::path& folder);
    // Reads one batch of events; true when something in the library changed.
    bool readEvents();
    void pollLoop();
    std::size_t treeSignature() const;
    bool waitForStop(int timeoutMs) const;
    void logFallback(const char* reason) const;

    const std::filesystem::path root_;
    const Options options_;
    const std::function<void()> onChange_;
    int stopFd_ = -1;
    int inotifyFd_ = -1;
    // Watch descriptor -> folder path; used only on the watcher thread.
    std::map<int, std::filesystem::path> watches_;
    std::thread thread_;
};

} // namespace harbory
