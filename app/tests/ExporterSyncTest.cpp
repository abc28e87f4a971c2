/*
 * Runs syncs into a temporary destination and checks the run's counters, its activity log, the
 * remaining time and the actions refused meanwhile. Some tests let the engine copy a scripted
 * library; others pass events straight to handleEvent() and move the fixture's clock by hand,
 * which makes timing and counts exact. A run updates the ledger in the destination, and the scan's
 * remaining work follows from that ledger. Real events arrive through the event loop, so events
 * fed by hand come first as long as the loop has not run. Tests that start a real run wait for it
 * to end before they finish.
 */
#include "app/tests/ControllerFixture.h"
#include "core/SQLiteLedgerStore.h"

#include <regex>
#include <sys/mount.h>
#include <unistd.h>

namespace harbory {
namespace {

using test::waitFor;
namespace fs = std::filesystem;
using namespace ExportEvents;

// Makes a log entry whose id also gives its path, so a check can tell which entry it is looking
// at.
ActivityItem item(long long id, bool failed = false, std::int64_t bytes = 100) {
    ActivityItem result;
    result.id = id;
    result.relativePath = "2021/2021-03/2021-03-01/item-" + std::to_string(id) + ".jpg";
    result.failed = failed;
    result.bytes = bytes;
    return result;
}

class ExporterSyncTest : public test::ControllerFixture {
protected:
    // Expects the run to be active as soon as startSync() returns, so even a start that fails
    // later in the background has to pass through that state. A failed assertion here leaves only
    // this helper, not the test that called it.
    void runToEnd(Exporter& exporter) {
        exporter.run().startSync();
        ASSERT_TRUE(exporter.run().isSyncing());
        ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
        settle();
    }

    // Moves only the clock the controllers read. No real time passes and the event loop does not
    // run, so no engine event can slip in between.
    void advanceClock(double seconds) { clockNow += Seconds(seconds); }
};

TEST_F(ExporterSyncTest, ACompleteRunEndsWithItsSummary) {
    Exporter& exporter = ready(3);
    ASSERT_TRUE(exporter.canSync());
    // Connected before the run starts, so that a signal sent twice would show in the count as well
    // as one never sent.
    QSignalSpy ended(&exporter.run(), &RunController::runEnded);
    runToEnd(exporter);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(exporter.run().isSyncing());
    EXPECT_EQ(exporter.status(), "");
    EXPECT_EQ(exporter.run().syncedCount(), 3);
    EXPECT_EQ(exporter.run().totalToSync(), 3);
    EXPECT_EQ(exporter.activity().logged(), 3);
    EXPECT_EQ(exporter.activity().items().size(), 3u);
    ASSERT_TRUE(exporter.run().completion().has_value());
    EXPECT_EQ(exporter.run().completion()->downloaded, 3);
    EXPECT_EQ(exporter.run().completion()->failed, 0);
    EXPECT_EQ(exporter.run().completion()->destinationName, "Archive");
    EXPECT_EQ(exporter.run().etaText(), "");
    EXPECT_TRUE(exporter.run().activeDownloads().empty());

    // The remaining work follows the ledger: nothing is left.
    ASSERT_TRUE(waitFor([&] { return exporter.scan().remainingCount() == 0; }));
    EXPECT_TRUE(exporter.scan().preflight().is<PreflightVariant::UpToDate>());
    EXPECT_EQ(exporter.neededBytes(), 0);
}

TEST_F(ExporterSyncTest, AStoppedRunSaysHowFarItGot) {
    nlohmann::json json = catalogJson(6);
    for (auto& asset : json["assets"]) {
        // A delay of 100 ms for each download keeps the run going long enough to be stopped before
        // all six are done.
        asset["resources"][0]["download"] = {{"latencyMs", 100}};
    }
    useCatalog(json);
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    launch();
    exporter.run().startSync();
    // Stops only once the total is known, so the run has really begun and does not end as a failed
    // start.
    ASSERT_TRUE(waitFor([&] { return exporter.run().totalToSync() == 6; }));
    exporter.run().stopSync();
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
    EXPECT_FALSE(exporter.run().isSyncing());
    // A stopped run leaves no completion summary; the status line tells how far it got. How many
    // files were finished depends on timing, so the pattern takes any one digit, which is enough
    // for six assets.
    EXPECT_EQ(exporter.run().completion(), std::nullopt);
    EXPECT_TRUE(std::regex_match(
        exporter.status(), std::regex("Stopped\\. [0-9] downloaded so far — re-run to resume\\.")))
        << exporter.status();
}

TEST_F(ExporterSyncTest, AFailedStartSaysWhy) {
    Exporter& exporter = ready(2);
    // A folder where the ledger file should be: the engine cannot open its ledger.
    fs::create_directories(destinationFolder / SQLiteLedgerStore::fileName);
    runToEnd(exporter);
    EXPECT_FALSE(exporter.run().isSyncing());
    EXPECT_FALSE(exporter.run().isPaused());
    EXPECT_EQ(exporter.run().completion(), std::nullopt);
    EXPECT_TRUE(exporter.status().starts_with("Couldn't start sync: ")) << exporter.status();
    // A reason must follow the fixed words; the prefix alone would also pass the check above.
    EXPECT_GT(exporter.status().size(), std::string("Couldn't start sync: ").size());
}

TEST_F(ExporterSyncTest, CountersArePublishedAtMostEveryFlushInterval) {
    Exporter& exporter = make();
    QSignalSpy synced(&exporter.run(), &RunController::syncedCountChanged);
    QSignalSpy logged(&exporter.activity(), &ActivityController::loggedChanged);
    // Started sets the totals at the same clock time as the first Advanced, so the flush interval
    // is counted from the beginning of the loop.
    exporter.run().handleEvent(Started{100, 100 * 100});
    for (int i = 1; i <= 100; ++i) {
        exporter.run().handleEvent(Advanced{i, i * 100, item(i)});
        advanceClock(0.010);
    }
    // One second of events 10 ms apart: the first, then one per 150 ms.
    EXPECT_GE(synced.count(), 6);
    EXPECT_LE(synced.count(), 8);
    EXPECT_EQ(logged.count(), 100);
    // The last flush comes near 900 ms, so the newest events are still held back here.
    EXPECT_LT(exporter.run().syncedCount(), 100);

    // The end of a run must publish what the interval held back, or the final figures would stay
    // some items short.
    exporter.run().handleEvent(Finished{false, std::nullopt, 100, 0, 10000});
    EXPECT_EQ(exporter.run().syncedCount(), 100);
    EXPECT_EQ(exporter.run().copiedBytes(), 10000);
    EXPECT_EQ(exporter.run().currentRelativePath(), item(100).relativePath);
}

TEST_F(ExporterSyncTest, KeepsTheNewestHundredItems) {
    Exporter& exporter = make();
    for (int i = 1; i <= 250; ++i) {
        exporter.run().handleEvent(Advanced{i, i * 100, item(i)});
        // Steps of 50 ms are shorter than the flush interval, so several items arrive between two
        // flushes and none of them may be lost from the log.
        advanceClock(0.05);
    }
    exporter.run().handleEvent(Advanced{250, 25000, std::nullopt}); // no item: counters only
    exporter.run().handleEvent(Finished{false, std::nullopt, 250, 0, 25000});
    EXPECT_EQ(exporter.activity().logged(), 250);
    ASSERT_EQ(exporter.activity().items().size(), 100u);
    EXPECT_EQ(exporter.activity().items().front().id, 250);
    // With ids 1 to 250 and room for 100, the oldest one kept is 151. The event without an item
    // leaves logged() at 250.
    EXPECT_EQ(exporter.activity().items().back().id, 151);
    for (std::size_t i = 1; i < exporter.activity().items().size(); ++i) {
        EXPECT_GT(exporter.activity().items()[i - 1].id, exporter.activity().items()[i].id);
    }
}

// Failures never drop out of the run's log: every one of them stays listable while the run goes
// on, as many as the run counted, whole reasons included.
TEST_F(ExporterSyncTest, KeepsEveryFailureBeyondTheNewestHundred) {
    Exporter& exporter = make();
    const std::string reason(300, 'r');
    for (int i = 1; i <= 250; ++i) {
        // Every tenth item fails, which makes 25 failures: 160 to 250 gives ten that are among the
        // newest hundred anyway, and 10 to 150 gives the fifteen kept beyond it.
        ActivityItem entry = item(i, i % 10 == 0);
        if (entry.failed) {
            entry.errorDetail = reason + std::to_string(i);
        }
        exporter.run().handleEvent(Advanced{i, i * 100, entry});
        advanceClock(0.05);
    }
    exporter.run().handleEvent(Finished{false, std::nullopt, 225, 25, 22500});
    EXPECT_EQ(exporter.run().failedCount(), 25);
    // The newest 100, then the 15 failures older than those, newest first.
    ASSERT_EQ(exporter.activity().items().size(), 115u);
    EXPECT_EQ(exporter.activity().items()[99].id, 151);
    std::vector<long long> failedIDs;
    for (const ActivityItem& entry : exporter.activity().items()) {
        if (entry.failed) {
            failedIDs.push_back(entry.id);
            // The id at the end of the reason shows that the text was neither cut nor mixed up
            // with that of another failure.
            EXPECT_EQ(entry.errorDetail, reason + std::to_string(entry.id));
        }
    }
    ASSERT_EQ(static_cast<qint64>(failedIDs.size()), exporter.run().failedCount());
    EXPECT_EQ(failedIDs.front(), 250);
    EXPECT_EQ(failedIDs.back(), 10);
    // Sorted when read backwards, so the ids fall from front to back even across the border
    // between the newest hundred and the older failures.
    EXPECT_TRUE(std::is_sorted(failedIDs.rbegin(), failedIDs.rend()));
}

TEST_F(ExporterSyncTest, FailuresAndDownloadsAndTotalsThatGrow) {
    Exporter& exporter = make();
    exporter.run().handleEvent(Started{1, 1000});
    exporter.run().handleEvent(Advanced{1, 1000, item(1)});
    advanceClock(1);
    // Only one item of 1000 bytes was announced, and this is a second one. The copied bytes stay
    // at 1000 because it failed, and its 5000 go to the failed bytes. The totals must grow to
    // cover both: 2 items and 1000 + 5000 = 6000 bytes.
    exporter.run().handleEvent(Advanced{2, 1000, item(2, true, 5000)});
    EXPECT_EQ(exporter.run().failedCount(), 1);
    EXPECT_EQ(exporter.run().failedBytes(), 5000);
    EXPECT_EQ(exporter.run().totalToSync(), 2);
    EXPECT_EQ(exporter.run().totalBytesToSync(), 6000);

    exporter.run().handleEvent(AssetProgress{"IMG_1.JPG", 0.999});
    EXPECT_EQ(exporter.run().activeDownloads().at("IMG_1.JPG"), 0.999);
    // Progress of 1.0 takes the download off the list, while 0.999 above still keeps it there.
    exporter.run().handleEvent(AssetProgress{"IMG_1.JPG", 1.0});
    EXPECT_TRUE(exporter.run().activeDownloads().empty());
    // A file whose first report is already 1.0 must not be added, as no later report would remove
    // it.
    exporter.run().handleEvent(AssetProgress{"IMG_2.JPG", 1.0});
    EXPECT_TRUE(exporter.run().activeDownloads().empty());
}

TEST_F(ExporterSyncTest, PausesDoNotCountTowardsTheRemainingTime) {
    // The run's own events arrive only once the loop runs; these come first.
    Exporter& exporter = ready(10);
    exporter.run().startSync();
    ASSERT_TRUE(exporter.run().isSyncing());
    // Fed by hand before the loop runs, so the estimate rests on 60 000 bytes and on the test's
    // clock, not on the catalog's real sizes.
    exporter.run().handleEvent(Started{10, 10 * 6000});
    advanceClock(10);
    exporter.run().togglePause();
    EXPECT_TRUE(exporter.run().isPaused());
    advanceClock(60);
    exporter.run().togglePause();
    EXPECT_FALSE(exporter.run().isPaused());
    EXPECT_DOUBLE_EQ(exporter.run().accumulatedPause(), 60);
    advanceClock(10);
    // 6 000 bytes in 20 active seconds: 54 000 bytes left take 180 s.
    exporter.run().handleEvent(Advanced{1, 6000, item(1)});
    EXPECT_EQ(exporter.run().etaText(), "about 3m left");
    // No estimate while paused.
    exporter.run().togglePause();
    EXPECT_EQ(exporter.run().etaText(), "");
    exporter.run().handleEvent(Advanced{2, 12000, item(2)});
    EXPECT_EQ(exporter.run().etaText(), "");
    // The run has to be resumed here, or the wait below would never see it end.
    exporter.run().togglePause();
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
}

TEST_F(ExporterSyncTest, ResetProgressStartsOver) {
    Exporter& exporter = ready(3);
    runToEnd(exporter);
    ASSERT_TRUE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));
    QSignalSpy status(&exporter, &Exporter::statusChanged);
    QSignalSpy applied(&exporter, &Exporter::resetApplied);
    exporter.resetProgress();
    // The ledger goes off the main thread; no sync can start meanwhile.
    EXPECT_TRUE(exporter.isResetting());
    EXPECT_FALSE(exporter.canSync());
    ASSERT_TRUE(waitFor([&] { return applied.count() == 1; }));
    EXPECT_FALSE(exporter.isResetting());
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(exporter.status(), "Progress reset — next sync starts from scratch.");
    // SQLite may keep a write-ahead log and a shared-memory file beside the database. A log left
    // behind could be taken for part of the next ledger created under the same name.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(
            fs::exists(destinationFolder / (std::string(SQLiteLedgerStore::fileName) + suffix)));
    }
    EXPECT_EQ(exporter.run().completion(), std::nullopt);
    // The run had brought the remaining work down to 0. With the ledger gone all three assets
    // count again, at 1000 bytes each.
    EXPECT_EQ(exporter.scan().remainingCount(), 3);
    EXPECT_EQ(exporter.scan().remainingBytesValue(), 3000);
    EXPECT_EQ(exporter.scan().completedTotal(), std::nullopt);
    EXPECT_TRUE(exporter.scan().preflight().is<PreflightVariant::FirstRun>());
}

TEST_F(ExporterSyncTest, ControlsThatDoNothing) {
    Exporter& exporter = make();
    // Nothing is launched or chosen, so each call below has to return without changing a value
    // that the screen shows.
    QSignalSpy anything(&exporter, &Exporter::derivedValuesChanged);
    exporter.run().togglePause();
    exporter.run().startSync();
    exporter.resetProgress();
    exporter.syncAgain();
    exporter.run().checkpointLedger();
    exporter.run().checkpointBeforeExit();
    EXPECT_EQ(anything.count(), 0);
    // The generation goes up by one with each run that starts, so 0 means that no start got
    // through, not even one that ended at once.
    EXPECT_EQ(exporter.run().runGeneration(), 0);

    // A destination but no library: the controller refuses, whatever a button showed.
    platform.folderAnswers.push_back(destinationFolder);
    exporter.destination().chooseDestination();
    settle();
    exporter.run().startSync();
    EXPECT_FALSE(exporter.run().isSyncing());
    EXPECT_EQ(exporter.run().runGeneration(), 0);
}

TEST_F(ExporterSyncTest, NothingChangesUnderARunningSync) {
    Exporter& exporter = ready(2);
    exporter.run().startSync();
    ASSERT_TRUE(exporter.run().isSyncing());
    // Connected after the start, so the changes the run's own start makes are not counted. The
    // loop has not run since, so any signal would come from the calls below.
    QSignalSpy anything(&exporter, &Exporter::derivedValuesChanged);
    exporter.resetProgress();
    exporter.run().startSync();
    platform.folderAnswers.push_back(dir / "Elsewhere");
    exporter.destination().chooseDestination();
    exporter.library().chooseLibrary();
    EXPECT_EQ(anything.count(), 0);
    EXPECT_EQ(exporter.run().runGeneration(), 1);
    // The actions were refused before a dialog opened. Checking only that the destination stayed
    // the same would miss a dialog whose answer was then ignored.
    EXPECT_TRUE(platform.foldersShown.empty());
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
}

TEST_F(ExporterSyncTest, SyncAgainStartsOnlyWhenTheWorkFits) {
    Exporter& exporter = ready(2);
    // Gives the controller a completion without a real run, as syncAgain() starts from the summary
    // of a finished one.
    exporter.run().handleEvent(Finished{});
    ASSERT_TRUE(exporter.run().completion().has_value());
    exporter.syncAgain();
    EXPECT_TRUE(exporter.run().isSyncing());
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();

    // The second half needs a destination that is really too small, made with a mount. The skip
    // returns from the test here, after the first half has already been checked.
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const fs::path small = dir / "Small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Unmounts on each way out, including a failed assertion that returns early. MNT_DETACH takes
    // the mount away even while a file on it is still open; otherwise the fixture's folder could
    // not be removed.
    struct Unmount {
        fs::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    // Four assets of 40 000 bytes need 160 000, while the tmpfs holds 16 KiB, so the space check
    // must say that they do not fit.
    useCatalog(catalogJson(4, 3, 3, 40000));
    saveDestinationBookmark(small);
    Exporter& tight = make();
    launch();
    ASSERT_TRUE(tight.spaceVerdict().has_value());
    ASSERT_FALSE(tight.spaceVerdict()->fits);
    tight.run().handleEvent(Finished{});
    ASSERT_TRUE(tight.run().completion().has_value());
    tight.syncAgain();
    EXPECT_FALSE(tight.run().isSyncing());
    // The summary is dismissed although no run starts, so the user gets back to the screen that
    // can show the missing space.
    EXPECT_EQ(tight.run().completion(), std::nullopt);
}

} // namespace
} // namespace harbory

namespace harbory {
namespace {

// Each action checks its own rules when it arrives, whatever the screen showed: the cases are
// the states a button could be pressed in while they no longer allow it.
TEST_F(ExporterSyncTest, EachActionChecksItsOwnRules) {
    Exporter& exporter = ready(2);
    runToEnd(exporter);
    ASSERT_TRUE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));

    // While the ledger is being removed: no run, no check, no other destination, no second reset.
    QSignalSpy resets(&exporter, &Exporter::resetApplied);
    exporter.resetProgress();
    ASSERT_TRUE(exporter.isResetting());
    exporter.run().startSync();
    exporter.checkArchive();
    exporter.resetProgress();
    platform.folderAnswers.push_back(dir / "Elsewhere");
    exporter.destination().chooseDestination();
    // Still 1 from the run at the top: the start during the reset was refused and not put off
    // until later.
    EXPECT_EQ(exporter.run().runGeneration(), 1);
    EXPECT_FALSE(exporter.archiveCheck().isRunning());
    EXPECT_TRUE(platform.foldersShown.empty());
    ASSERT_TRUE(waitFor([&] { return resets.count() == 1; }));
    settle();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(exporter.destination().folder(), destinationFolder);
    // The refused chooser did not take this answer, and a later dialog in the same test would be
    // given it.
    platform.folderAnswers.clear();

    // An empty folder needs no confirmation: confirming it writes nothing into it.
    exporter.destination().confirmDestination();
    settle();
    EXPECT_FALSE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));

    // A scan asked for under a run waits for the run's end instead of wiping its figures.
    ASSERT_TRUE(waitFor([&] { return exporter.canSync(); }));
    exporter.run().startSync();
    ASSERT_TRUE(exporter.run().isSyncing());
    exporter.scan().scanLibrary();
    EXPECT_FALSE(exporter.scan().isScanning());
    EXPECT_TRUE(exporter.scan().pendingFullRescan());
    // Connected while the scan is still pending, so the count shows that it took place after the
    // run and was not just forgotten.
    QSignalSpy scans(&exporter.scan(), &ScanController::isScanningChanged);
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
    EXPECT_GE(scans.count(), 1);
    EXPECT_FALSE(exporter.scan().pendingFullRescan());

    // One report at a time.
    exporter.exportReport();
    exporter.exportReport();
    ASSERT_TRUE(waitFor([&] { return platform.savesShown.size() == 1u; }));
    settle();
    EXPECT_EQ(platform.savesShown.size(), 1u);
}

// Limited access can only be accepted from a library that answered "limited".
TEST_F(ExporterSyncTest, LimitedAccessIsAcceptedOnlyWhenLimited) {
    useCatalog(catalogJson(2, 0, 0));
    Exporter& exporter = make();
    launch();
    ASSERT_EQ(exporter.library().authState(), AuthState::notDetermined);
    // The library has not been asked yet, so the call must neither record the acceptance nor open
    // a way to access or to a scan.
    exporter.library().acceptLimitedAccess();
    EXPECT_FALSE(exporter.library().limitedAccepted());
    EXPECT_FALSE(exporter.library().accessGranted());
    EXPECT_FALSE(exporter.scan().isScanning());

    // The same call with a library that answers 4, to show that the refusal above came from the
    // status and not from the call doing nothing at all.
    useCatalog(catalogJson(2, 4, 4));
    Exporter& limited = make();
    launch();
    ASSERT_EQ(limited.library().authState(), AuthState::limited);
    limited.library().acceptLimitedAccess();
    EXPECT_TRUE(limited.library().limitedAccepted());
    EXPECT_TRUE(limited.library().accessGranted());
    settle();
}

} // namespace
} // namespace harbory
