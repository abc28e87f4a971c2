/*
 * Serves photo-library calls from an immutable catalog snapshot and swaps in a new one when the
 * catalog file changes. Calls take the current snapshot under the mutex and work on it unlocked,
 * so a reload never alters one in use. The watcher thread compares file stamps at each poll, loads
 * a changed file, publishes it and then notifies the observers. Resource downloads and video
 * exports share one simulated transfer, which copies a file with the configured latency, bandwidth
 * and failures.
 */
#include "engine/photos/CatalogLibrary.h"

#include "core/ContentHash.h"
#include "engine/photos/FileCopy.h"

#include <algorithm>
#include <sys/stat.h>
#include <tuple>

namespace harbory {

namespace {

// What the watcher compares between polls. A replaced file changes its inode, an edited one its
// size or times.
struct Stamp {
    bool exists = false;
    // Inode numbers are unique within one device, so the two are compared together.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    // The change time also moves when an edit keeps the size and a tool sets the modification time
    // back.
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;

    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Any stat failure counts as absence, not just a missing file, and gives the same
        // all-default stamp each time.
        return {};
    }
    return {true,
            info.st_dev,
            info.st_ino,
            info.st_size,
            info.st_mtim.tv_sec,
            info.st_mtim.tv_nsec,
            info.st_ctim.tv_sec,
            info.st_ctim.tv_nsec};
}

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// Copies `source` into `target` the way a cloud download behaves: after the latency, at the
// bandwidth, reporting progress as bytes arrive. With `fail`, it stops after half of the bytes
// and fails with the behaviour's message, leaving the partial file as an interrupted download
// would.
// The source is opened beneath the catalog's folder without following links: a file swapped
// for a link after the catalog was read is refused, never copied from wherever it points.
// Answers the number of bytes copied.
std::int64_t simulateTransfer(const std::filesystem::path& folder,
                              const std::filesystem::path& source, const std::string& what,
                              const TransferBehaviour& behaviour, bool fail,
                              const std::filesystem::path& target, const ProgressHandler& progress,
                              ContentHash* digest = nullptr) {
    using Clock = std::chrono::steady_clock;
    if (behaviour.latencyMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(behaviour.latencyMs));
    }
    // The relative path is worked out from the text alone: folder /a and source /a/b/c.jpg give
    // b/c.jpg. A source outside the folder gives a path with "..", which openSourceBeneath
    // refuses. Opening the source before creating the target means a missing source leaves an
    // existing target untouched.
    UniqueFd in = FileCopy::openSourceBeneath(folder, source.lexically_relative(folder), what);
    const std::int64_t size = FileCopy::sourceSize(in, what);
    UniqueFd out = FileCopy::createTarget(target);
    if (progress) {
        progress(0.0);
    }

    constexpr std::int64_t largestChunk = 8 * 1024 * 1024;
    // About twenty chunks a second keep progress moving: 1,000,000 bytes per second gives chunks
    // of 50,000. The lower bound of 1 matters below 20 bytes per second, where the division gives
    // 0 and the loop would never advance.
    const std::int64_t chunk =
        behaviour.bytesPerSecond > 0
            ? std::clamp<std::int64_t>(behaviour.bytesPerSecond / 20, 1, largestChunk)
            : largestChunk;
    // A failing transfer of 5 bytes stops after 2; one of 0 or 1 byte fails without copying
    // anything.
    const std::int64_t limit = fail ? size / 2 : size;
    const auto start = Clock::now();
    for (std::int64_t offset = 0; offset < limit;) {
        const std::int64_t length = std::min(chunk, limit - offset);
        FileCopy::copyRange(in, what, out, target, offset, length, digest);
        offset += length;
        if (progress) {
            // Measured against the full size, not the limit, so a failing transfer never reports
            // more than one half. The loop body runs only when size is above zero, so the division
            // is sound.
            progress(static_cast<double>(offset) / static_cast<double>(size));
        }
        if (behaviour.bytesPerSecond > 0) {
            // The deadline counts from the start, not from the last chunk, so time spent copying
            // is absorbed instead of adding up. At 1,000,000 bytes per second, offset 150,000 is
            // due 150 ms after the start.
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(offset * 1'000'000 / behaviour.bytesPerSecond));
        }
    }
    // Leaves before finishTarget, whose size check would replace the configured message with its
    // own error.
    if (fail) {
        out.close();
        throw PlatformError::library(behaviour.errorMessage);
    }
    FileCopy::finishTarget(out, target, size);
    // An empty file never enters the loop, so its final progress is reported here.
    if (progress && size == 0) {
        progress(1.0);
    }
    return size;
}

class CatalogExportSession final : public VideoExportSession {
public:
    CatalogExportSession(std::filesystem::path folder, RenderSource source,
                         std::string assetIdentifier)
        : folder_(std::move(folder)), source_(std::move(source)),
          assetIdentifier_(std::move(assetIdentifier)) {}

    // Errors from the transfer reach the caller through the completion. A PlatformError is passed
    // on as it is; other standard exceptions keep just their text. The completion is called
    // outside the try block, so an exception it throws can't cause a second call.
    void exportTo(const std::filesystem::path& output, ProgressHandler progress,
                  ExportCompletion completion) override {
        const std::string what = "render source " + inQuotes(source_.catalogPath) + " of asset " +
                                 inQuotes(assetIdentifier_);
        std::optional<PlatformError> failure;
        try {
            simulateTransfer(folder_, source_.file, what, source_.behaviour,
                             source_.behaviour.failAlways, output, progress);
        } catch (const PlatformError& error) {
            failure = error;
        } catch (const std::exception& error) {
            failure = PlatformError::library(error.what());
        }
        if (failure) {
            completion(ExportSessionStatus::failed, std::move(failure));
        } else {
            completion(ExportSessionStatus::completed, std::nullopt);
        }
    }

private:
    std::filesystem::path folder_;
    RenderSource source_;
    std::string assetIdentifier_;
};

} // namespace

// Lets the header name the type in watch() while Stamp stays local to this file. Comparison is
// inherited from Stamp.
struct CatalogLibrary::FileStamp : Stamp {};

CatalogLibrary::CatalogLibrary(std::filesystem::path catalogFile)
    : CatalogLibrary(std::move(catalogFile), Options{}) {}

CatalogLibrary::CatalogLibrary(std::filesystem::path catalogFile, Options options)
    : catalogFile_(std::move(catalogFile)), options_(options) {
    // Stamped before reading, so a change made while the file is read is seen at the next poll.
    FileStamp seen{stampOf(catalogFile_)};
    // No lock is needed yet, as no other thread exists. A load that throws leaves no watcher to
    // join.
    catalog_ = std::make_shared<const CatalogFile>(CatalogFile::load(catalogFile_));
    watcher_ = std::thread([this, seen] { watch(seen); });
}

CatalogLibrary::~CatalogLibrary() {
    {
        // Set under the mutex, so the change can't fall between the watcher's check of the flag
        // and its wait, where the notification would be missed.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    // Waits for a reload and its observers to finish, so the library must not be destroyed from
    // inside an observer.
    watcher_.join();
}

std::shared_ptr<const CatalogFile> CatalogLibrary::current() const {
    std::lock_guard lock(mutex_);
    return catalog_;
}

void CatalogLibrary::watch(FileStamp seen) {
    std::unique_lock lock(mutex_);
    // Answers false on a timeout, which means poll again, and true once stopping. The wait needs
    // the lock held, but it is released for the poll so that reading the file and running
    // observers don't block other calls.
    while (!stopSignal_.wait_for(lock, options_.pollInterval, [this] { return stopping_; })) {
        lock.unlock();
        FileStamp now{stampOf(catalogFile_)};
        if (now.exists && !(now == seen)) {
            // Recorded before loading, so a broken file is tried once per change and not at every
            // poll.
            seen = now;
            std::shared_ptr<const CatalogFile> reloaded;
            try {
                reloaded = std::make_shared<const CatalogFile>(CatalogFile::load(catalogFile_));
            } catch (const std::exception&) {
                // A half-written or broken catalog: keep answering from the last good one. The
                // next change of the file is tried again.
            }
            if (reloaded) {
                std::vector<std::function<void()>> observers;
                {
                    // Publishing and copying the list under one lock means each observer called
                    // finds the new catalog or a later one. They run unlocked, so they may call
                    // the library; one registered meanwhile waits for the next reload.
                    std::lock_guard guard(mutex_);
                    catalog_ = std::move(reloaded);
                    observers = observers_;
                }
                for (const auto& observer : observers) {
                    observer();
                }
            }
        } else if (!now.exists) {
            // Gone for now; when it comes back it counts as a change.
            seen = now;
        }
        lock.lock();
    }
}

std::string CatalogLibrary::displayName() const {
    return current()->name;
}

long CatalogLibrary::authorizationStatus() const {
    // Reads catalog_ directly because current() would lock the same non-recursive mutex again.
    std::lock_guard lock(mutex_);
    return requestedStatus_.value_or(catalog_->authorization);
}

void CatalogLibrary::requestAuthorization(std::function<void(long status)> handler) {
    long status = 0;
    {
        std::lock_guard lock(mutex_);
        // Keeps the number itself, so a later reload doesn't change the answer until authorization
        // is requested again.
        requestedStatus_ = catalog_->authorizationAfterRequest;
        status = *requestedStatus_;
    }
    if (handler) {
        handler(status);
    }
}

void CatalogLibrary::registerChangeObserver(std::function<void()> onChange) {
    // Calling an empty function would throw on the watcher thread and end the process.
    if (!onChange) {
        return;
    }
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(onChange));
}

AssetFetchResult CatalogLibrary::fetchAssets(AssetSortOrder order) const {
    return current()->assets->sorted(order);
}

std::vector<CollectionPtr> CatalogLibrary::fetchAlbums() const {
    return current()->albums;
}

AssetFetchResult CatalogLibrary::fetchAssets(const AssetCollection& collection) const {
    if (const CatalogAlbum* album = CatalogFile::recordOf(collection)) {
        // Uses the assets the album was loaded with, not the current catalog's: members are
        // positions in that list and could name other assets after a reload.
        return album->assets->listOf(album->members);
    }
    return {};
}

ResourceList CatalogLibrary::resources(const PhotoAsset& asset) const {
    if (const CatalogAsset* catalogAsset = CatalogFile::recordOf(asset)) {
        return catalogAsset->resources();
    }
    return {};
}

std::int64_t CatalogLibrary::writeResourceData(const AssetResource& resource,
                                               const std::filesystem::path& target,
                                               const ProgressHandler& progress) {
    return writeDigestedResourceData(resource, target, progress).bytes;
}

WrittenResource CatalogLibrary::writeDigestedResourceData(const AssetResource& resource,
                                                          const std::filesystem::path& target,
                                                          const ProgressHandler& progress) {
    const CatalogResource* catalogResource = CatalogFile::recordOf(resource);
    if (catalogResource == nullptr) {
        throw PlatformError::library("The resource " + inQuotes(resource.originalFilename) +
                                     " does not belong to the catalog " + catalogFile_.string() +
                                     ".");
    }
    const TransferBehaviour& behaviour = catalogResource->downloadBehaviour();
    bool fail = behaviour.failAlways;
    {
        std::lock_guard lock(mutex_);
        // Counted per asset identifier and resource index, and kept across reloads. With failTimes
        // 2, requests 1 and 2 fail and the third succeeds.
        std::int64_t requests =
            ++requestCounts_[{std::string(catalogResource->assetIdentifier()),
                              catalogResource->index()}];
        fail = fail || requests <= behaviour.failTimes;
    }
    const std::string what = "resource file " +
                             inQuotes(std::string(catalogResource->catalogPath())) + " of asset " +
                             inQuotes(std::string(catalogResource->assetIdentifier()));
    ContentHash digest;
    // The temporary snapshot lives until the full expression ends, so the folder reference stays
    // valid for the whole transfer even if a reload replaces the catalog.
    const std::int64_t bytes = simulateTransfer(current()->folder, catalogResource->file(), what,
                                                behaviour, fail, target, progress, &digest);
    return WrittenResource{bytes, digest.hexDigest()};
}

void CatalogLibrary::requestExportSession(const PhotoAsset& asset,
                                          ExportSessionResultHandler handler) {
    if (!handler) {
        return;
    }
    const CatalogAsset* catalogAsset = CatalogFile::recordOf(asset);
    const RenderSource* render = catalogAsset ? catalogAsset->render() : nullptr;
    if (render == nullptr) {
        handler(nullptr, std::nullopt);
        return;
    }
    // The session holds its own copies of the folder and render source, so it doesn't depend on
    // the catalog staying loaded.
    handler(
        std::make_shared<CatalogExportSession>(current()->folder, *render, asset.localIdentifier),
        std::nullopt);
}

} // namespace harbory
