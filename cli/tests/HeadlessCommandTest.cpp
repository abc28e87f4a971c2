/*
 * Runs the command-line entry point inside the test process, with string streams standing in for
 * standard output and error, and judges each run by its exit status, its text and the files it
 * leaves behind. The tests build a small catalog in a temporary home, then issue commands one
 * after another against the same destination. Later steps rely on the archive, ledger or saved
 * settings that earlier ones left, so the order of the runs within a test matters. GoogleTest
 * builds a new fixture for each test, so none of that state carries over between tests.
 */
#include "cli/HeadlessCommand.h"

#include "cli/tests/CliTestSupport.h"
#include "core/FolderBookmark.h"
#include "core/SQLiteLedgerStore.h"
#include "core/SettingsStore.h"
#include "core/tests/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

class HeadlessCommandTest : public ::testing::Test {
protected:
    // The destination is created up front because commands refuse a folder that does not exist.
    // The zone is pinned to UTC because the expected file names carry a clock time, such as
    // 143012, which would otherwise depend on the machine's zone.
    HeadlessCommandTest() : data_("XDG_DATA_HOME", (home_ / "data").string()), zone_("UTC0") {
        fs::create_directories(destination());
    }

    fs::path destination() const { return home_ / "archive"; }

    // Both streams are emptied first, so assertions see the latest run only. Text needed from an
    // earlier run has to be checked before the next call.
    int run(const std::vector<std::string>& arguments) {
        out_.str("");
        err_.str("");
        return runHeadlessCommand(arguments, out_, err_, HeadlessOptions{});
    }

    // Must stay declared above data_: members are initialised in declaration order, and data_ is
    // built from a path inside this folder.
    test::TempDir home_;
    test::ScopedEnvironment data_;
    test::ScopedTimeZone zone_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(HeadlessCommandTest, SyncsThenFindsNothingNewThenReportsAndResets) {
    // The arguments 3 and 1 give four assets. The last one owns IMG_1003.MOV yet is counted as a
    // photo, which is why preflight below reports 4 photos and 0 videos.
    const auto catalog = test::writeCatalog(home_ / "library", 3, 1).string();
    const auto events = home_ / "events.jsonl";

    ASSERT_EQ(run({"sync", "--library", catalog, "--destination", destination().string(),
                   "--events", events.string()}),
              ExitStatus::ended)
        << err_.str();
    EXPECT_THAT(out_.str(), StartsWith("Syncing Test photos into "));
    EXPECT_THAT(out_.str(), HasSubstr("4 to copy ("));
    EXPECT_THAT(out_.str(), EndsWith("Sync complete: 4 downloaded, 0 MB on disk, 0 failed.\n"));
    EXPECT_TRUE(fs::exists(destination() / "2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG"));
    EXPECT_TRUE(fs::exists(destination() / "2023/2023-07/2023-07-15/20230715_173012_IMG_1003.MOV"));

    // One JSON object per line: started first, finished last, one advanced per asset.
    std::istringstream lines(test::readFile(events));
    std::vector<nlohmann::json> parsed;
    // A blank or malformed line makes parse throw and so fails the test, which holds the file to
    // strictly one object per line.
    for (std::string line; std::getline(lines, line);) {
        parsed.push_back(nlohmann::json::parse(line));
    }
    // Fatal on purpose: front() and back() on an empty vector are undefined.
    ASSERT_FALSE(parsed.empty());
    EXPECT_EQ(parsed.front()["event"], "started");
    EXPECT_EQ(parsed.front()["total"], 4);
    EXPECT_EQ(parsed.back()["event"], "finished");
    EXPECT_EQ(parsed.back()["downloaded"], 4);
    EXPECT_EQ(std::count_if(parsed.begin(), parsed.end(),
                            [](const auto& e) { return e["event"] == "advanced"; }),
              4);

    ASSERT_EQ(run({"sync", "--library", catalog, "--destination", destination().string()}),
              ExitStatus::ended);
    EXPECT_THAT(out_.str(), HasSubstr("0 to copy (0 MB)"));
    EXPECT_THAT(out_.str(), EndsWith("Sync complete: 0 downloaded, 0 MB on disk, 0 failed.\n"));

    ASSERT_EQ(run({"preflight", "--library", catalog, "--destination", destination().string()}),
              ExitStatus::ended);
    EXPECT_THAT(out_.str(), StartsWith("upToDate\nlibrary: 4 assets (4 photos, 0 videos), "));
    EXPECT_THAT(out_.str(), EndsWith("Everything is synced.\n"));

    const auto report = home_ / "report.csv";
    ASSERT_EQ(run({"report", "--destination", destination().string(), "--output", report.string()}),
              ExitStatus::ended);
    EXPECT_THAT(test::readFile(report), StartsWith("status,filename,creation_date,"));

    ASSERT_EQ(run({"reset", "--destination", destination().string()}), ExitStatus::ended);
    EXPECT_EQ(out_.str(), "Progress reset — next sync starts from scratch.\n");
    // Reset removes the ledger and leaves the photos. The preflight that follows therefore says
    // firstRun although the files are still on disk: the state comes from the ledger, not from
    // what the folder holds.
    EXPECT_FALSE(fs::exists(destination() / std::string(SQLiteLedgerStore::fileName)));
    // The archive's files stay.
    EXPECT_TRUE(fs::exists(destination() / "2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG"));

    ASSERT_EQ(run({"preflight", "--library", catalog, "--destination", destination().string()}),
              ExitStatus::ended);
    EXPECT_THAT(out_.str(), StartsWith("firstRun\n"));
}

TEST_F(HeadlessCommandTest, PreflightOfAHalfDoneArchiveIsAResume) {
    const auto catalog = test::writeCatalog(home_ / "library", 4, 0).string();
    ASSERT_EQ(run({"sync", "--library", catalog, "--destination", destination().string()}),
              ExitStatus::ended);
    // Fewer files on disk than the last complete run covered: something is missing, so the
    // next sync picks up where the archive left off.
    fs::remove(destination() / "2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG");
    {
        // Opened with false because a value is written here; the block closes the ledger again
        // before the next command opens it.
        auto ledger = SQLiteLedgerStore::openIn(destination(), false);
        // Ten is more than the catalog's four assets, so the three files still on disk are clearly
        // fewer than the last complete run claims to have covered.
        ledger->setMeta("completed_total", 10);
        ledger->close();
    }
    ASSERT_EQ(run({"preflight", "--library", catalog, "--destination", destination().string(),
                   "--policy", "originals"}),
              ExitStatus::ended);
    // Four were synced and one was deleted: 3 on disk, 1 left, and 332 bytes is the size of that
    // one missing file.
    EXPECT_THAT(out_.str(), StartsWith("resume onDisk=3 leftToSync=1 neededBytes=332\n"));
    EXPECT_THAT(out_.str(), EndsWith("Picking up where you left off — 3 already on disk, 1 to "
                                     "go. Nothing re-downloads.\n"));
}

TEST_F(HeadlessCommandTest, BadInputGivesOneClearLineAndWritesNothing) {
    const auto catalog = test::writeCatalog(home_ / "library", 1, 0).string();
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    // A regular file that writeCatalog has already produced, so the path exists but cannot serve
    // as a destination.
    const std::string folderAsFile = (home_ / "library/library.json").string();
    // Each case has a single fault and is otherwise valid, so the message can only come from that
    // fault. The report case also shows that looking for a ledger does not create one.
    const Case cases[] = {
        {{"sync", "--library", (home_ / "missing.json").string(), "--destination",
          destination().string()},
         "harbory-cli: the library \"" + (home_ / "missing.json").string() + "\" does not exist"},
        {{"sync", "--library", catalog, "--destination", folderAsFile},
         "harbory-cli: the destination \"" + folderAsFile + "\" is not a folder"},
        {{"verify", "--destination", (home_ / "unmounted").string()},
         "harbory-cli: the destination \"" + (home_ / "unmounted").string() +
             "\" does not exist: create the folder first, or connect the disk it is on"},
        {{"report", "--destination", destination().string(), "--output", "/tmp/x.csv"},
         "harbory-cli: \"" + destination().string() + "\" holds no archive ledger"},
        {{"sync", "--library", catalog}, "harbory-cli sync: --destination is required"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments), ExitStatus::failed);
        EXPECT_THAT(err_.str(), StartsWith(c.firstLine + "\n"));
        // Checked after every case, because the destination is shared and a stray file should be
        // pinned on the command that wrote it.
        EXPECT_TRUE(fs::is_empty(destination()));
    }
}

TEST_F(HeadlessCommandTest, AnUnusableLedgerFailsToStartAndIsLeftAlone) {
    const auto catalog = test::writeCatalog(home_ / "library", 1, 0).string();
    const auto ledger = destination() / std::string(SQLiteLedgerStore::fileName);
    // 4096 bytes of the letter Z lack the SQLite header, so the file cannot be read as a database.
    // Comparing the bytes afterwards proves that it was neither replaced nor repaired.
    const std::string garbage(4096, '\x5a');
    test::writeFile(ledger, garbage);
    EXPECT_EQ(run({"sync", "--library", catalog, "--destination", destination().string()}),
              ExitStatus::failed);
    EXPECT_THAT(err_.str(), StartsWith("Couldn't start sync: "));
    EXPECT_EQ(test::readFile(ledger), garbage);
}

TEST_F(HeadlessCommandTest, SyncWithoutLocationsUsesWhatTheDesktopAppSavedAndRefusesWithoutIt) {
    const auto catalog = test::writeCatalog(home_ / "library", 2, 0);
    // Lies under the folder XDG_DATA_HOME points to in this fixture, so the command finds these
    // settings and not those of the user running the tests.
    const auto settingsFile = home_ / "data/Harbory" / std::string(SettingsStore::fileName);
    struct Case {
        std::optional<fs::path> savedLibrary;
        std::optional<fs::path> savedDestination;
        std::string refusal; // empty: the sync runs
    };
    // The order counts. The first case needs no settings file at all, and the last one fills the
    // destination that the others expect to be empty. The third passes only if saving drops the
    // library that the second case stored.
    const Case cases[] = {
        {std::nullopt, std::nullopt,
         "harbory-cli sync: no library and destination are saved yet. Choose them once in "
         "Harbory, or give --library and --destination."},
        {catalog, std::nullopt,
         "harbory-cli sync: no destination is saved yet. Choose them once "
         "in Harbory, or give --library and --destination."},
        {std::nullopt, destination(),
         "harbory-cli sync: no library is saved yet. Choose them "
         "once in Harbory, or give --library and --destination."},
        {catalog, destination(), ""},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        // Saved so that the header of the successful run can show "(originals)" without a --policy
        // argument.
        settings.resourcePolicy = ResourcePolicy::originals;
        if (c.savedLibrary) {
            settings.libraryBookmark = FolderBookmark::create(*c.savedLibrary);
        }
        if (c.savedDestination) {
            settings.destinationBookmark = FolderBookmark::create(*c.savedDestination);
        }
        if (c.savedLibrary || c.savedDestination) {
            SettingsStore(settingsFile).save(settings);
        }
        const int status = run({"sync"});
        if (!c.refusal.empty()) {
            EXPECT_EQ(status, ExitStatus::failed);
            EXPECT_EQ(err_.str(), c.refusal + "\n");
            EXPECT_TRUE(fs::is_empty(destination()));
            continue;
        }
        ASSERT_EQ(status, ExitStatus::ended) << err_.str();
        EXPECT_THAT(out_.str(), StartsWith("Syncing Test photos into " + destination().string() +
                                           " (originals)\n"));
        EXPECT_THAT(out_.str(), EndsWith("Sync complete: 2 downloaded, 0 MB on disk, 0 failed.\n"));
        EXPECT_TRUE(
            fs::exists(destination() / "2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG"));
    }
}

TEST_F(HeadlessCommandTest, QuietPrintsNothingButProblemsAndVerboseNamesEveryCopiedFile) {
    const auto catalog = test::writeCatalog(home_ / "library", 2, 1).string();
    // Wipes the archive together with its ledger. Without that, the verbose run would find
    // everything synced already and have no copied file to name.
    const auto sync = [&](const std::string& level) {
        fs::remove_all(destination());
        fs::create_directories(destination());
        return run({"sync", level, "--library", catalog, "--destination", destination().string()});
    };
    ASSERT_EQ(sync("--quiet"), ExitStatus::ended) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");
    EXPECT_TRUE(fs::exists(destination() / "2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG"));

    ASSERT_EQ(sync("--verbose"), ExitStatus::ended) << err_.str();
    for (const char* file : {"2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG",
                             "2023/2023-07/2023-07-15/20230715_153012_IMG_1001.JPG",
                             "2023/2023-07/2023-07-15/20230715_163012_IMG_1002.JPG"}) {
        EXPECT_THAT(out_.str(), HasSubstr(std::string("copied: ") + file + "\n"));
    }

    ASSERT_EQ(run({"verify", "-q", "--destination", destination().string()}), ExitStatus::ended);
    // Quiet does not silence verify's verdict, while a quiet reset prints nothing. The count is 4
    // for three assets because one photo also has a movie file.
    EXPECT_THAT(out_.str(), StartsWith("All 4 files are intact"));
    ASSERT_EQ(run({"reset", "-q", "--destination", destination().string()}), ExitStatus::ended);
    EXPECT_EQ(out_.str(), "");
}

TEST_F(HeadlessCommandTest, VersionAndHelpPrintAndExitWithoutTouchingAnything) {
    // The version flag wins over the reset it is given with: the output is the version line alone,
    // with no message about progress being reset.
    ASSERT_EQ(run({"reset", "--destination", destination().string(), "--version"}),
              ExitStatus::ended);
    EXPECT_EQ(out_.str(), std::string("harbory-cli ") + HARBORY_VERSION + "\n");
    ASSERT_EQ(run({"sync", "--help"}), ExitStatus::ended);
    EXPECT_THAT(out_.str(), HasSubstr("Usage: harbory-cli sync"));
    EXPECT_EQ(err_.str(), "");
    EXPECT_TRUE(fs::is_empty(destination()));
}

} // namespace
} // namespace harbory::cli
