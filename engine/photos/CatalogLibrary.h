// A photo library described by a catalog file (see the catalog format in the project docs): the
// assets, albums and resources it lists, resource bytes copied from files beside it, and cloud
// behaviour (latency, bandwidth, failures) simulated on request. Tests, the demo and benchmarks
// use it; so can anyone without a real photo folder.
//
// Every operation may be called from any thread. A watcher thread polls the catalog file; when
// the file changes it reloads it and calls each change observer once, on the watcher thread.
// Results already handed out (fetch results, assets, resources) keep describing the catalog as
// it was when they were fetched.
#pragma once

#include "engine/photos/CatalogFile.h"
#include "engine/photos/PhotoLibrary.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace harbory {

class CatalogLibrary final : public PhotoLibrary {
public:
    struct Options {
        // How often the watcher looks at the catalog file.
        std::chrono::milliseconds pollInterval{500};
    };

    // Loads the catalog; throws CatalogError when it can't be used. Starts the watcher.
    explicit CatalogLibrary(std::filesystem::path catalogFile);
    CatalogLibrary(std::filesystem::path catalogFile, Options options);
    // Stops and joins the watcher; no observer runs after this returns.
    ~CatalogLibrary() override;
    CatalogLibrary(const CatalogLibrary&) = delete;
    CatalogLibrary& operator=(const CatalogLibrary&) = delete;

    const std::filesystem::path& catalogFile() const { return catalogFile_; }

    std::string displayName() const override;
    long authorizationStatus() const override;
    // Answers the catalog's "authorizationAfterRequest" on the calling thread, before returning;
    // the library reports that status from then on.
    void requestAuthorization(std::function<void(long status)> handler) override;
    void registerChangeObserver(std::function<void()> onChange) override;
    AssetFetchResult fetchAssets(AssetSortOrder order) const override;
    std::vector<CollectionPtr> fetchAlbums() const override;
    AssetFetchResult fetchAssets(const AssetCollection& collection) const override;
    ResourceList resources(const PhotoAsset& asset) const override;
    // Copies the resource's file on the calling thread after the simulated latency, at the
    // simulated bandwidth. A simulated failure leaves part of the bytes in `target`.
    std::int64_t writeResourceData(const AssetResource& resource,
                                   const std::filesystem::path& target,
                                   const ProgressHandler& progress) override;
    // The same copy, digesting the bytes as they are written.
    WrittenResource writeDigestedResourceData(const AssetResource& resource,
                                              const std::filesystem::path& target,
                                              const ProgressHandler& progress) override;
    // Calls `handler` once on the calling thread: with a session when the asset names a render
    // source, with neither session nor info when it doesn't. The session renders on the thread
    // that calls exportTo and completes before returning.
    void requestExportSession(const PhotoAsset& asset, ExportSessionResultHandler handler) override;

private:
    struct FileStamp;

    std::shared_ptr<const CatalogFile> current() const;
    void watch(FileStamp seen);

    const std::filesystem::path catalogFile_;
    const Options options_;

    mutable std::mutex mutex_;
    std::shared_ptr<const CatalogFile> catalog_;                                // guarded by mutex_
    std::optional<long> requestedStatus_;                                       // guarded by mutex_
    std::vector<std::function<void()>> observers_;                              // guarded by mutex_
    std::map<std::pair<std::string, std::size_t>, std::int64_t> requestCounts_; // guarded by mutex_
    bool stopping_ = false;                                                     // guarded by mutex_
    std::condition_variable stopSignal_;
    std::thread watcher_;
};

} // namespace harbory
