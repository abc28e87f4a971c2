// The window's thread never waits for the photo library: every call that opens, lists or reads
// it happens on the controller's pools. A library double records the thread of each call.
#include "app/tests/ControllerFixture.h"
#include "core/SQLiteLedgerStore.h"

#include <QThread>
#include <atomic>
#include <thread>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// Forwards to a real library; counts the calls made on the main thread and makes each one slow,
// so a call on the main thread would also show as a stalled window.
class WatchedLibrary final : public PhotoLibrary {
public:
    WatchedLibrary(std::shared_ptr<PhotoLibrary> inner, std::atomic<int>& onMainThread)
        : inner_(std::move(inner)), onMainThread_(onMainThread) {}

    std::string displayName() const override { return inner_->displayName(); }
    long authorizationStatus() const override {
        watch();
        return inner_->authorizationStatus();
    }
    void requestAuthorization(std::function<void(long)> handler) override {
        watch();
        inner_->requestAuthorization(std::move(handler));
    }
    void registerChangeObserver(std::function<void()> onChange) override {
        inner_->registerChangeObserver(std::move(onChange));
    }
    AssetFetchResult fetchAssets(AssetSortOrder order) const override {
        watch();
        return inner_->fetchAssets(order);
    }
    std::vector<CollectionPtr> fetchAlbums() const override {
        watch();
        return inner_->fetchAlbums();
    }
    AssetFetchResult fetchAssets(const AssetCollection& collection) const override {
        watch();
        return inner_->fetchAssets(collection);
    }
    ResourceList resources(const PhotoAsset& asset) const override {
        watch();
        return inner_->resources(asset);
    }
    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        watch();
        return inner_->writeResourceData(resource, target, progress);
    }
    void requestExportSession(const PhotoAsset& asset,
                              ExportSessionResultHandler handler) override {
        watch();
        inner_->requestExportSession(asset, std::move(handler));
    }

private:
    void watch() const {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            onMainThread_ += 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::shared_ptr<PhotoLibrary> inner_;
    std::atomic<int>& onMainThread_;
};

class ExporterThreadTest : public test::ControllerFixture {
protected:
    Exporter& makeWatched() {
        ExporterOptions options;
        options.settings = &settingsStore;
        options.statsCache = &statsCache;
        options.sizeCache = dir / "size-cache.sqlite";
        options.retryBaseDelay = std::chrono::milliseconds(1);
        options.destinationPollInterval = std::chrono::milliseconds(10);
        options.openLibrary = [this](const std::string& location) -> std::shared_ptr<PhotoLibrary> {
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                opensOnMainThread += 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return std::make_shared<WatchedLibrary>(std::make_shared<CatalogLibrary>(location),
                                                    onMainThread);
        };
        owned.reset();
        owned = std::make_unique<Exporter>(platform, std::move(options));
        return *owned;
    }

    std::atomic<int> opensOnMainThread{0};
    std::atomic<int> onMainThread{0};
};

// Launch, scan, choose a library and a destination, confirm it, sync, read the failures, save the
// report, retry the library: none of it touches the library on the main thread.
TEST_F(ExporterThreadTest, NoLibraryCallOnTheMainThread) {
    useCatalog(catalogJson(4));
    Exporter& exporter = makeWatched();
    launch();
    ASSERT_TRUE(exporter.accessGranted());

    platform.folderAnswers.push_back(catalog.catalogPath());
    exporter.chooseLibrary();
    ASSERT_TRUE(test::waitFor([&] { return exporter.accessGranted() && exporter.stats(); }));
    settle();

    test::writeFile(destinationFolder / "notes.txt", "x");
    platform.folderAnswers.push_back(destinationFolder);
    exporter.chooseDestination();
    ASSERT_TRUE(test::waitFor([&] { return exporter.destinationNeedsConfirmation(); }));
    exporter.confirmDestination();
    ASSERT_TRUE(test::waitFor([&] { return exporter.canSync(); }));

    exporter.startSync();
    ASSERT_TRUE(exporter.isSyncing());
    ASSERT_TRUE(test::waitFor([&] { return !exporter.isRunActive(); }));
    settle();
    ASSERT_TRUE(exporter.completion().has_value());
    EXPECT_EQ(exporter.completion()->downloaded, 4);

    exporter.retryLibrary();
    platform.saveAnswers.push_back(dir / "report.csv");
    exporter.exportReport();
    ASSERT_TRUE(test::waitFor([&] { return !exporter.status().empty(); }));
    settle();

    EXPECT_EQ(opensOnMainThread.load(), 0);
    EXPECT_EQ(onMainThread.load(), 0);
}

} // namespace
} // namespace harbory
