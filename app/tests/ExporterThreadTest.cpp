// The window's thread never waits for the photo library, the archive's ledger or the disks: every
// call that opens, lists or reads them happens on the controller's pools. Doubles record the
// thread of each call, and slow calls wait until the window's event loop has visibly turned.
#include "app/tests/ControllerFixture.h"
#include "core/DiskSpace.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/RawDatabase.h"

#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

namespace harbory {
namespace {

namespace fs = std::filesystem;

bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The watchdog: a timer on the main thread that counts its ticks. A slow call passes the gate
// only after the window's event loop has turned a few more times while it waited, which a call
// made on the main thread can never see; such a call is counted and waits no more.
class LoopGate {
public:
    LoopGate() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_ += 1; });
        timer_.start();
    }

    // From now on every call passes at once (the controller is about to be destroyed, and its
    // destructor waits for its pools on the main thread).
    void open() { open_ = true; }

    void pass() {
        if (open_) {
            return;
        }
        if (onMainThread()) {
            blockedMainThread += 1;
            return;
        }
        const int start = ticks_.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ticks_.load() < start + 3 && !open_) {
            if (std::chrono::steady_clock::now() > giveUp) {
                stalled += 1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        passed += 1;
    }

    std::atomic<int> blockedMainThread{0};
    std::atomic<int> stalled{0};
    std::atomic<int> passed{0};

private:
    QTimer timer_;
    std::atomic<int> ticks_{0};
    std::atomic<bool> open_{false};
};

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

// A library whose every listing and read passes the gate.
class GatedLibrary final : public PhotoLibrary {
public:
    GatedLibrary(std::shared_ptr<PhotoLibrary> inner, LoopGate& gate)
        : inner_(std::move(inner)), gate_(gate) {}

    std::string displayName() const override { return inner_->displayName(); }
    long authorizationStatus() const override {
        gate_.pass();
        return inner_->authorizationStatus();
    }
    void requestAuthorization(std::function<void(long)> handler) override {
        gate_.pass();
        inner_->requestAuthorization(std::move(handler));
    }
    void registerChangeObserver(std::function<void()> onChange) override {
        inner_->registerChangeObserver(std::move(onChange));
    }
    AssetFetchResult fetchAssets(AssetSortOrder order) const override {
        gate_.pass();
        return inner_->fetchAssets(order);
    }
    std::vector<CollectionPtr> fetchAlbums() const override {
        gate_.pass();
        return inner_->fetchAlbums();
    }
    AssetFetchResult fetchAssets(const AssetCollection& collection) const override {
        gate_.pass();
        return inner_->fetchAssets(collection);
    }
    ResourceList resources(const PhotoAsset& asset) const override {
        return inner_->resources(asset);
    }
    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        return inner_->writeResourceData(resource, target, progress);
    }
    void requestExportSession(const PhotoAsset& asset,
                              ExportSessionResultHandler handler) override {
        inner_->requestExportSession(asset, std::move(handler));
    }

private:
    std::shared_ptr<PhotoLibrary> inner_;
    LoopGate& gate_;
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

    // A controller whose library, disk facts and bookmarks all pass the gate.
    Exporter& makeGated(LoopGate& gate) {
        ExporterOptions options;
        options.settings = &settingsStore;
        options.statsCache = &statsCache;
        options.sizeCache = dir / "size-cache.sqlite";
        options.retryBaseDelay = std::chrono::milliseconds(1);
        options.openLibrary =
            [&gate](const std::string& location) -> std::shared_ptr<PhotoLibrary> {
            gate.pass();
            return std::make_shared<GatedLibrary>(std::make_shared<CatalogLibrary>(location), gate);
        };
        options.disk.freeBytes = [&gate](const fs::path& at) {
            gate.pass();
            return DiskSpace::freeBytes(at);
        };
        options.disk.name = [&gate](const fs::path& at) {
            gate.pass();
            return DiskSpace::displayName(at);
        };
        platform.onBookmark = [&gate] { gate.pass(); };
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
    ASSERT_TRUE(exporter.library().accessGranted());

    platform.folderAnswers.push_back(catalog.catalogPath());
    exporter.library().chooseLibrary();
    ASSERT_TRUE(test::waitFor(
        [&] { return exporter.library().accessGranted() && exporter.scan().stats(); }));
    settle();

    test::writeFile(destinationFolder / "notes.txt", "x");
    platform.folderAnswers.push_back(destinationFolder);
    exporter.destination().chooseDestination();
    ASSERT_TRUE(
        test::waitFor([&] { return exporter.destination().destinationNeedsConfirmation(); }));
    exporter.destination().confirmDestination();
    ASSERT_TRUE(test::waitFor([&] { return exporter.canSync(); }));

    exporter.run().startSync();
    ASSERT_TRUE(exporter.run().isSyncing());
    ASSERT_TRUE(test::waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
    ASSERT_TRUE(exporter.run().completion().has_value());
    EXPECT_EQ(exporter.run().completion()->downloaded, 4);

    exporter.library().retryLibrary();
    platform.saveAnswers.push_back(dir / "report.csv");
    exporter.exportReport();
    ASSERT_TRUE(test::waitFor([&] { return !exporter.status().empty(); }));
    settle();

    EXPECT_EQ(opensOnMainThread.load(), 0);
    EXPECT_EQ(onMainThread.load(), 0);
}

// Every slow call of a whole session waits until the window's loop has turned: the launch, the
// library check and listing, the destination's disk and bookmark, the scan, a run, a retry, a
// new library, the free space read again, a reset.
TEST_F(ExporterThreadTest, TheWindowKeepsTurningWhileTheLibraryAndDisksAreSlow) {
    useCatalog(catalogJson(3));
    saveDestinationBookmark(destinationFolder);
    LoopGate gate;
    Exporter& exporter = makeGated(gate);
    launch();
    ASSERT_TRUE(exporter.library().accessGranted());
    ASSERT_TRUE(exporter.scan().stats().has_value());
    ASSERT_TRUE(test::waitFor([&] { return exporter.canSync(); }));

    exporter.run().startSync();
    ASSERT_TRUE(test::waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
    ASSERT_TRUE(exporter.run().completion().has_value());

    exporter.library().retryLibrary();
    exporter.destination().refreshFreeBytes();
    const fs::path other = dir / "Other";
    fs::create_directories(other);
    platform.folderAnswers.push_back(other);
    exporter.destination().chooseDestination();
    ASSERT_TRUE(test::waitFor([&] { return exporter.destination().folder() == other; }));
    platform.folderAnswers.push_back(catalog.catalogPath());
    exporter.library().chooseLibrary();
    ASSERT_TRUE(test::waitFor(
        [&] { return exporter.library().accessGranted() && exporter.scan().stats(); }));
    settle();
    QSignalSpy reset(&exporter, &Exporter::resetApplied);
    exporter.resetProgress();
    ASSERT_TRUE(test::waitFor([&] { return reset.count() == 1; }));
    settle();

    EXPECT_EQ(gate.blockedMainThread.load(), 0);
    EXPECT_EQ(gate.stalled.load(), 0);
    EXPECT_GT(gate.passed.load(), 10);
    gate.open();
    owned.reset();
}

// A ledger another process holds locked makes every read wait (up to its busy timeout). The lock
// is let go only by a timer on the window's thread: a read made on that thread would wait in
// vain and fail, so the failures shown and the report saved prove the reads ran elsewhere.
TEST_F(ExporterThreadTest, ALockedLedgerNeverStallsTheWindow) {
    useCatalog(catalogJson(2));
    saveDestinationBookmark(destinationFolder);
    {
        auto store = SQLiteLedgerStore::openIn(destinationFolder, false);
        store->markFailed("asset-9", "IMG_9.JPG", std::nullopt, 10, "The file was unreadable.",
                          1700000000, 0, 0, "photo", false, {});
        store->close();
    }
    Exporter& exporter = make();
    launch();
    ASSERT_EQ(exporter.scan().failedInLedger(), 1);

    auto holder =
        std::make_unique<test::RawDatabase>(destinationFolder / SQLiteLedgerStore::fileName);
    holder->exec("PRAGMA locking_mode=EXCLUSIVE");
    holder->exec("BEGIN EXCLUSIVE");
    holder->exec("UPDATE assets SET error = 'Still unreadable.' WHERE id = 'asset-9'");
    int ticks = 0;
    QTimer release;
    release.setInterval(5);
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (++ticks == 10) {
            holder->exec("COMMIT");
            holder.reset();
        }
    });
    release.start();

    QSignalSpy applied(&exporter.scan(), &ScanController::ledgerSummaryApplied);
    exporter.scan().refreshLedgerSummary(destinationFolder);
    platform.saveAnswers.push_back(dir / "report.csv");
    exporter.exportReport();
    ASSERT_TRUE(test::waitFor([&] { return applied.count() >= 1 && !exporter.status().empty(); }));
    EXPECT_GE(ticks, 10);
    ASSERT_EQ(exporter.scan().failedRows().size(), 1u);
    EXPECT_EQ(exporter.scan().failedRows()[0].error, "Still unreadable.");
    EXPECT_EQ(exporter.status(), "Report saved to report.csv.");
    EXPECT_TRUE(fs::exists(dir / "report.csv"));
    settle();
}

} // namespace
} // namespace harbory
