#include "app/tests/ControllerFixture.h"
#include "core/ArchiveLock.h"
#include "core/SQLiteLedgerStore.h"

#include <fstream>

namespace harbory {
namespace {

using test::waitFor;
namespace fs = std::filesystem;
using Phase = ArchiveCheckState::Phase;

class ArchiveCheckTest : public test::ControllerFixture {
protected:
    // A library of `count` real JPEG photos synced into the destination by a real run.
    Exporter& synced(int count) {
        nlohmann::json json = catalogJson(count);
        const std::string bytes = test::mediaFixture("progressive.jpg");
        const std::string blob = catalog.blob("progressive.jpg", bytes);
        for (auto& asset : json["assets"]) {
            asset["resources"][0]["file"] = blob;
            asset["resources"][0]["fileSize"] = bytes.size();
        }
        useCatalog(json);
        saveDestinationBookmark(destinationFolder);
        Exporter& exporter = make();
        launch();
        EXPECT_TRUE(exporter.canSync());
        exporter.run().startSync();
        EXPECT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
        settle();
        EXPECT_EQ(exporter.run().completion()->downloaded, count);
        return exporter;
    }

    const ArchiveCheckState& check(Exporter& exporter) {
        exporter.checkArchive();
        EXPECT_TRUE(exporter.archiveCheck().isRunning());
        EXPECT_FALSE(exporter.canSync());
        EXPECT_TRUE(waitFor([&] { return !exporter.archiveCheck().isRunning(); }));
        return exporter.archiveCheck().state();
    }

    // The archive's copied files, sorted.
    std::vector<fs::path> archivedPaths() {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(destinationFolder)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                paths.push_back(entry.path());
            }
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::vector<VerifyFindingKind> kinds(const ArchiveCheckState& state) {
        std::vector<VerifyFindingKind> result;
        for (const VerifyFinding& finding : state.findings) {
            result.push_back(finding.kind);
        }
        return result;
    }
};

TEST_F(ArchiveCheckTest, AnIntactArchiveSaysSoAndChangesNothing) {
    Exporter& exporter = synced(3);
    const ArchiveCheckState& state = check(exporter);
    EXPECT_EQ(state.phase, Phase::finished);
    EXPECT_TRUE(state.summary.intact());
    EXPECT_EQ(state.summary.filesChecked, 3);
    EXPECT_EQ(state.progress.filesDone, 3);
    EXPECT_TRUE(state.findings.empty());
    EXPECT_EQ(state.markedAssets, 0);
    EXPECT_EQ(state.problem.english(), "");
    EXPECT_EQ(exporter.scan().failedInLedger(), 0);
    EXPECT_TRUE(exporter.canSync() || exporter.scan().preflight().is<PreflightVariant::UpToDate>());

    exporter.dismissArchiveCheck();
    EXPECT_EQ(exporter.archiveCheck().state().phase, Phase::idle);
}

// A flipped byte and a deleted file are damage: both assets are marked failed with the reason
// the command line uses, the next sync copies them again, and the check after it is clean. A
// file the ledger does not know is listed, and never counted as damage.
TEST_F(ArchiveCheckTest, DamageIsMarkedAndTheNextSyncCopiesItAgain) {
    Exporter& exporter = synced(4);
    const std::vector<fs::path> files = archivedPaths();
    ASSERT_EQ(files.size(), 4u);
    {
        std::fstream flipped(files[0], std::ios::in | std::ios::out | std::ios::binary);
        flipped.seekg(100);
        const char byte = static_cast<char>(flipped.get());
        flipped.seekp(100);
        flipped.put(static_cast<char>(byte ^ 0x01));
    }
    fs::remove(files[1]);
    test::writeFile(files[2].parent_path() / "stranger.jpg", "not from this library");

    const ArchiveCheckState& state = check(exporter);
    EXPECT_EQ(state.phase, Phase::finished);
    EXPECT_FALSE(state.summary.intact());
    EXPECT_EQ(kinds(state), (std::vector{VerifyFindingKind::changed, VerifyFindingKind::missing,
                                         VerifyFindingKind::unknown}))
        << state.findings.size();
    EXPECT_EQ(state.summary.damagedAssets.size(), 2u);
    EXPECT_EQ(state.markedAssets, 2);
    EXPECT_EQ(state.problem.english(), "");

    // The ledger says so, and the screens follow it.
    ASSERT_TRUE(waitFor([&] { return exporter.scan().failedInLedger() == 2; }));
    for (const LedgerRow& row : exporter.scan().failedRows()) {
        EXPECT_EQ(row.error, std::string(damagedInArchiveReason));
    }
    ASSERT_TRUE(waitFor([&] { return exporter.scan().remainingCount() == 2; }));
    settle();
    ASSERT_TRUE(exporter.canSync());

    exporter.run().startSync();
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
    EXPECT_EQ(exporter.run().completion()->downloaded, 2);
    EXPECT_EQ(exporter.run().completion()->failed, 0);
    ASSERT_TRUE(waitFor([&] { return exporter.scan().failedInLedger() == 0; }));

    const ArchiveCheckState& after = check(exporter);
    EXPECT_EQ(after.summary.damagedAssets.size(), 0u) << after.findings.size();
    EXPECT_EQ(after.summary.filesChecked, 4);
    // The damaged files were the assets' own, so their fresh copies took their places; the file
    // nobody recorded is left alone.
    std::vector<std::string> unknown;
    for (const VerifyFinding& finding : after.findings) {
        EXPECT_EQ(finding.kind, VerifyFindingKind::unknown) << finding.relativePath;
        unknown.push_back(fs::path(finding.relativePath).filename().string());
    }
    EXPECT_EQ(unknown, (std::vector<std::string>{"stranger.jpg"}));
    EXPECT_TRUE(fs::exists(files[1]));
    EXPECT_EQ(archivedPaths().size(), 5u);
}

// Another writer holding the archive: the check refuses with the lock's own sentence and
// neither reads nor marks anything.
TEST_F(ArchiveCheckTest, AnotherWriterMakesTheCheckRefuse) {
    Exporter& exporter = synced(2);
    fs::remove(archivedPaths()[0]);
    {
        const ArchiveLock other = ArchiveLock::acquire(destinationFolder, "harbory-cli", 0);
        const ArchiveCheckState& state = check(exporter);
        EXPECT_EQ(state.phase, Phase::refused);
        EXPECT_EQ(state.problem.english().rfind(
                      "Another sync is writing to this archive (harbory-cli", 0),
                  0u)
            << state.problem.english();
        EXPECT_EQ(state.markedAssets, 0);
        EXPECT_TRUE(state.findings.empty());
    }
    settle();
    EXPECT_EQ(exporter.scan().failedInLedger(), 0);

    // Free again: the check runs.
    EXPECT_EQ(check(exporter).markedAssets, 1);
}

TEST_F(ArchiveCheckTest, NothingToCheckWithoutALedgerOrDuringASync) {
    useCatalog(catalogJson(2));
    saveDestinationBookmark(destinationFolder);
    Exporter& exporter = make();
    launch();
    const ArchiveCheckState& state = check(exporter);
    EXPECT_EQ(state.phase, Phase::refused);
    EXPECT_NE(state.problem.english().find("Sync first"), std::string::npos)
        << state.problem.english();
    EXPECT_FALSE(fs::exists(destinationFolder / SQLiteLedgerStore::fileName));

    // A check asked for during a run does not start.
    exporter.dismissArchiveCheck();
    exporter.run().startSync();
    ASSERT_TRUE(exporter.run().isSyncing());
    exporter.checkArchive();
    EXPECT_EQ(exporter.archiveCheck().state().phase, Phase::idle);
    ASSERT_TRUE(waitFor([&] { return !exporter.run().isRunActive(); }));
    settle();
}

} // namespace
} // namespace harbory
