// The run part driven through whole runs of a real catalog into a real archive folder, with the
// scripted platform services: what its figures say next to the ledger, what its signals announce,
// and the states in which it refuses to start.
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

class RunControllerTest : public test::ControllerFixture {
protected:
    void waitForRunEnd(Exporter& exporter) {
        ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
        settle();
        // The ledger's summary is read again after the run; its rows are the figures compared.
        ASSERT_TRUE(waitFor([&] {
            return static_cast<qint64>(exporter.scan().failedRows().size()) ==
                   exporter.scan().failedInLedger();
        }));
    }
};

// A disk that fills up in the middle of a run: the run's own counts, the sentence on the status
// line, the scan's figures and the ledger all name the same numbers once the run stopped, and the
// sentence goes by itself once there is room again.
TEST_F(RunControllerTest, CountsAfterADiskFullStopAreTheLedgers) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const fs::path small = dir / "Small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1200k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        fs::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};

    // Downloads slow enough that the first photos are recorded before the disk is full.
    nlohmann::json json = catalogJson(20, 3, 3, 40000);
    for (auto& asset : json["assets"]) {
        asset["resources"][0]["download"] = {{"latencyMs", 150}};
    }
    useCatalog(json);
    saveDestinationBookmark(small);
    Exporter& exporter = make();
    launch();
    RunController& run = exporter.run();
    ASSERT_TRUE(exporter.canSync());
    // Something else fills the disk after the preflight looked.
    test::writeFile(small / "filler.bin", std::string(600 * 1024, 'x'));
    QSignalSpy completions(&run, &RunController::completionChanged);
    run.startSync();
    waitForRunEnd(exporter);

    auto ledger = SQLiteLedgerStore::openIn(small, true);
    const LedgerCounts counts = ledger->counts();
    ASSERT_GT(counts.done, 0) << "the disk must take some photos before it is full; "
                              << exporter.status();
    ASSERT_LT(counts.done, 20) << "the disk must fill up before the run is over; "
                               << exporter.status();
    EXPECT_FALSE(run.isSyncing());
    EXPECT_FALSE(run.isPaused());
    EXPECT_EQ(run.completion(), std::nullopt);
    EXPECT_GE(completions.count(), 1);
    EXPECT_EQ(run.etaText(), "");
    EXPECT_TRUE(run.activeDownloads().empty());
    // What the run counted as processed is what its ledger recorded, copied or failed.
    EXPECT_EQ(run.syncedCount() - run.failedCount(), counts.done);
    EXPECT_EQ(run.failedCount(), counts.failed);
    EXPECT_EQ(run.copiedBytes(), ledger->doneBytes());
    EXPECT_EQ(exporter.activity().logged(), counts.done + counts.failed);
    EXPECT_EQ(exporter.scan().failedInLedger(), counts.failed);
    EXPECT_EQ(exporter.scan().remainingCount(), 20 - counts.done);

    std::smatch match;
    const std::string status = exporter.status();
    ASSERT_TRUE(std::regex_match(status, match,
                                 std::regex("Ran out of space on Small\\. Free some up and "
                                            "re-run to continue — ([0-9]+) downloaded so far\\.")))
        << status;
    EXPECT_EQ(std::stoll(match[1].str()), counts.done);
    EXPECT_TRUE(exporter.destination().freeBytes().has_value());

    // Space is freed: the stop message goes by itself.
    fs::remove(small / "filler.bin");
    exporter.destination().pollDestination();
    EXPECT_TRUE(waitFor([&] { return exporter.status().empty(); })) << exporter.status();
}

// A paused run shows no time estimate, neither at once nor when events the engine produced before
// it saw the pause arrive; the estimate comes back with the first progress after resuming, and
// each change of it is announced.
TEST_F(RunControllerTest, APausedRunHasNoEstimate) {
    nlohmann::json json = catalogJson(4, 3, 3, 6000);
    for (auto& asset : json["assets"]) {
        asset["resources"][0]["download"] = {{"latencyMs", 200}};
    }
    useCatalog(json);
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    launch();
    RunController& run = exporter.run();
    run.startSync();
    ASSERT_TRUE(run.isSyncing());
    // The run's own first events come from the engine; these stand for a run well under way.
    run.handleEvent(Started{10, 10 * 6000});
    clockNow += Seconds(20);
    run.handleEvent(Advanced{1, 6000, std::nullopt});
    ASSERT_EQ(run.etaText(), "about 3m left");

    QSignalSpy estimates(&run, &RunController::etaTextChanged);
    QSignalSpy derived(&exporter, &Exporter::derivedValuesChanged);
    run.togglePause();
    EXPECT_TRUE(run.isPaused());
    EXPECT_EQ(run.etaText(), "");
    EXPECT_EQ(estimates.count(), 1);
    // Whether the run is paused is something other values depend on; the estimate is not.
    EXPECT_GE(derived.count(), 1);

    for (int i = 2; i <= 4; ++i) {
        clockNow += Seconds(1);
        run.handleEvent(Advanced{i, i * 6000, std::nullopt});
        EXPECT_EQ(run.etaText(), "") << i;
    }
    EXPECT_EQ(run.syncedCount(), 4);

    clockNow += Seconds(60);
    run.togglePause();
    EXPECT_FALSE(run.isPaused());
    EXPECT_DOUBLE_EQ(run.accumulatedPause(), 63);
    clockNow += Seconds(1);
    run.handleEvent(Advanced{5, 30000, std::nullopt});
    EXPECT_FALSE(run.etaText().empty());
    waitForRunEnd(exporter);
    EXPECT_EQ(run.etaText(), "");
}

// The progress figures announce themselves and the run's progress only: the root's computed
// values, and the screens that follow them, are not told of every copied file. Whether a run goes
// on and how it ended are.
TEST_F(RunControllerTest, ProgressIsAnnouncedApartFromTheRunsState) {
    Exporter& exporter = ready(3);
    RunController& run = exporter.run();
    QSignalSpy progress(&run, &RunController::progressChanged);
    QSignalSpy state(&run, &RunController::changed);
    QSignalSpy derived(&exporter, &Exporter::derivedValuesChanged);
    QSignalSpy syncing(&run, &RunController::isSyncingChanged);

    run.handleEvent(Started{3, 3000});
    run.handleEvent(Advanced{1, 1000, std::nullopt});
    run.handleEvent(AssetProgress{"IMG_2.JPG", 0.5});
    EXPECT_GE(progress.count(), 3);
    EXPECT_EQ(state.count(), 0);
    EXPECT_EQ(derived.count(), 0);

    run.handleEvent(Finished{false, std::nullopt, 3, 0, 3000});
    EXPECT_GE(state.count(), 1);
    EXPECT_GE(derived.count(), 1);
    EXPECT_EQ(syncing.count(), 1);
    ASSERT_TRUE(run.completion().has_value());
    EXPECT_EQ(run.completion()->destinationName, "Archive");
    settle();
}

// startSync checks the rules itself: in each state where the screens would not offer it, the
// call changes nothing and announces nothing.
TEST_F(RunControllerTest, StartIsRefusedWhenItCannotSync) {
    struct Case {
        const char* name;
        // Sets up the disk and the destination folder before the controller is made.
        std::function<void(DiskProbe&, const fs::path&)> arrange;
    };
    const std::vector<Case> cases = {
        {"the work does not fit on the disk",
         [](DiskProbe& disk, const fs::path&) {
             disk.freeBytes = [](const fs::path&) -> std::optional<std::int64_t> { return 10; };
         }},
        {"the destination's disk is not connected",
         [](DiskProbe& disk, const fs::path&) {
             disk.freeBytes = [](const fs::path&) -> std::optional<std::int64_t> {
                 return std::nullopt;
             };
         }},
        {"the destination holds other files and is not confirmed",
         [](DiskProbe&, const fs::path& folder) { test::writeFile(folder / "holiday.jpg", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owned.reset();
        fs::remove_all(destinationFolder);
        fs::create_directories(destinationFolder);
        diskProbe = {};
        c.arrange(diskProbe, destinationFolder);
        Exporter& exporter = ready(2);
        ASSERT_FALSE(exporter.canSync());
        RunController& run = exporter.run();
        QSignalSpy state(&run, &RunController::changed);
        QSignalSpy progress(&run, &RunController::progressChanged);
        QSignalSpy started(&run, &RunController::runStarted);
        const std::string status = exporter.status();
        run.startSync();
        EXPECT_FALSE(run.isSyncing());
        EXPECT_FALSE(run.isRunActive());
        EXPECT_EQ(run.runGeneration(), 0);
        EXPECT_EQ(state.count(), 0);
        EXPECT_EQ(progress.count(), 0);
        EXPECT_EQ(started.count(), 0);
        EXPECT_EQ(exporter.status(), status);
        settle();
        EXPECT_FALSE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));
    }
}

} // namespace
} // namespace harbory
