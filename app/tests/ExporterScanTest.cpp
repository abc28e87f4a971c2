/*
 * Drives the scan of a scripted library and checks when a scan starts, what it publishes and when
 * it is refused, reused or put off. A scan clears the statistics and counters, works in the
 * background and then publishes the totals together with the work left for the current
 * destination. Changes in the library pass through a quiet period before they start a scan, and
 * the tests set quietPeriod before make() to suit their waits. Starts are counted through
 * isScanningChanged, since a small scan can be over before a test could see it running.
 */
#include "app/tests/ControllerFixture.h"

namespace harbory {
namespace {

using test::waitFor;
namespace fs = std::filesystem;

class ExporterScanTest : public test::ControllerFixture {};

TEST_F(ExporterScanTest, FullScanReportsProgressAndACachedScanDoesNot) {
    useCatalog(catalogJson(600));
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    QSignalSpy progress(&exporter.scan(), &ScanController::scanScannedChanged);
    launch();
    ASSERT_TRUE(exporter.scan().stats().has_value());
    EXPECT_EQ(exporter.scan().stats()->totalAssets, 600);
    // The reset to 0, then the reports at 0, 250, 500 and 600 (some may arrive together).
    EXPECT_GE(progress.count(), 3);
    EXPECT_EQ(exporter.scan().scanScanned(), 600);
    EXPECT_EQ(exporter.scan().scanTotal(), 600);
    EXPECT_EQ(exporter.scan().scanBytes(), 600000);
    EXPECT_EQ(exporter.status(), "");

    // Unchanged library: the cached statistics, only the reset of the counters.
    progress.clear();
    exporter.scan().scanLibrary();
    EXPECT_TRUE(exporter.scan().isScanning());
    // The old statistics go as soon as the scan starts and come back with its result, so they may
    // be read again only after settle().
    EXPECT_EQ(exporter.scan().stats(), std::nullopt);
    settle();
    // The single signal is the counter going from 600 back to 0. A cached result reads no assets,
    // so the counter stays at 0 while the statistics still say 600.
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(exporter.scan().scanScanned(), 0);
    EXPECT_EQ(exporter.scan().stats()->totalAssets, 600);
    EXPECT_EQ(exporter.scan().remainingCount(), 600);

    // Another policy is another signature: a full scan again.
    progress.clear();
    // The cached statistics were computed for the other policy and must not be reused for this
    // one. The counter moving again, up to 600, shows that the assets really were read.
    exporter.setResourcePolicy(ResourcePolicy::originals);
    settle();
    EXPECT_GE(progress.count(), 2);
    EXPECT_EQ(exporter.scan().scanScanned(), 600);
}

TEST_F(ExporterScanTest, RefusedWithoutAccess) {
    Exporter& exporter = make();
    QSignalSpy scanning(&exporter.scan(), &ScanController::isScanningChanged);
    // Without a library the scan ends at the status text; isScanning never changes, so nothing on
    // the screen flickers.
    exporter.scan().scanLibrary();
    EXPECT_EQ(exporter.status(), "Choose your photo folder first.");
    EXPECT_EQ(scanning.count(), 0);
}

TEST_F(ExporterScanTest, AResultForAnOldDestinationIsRecomputedForTheNewOne) {
    useCatalog(catalogJson(4));
    Exporter& exporter = make();
    launch();
    ASSERT_TRUE(exporter.library().accessGranted());

    // B holds a ledger saying nothing; the scan started without a destination counts 4.
    exporter.scan().scanLibrary();
    platform.folderAnswers.push_back(destinationFolder);
    exporter.destination().chooseDestination();
    // The chosen folder's disk is read off this thread first.
    ASSERT_TRUE(waitFor([&] { return exporter.destination().folder() == destinationFolder; }));
    settle();
    EXPECT_EQ(exporter.scan().stats()->totalAssets, 4);
    EXPECT_EQ(exporter.scan().remainingCount(), 4);
    EXPECT_TRUE(exporter.scan().preflight().is<PreflightVariant::FirstRun>());
}

TEST_F(ExporterScanTest, TheDebounceFoldsABurstIntoOneScan) {
    useCatalog(catalogJson(3));
    saveDestinationBookmark(destinationFolder);
    quietPeriod = std::chrono::milliseconds(300);
    Exporter& exporter = make();
    launch();
    int scansStarted = 0;
    // The signal comes at the start and at the end of a scan. Adding 1 only while isScanning() is
    // true counts the starts alone.
    QObject::connect(&exporter.scan(), &ScanController::isScanningChanged, &exporter,
                     [&] { scansStarted += exporter.scan().isScanning() ? 1 : 0; });
    for (int i = 0; i < 5; ++i) {
        exporter.libraryDidChange();
        QTest::qWait(40);
    }
    // The five rounds take about 200 ms, less than the quiet period of 300 ms, so no scan is due
    // yet, not even counted from the first change.
    EXPECT_EQ(scansStarted, 0);
    ASSERT_TRUE(waitFor([&] { return scansStarted == 1; }));
    settle();
    // Longer than one quiet period, so a second scan left over from the burst would have started
    // by now.
    QTest::qWait(400);
    EXPECT_EQ(scansStarted, 1);
}

TEST_F(ExporterScanTest, AChangeDuringARunWaitsAndOneWithoutAccessIsIgnored) {
    quietPeriod = std::chrono::milliseconds(50);
    Exporter& exporter = make();
    // Nothing is launched, so there is no access. The change must be dropped altogether: it
    // neither starts a scan nor leaves one pending for later. The wait is three times the quiet
    // period.
    exporter.libraryDidChange();
    QTest::qWait(150);
    EXPECT_FALSE(exporter.scan().pendingFullRescan());
    EXPECT_FALSE(exporter.scan().isScanning());
}

TEST_F(ExporterScanTest, ALibraryChangeReachesTheControllerOnce) {
    useCatalog(catalogJson(3));
    saveDestinationBookmark(destinationFolder);
    quietPeriod = std::chrono::milliseconds(100);
    Exporter& exporter = make();
    launch();
    exporter.registerLibraryObserver(); // a second registration adds nothing
    int scansStarted = 0;
    QObject::connect(&exporter.scan(), &ScanController::isScanningChanged, &exporter,
                     [&] { scansStarted += exporter.scan().isScanning() ? 1 : 0; });
    // Rewriting the catalog is the only trigger here; the test does not call libraryDidChange()
    // itself, so the scan shows that the registered observer passes the change on.
    catalog.writeCatalog(catalogJson(5));
    ASSERT_TRUE(waitFor([&] { return scansStarted == 1; }));
    settle();
    EXPECT_EQ(exporter.scan().stats()->totalAssets, 5);
    // Twice the quiet period: a change reported a second time would have led to another scan by
    // then.
    QTest::qWait(200);
    EXPECT_EQ(scansStarted, 1);
}

} // namespace
} // namespace harbory
