// The scan sub-controller on its own, with a real catalog library, a real ledger in a temporary
// destination and an owner whose access, run and destination the test switches: what a scan
// refuses or defers, that its answer never lands inside the call that asked for it, and which
// ledger reads it keeps or drops.
#include "app/ScanController.h"

#include "core/SQLiteLedgerStore.h"
#include "core/StatsCache.h"
#include "core/tests/TestSupport.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace harbory {
namespace {

namespace fs = std::filesystem;

class ScanControllerTest : public ::testing::Test {
protected:
    ScanControllerTest() {
        fs::create_directories(archive);
        nlohmann::json assets = nlohmann::json::array();
        for (int i = 0; i < 3; ++i) {
            assets.push_back({{"id", "asset-" + std::to_string(i)},
                              {"creationDate", 1614556800.0 + 86400.0 * i},
                              {"modificationDate", 1614556800.0 + 86400.0 * i},
                              {"mediaType", 1},
                              {"resources",
                               {catalog.resource(1, "IMG_" + std::to_string(i) + ".JPG",
                                                 test::patternBytes(1000))}}});
        }
        catalog.writeCatalog({{"name", "Family photos"},
                              {"authorization", 3},
                              {"authorizationAfterRequest", 3},
                              {"assets", assets}});
        library = std::make_shared<CatalogLibrary>(catalog.catalogPath());
    }
    ~ScanControllerTest() override { pool.waitForDone(); }

    std::unique_ptr<ScanController> make() {
        ScanController::Context context;
        context.accessGranted = [this] { return accessGranted; };
        context.syncing = [this] { return syncing; };
        context.library = [this] { return library; };
        context.destination = [this] { return destination; };
        context.policy = [] { return ResourcePolicy::both; };
        context.now = [] { return timestampFromSeconds(1700000000); };
        context.statsCache = &statsCache;
        return std::make_unique<ScanController>(pool, context);
    }

    test::TempDir dir;
    fs::path archive = dir / "Archive";
    test::CatalogFolder catalog;
    std::shared_ptr<PhotoLibrary> library;
    StatsCache statsCache{dir / "library-stats.json"};
    QThreadPool pool;
    bool accessGranted = true;
    bool syncing = false;
    std::optional<fs::path> destination;
};

// A scan checks for itself whether it may run now, and its answer always comes through the event
// loop, also when it is answered from the statistics cache.
TEST_F(ScanControllerTest, AScanIsRefusedDeferredOrAnsweredLater) {
    auto scan = make();
    QSignalSpy scanning(scan.get(), &ScanController::isScanningChanged);
    QSignalSpy refused(scan.get(), &ScanController::refusedWithoutAccess);

    accessGranted = false;
    scan->scanLibrary();
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(scanning.count(), 0);

    // Under a run the scan waits for the run's end.
    accessGranted = true;
    syncing = true;
    scan->scanLibrary();
    EXPECT_EQ(scanning.count(), 0);
    EXPECT_TRUE(scan->pendingFullRescan());
    syncing = false;
    scan->runPendingFullRescan();
    EXPECT_TRUE(scan->isScanning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scan->isScanning(); }, 20000));
    ASSERT_TRUE(scan->stats().has_value());
    EXPECT_EQ(scan->stats()->totalAssets, 3);
    EXPECT_EQ(scan->remainingCount(), 3);
    EXPECT_FALSE(scan->pendingFullRescan());

    // The same library again: the cached statistics, still not inside the call.
    for (int i = 0; i < 20; ++i) {
        QSignalSpy applied(scan.get(), &ScanController::remainingWorkApplied);
        scan->scanLibrary();
        EXPECT_TRUE(scan->isScanning());
        EXPECT_EQ(scan->stats(), std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() == 1; }, 20000));
        EXPECT_EQ(scan->stats()->totalAssets, 3);
    }
}

// The ledger's summary reaches the preflight; a read for a folder that is no longer the
// destination, or one overtaken by the ledger's removal, is dropped.
TEST_F(ScanControllerTest, LedgerReadsAreKeptOnlyForTheCurrentLedger) {
    {
        auto store = SQLiteLedgerStore::openIn(archive, false);
        store->markFailed("asset-1", "IMG_1.JPG", std::nullopt, 1000, "Input/output error", 1.0);
    }
    destination = archive;
    auto scan = make();
    // The whole scan first: its end reads the ledger of whatever is the destination then,
    // which would land in the steps below as a read of the current destination.
    QSignalSpy scanned(scan.get(), &ScanController::remainingWorkApplied);
    scan->scanLibrary();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanned.count() == 1; }, 20000));
    QSignalSpy applied(scan.get(), &ScanController::ledgerSummaryApplied);
    QSignalSpy failures(scan.get(), &ScanController::failedInLedgerChanged);
    scan->refreshLedgerSummary(archive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.count() >= 1; }, 20000));
    EXPECT_EQ(scan->failedInLedger(), 1);
    ASSERT_EQ(scan->failedRows().size(), 1u);
    EXPECT_EQ(scan->failedRows()[0].error, "Input/output error");
    EXPECT_GE(failures.count(), 1);

    // Another destination meanwhile: the read of the old one lands nowhere.
    applied.clear();
    scan->refreshLedgerSummary(archive);
    destination = dir / "Other";
    pool.waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(applied.count(), 0);

    // The ledger removed while a read was on its way: its rows don't come back.
    destination = archive;
    scan->refreshLedgerSummary(archive);
    scan->dropLedgerReads();
    scan->applyLedgerRemoved(archive);
    pool.waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(scan->failedInLedger(), 0);
    EXPECT_TRUE(scan->failedRows().empty());
    EXPECT_EQ(scan->remainingCount(), 3);
}

} // namespace
} // namespace harbory
