// `harbory-cli verify` on a real synced archive: silent on an intact one, every kind of damage
// found and written out, nothing written to the archive unless asked, and damage marked so that
// the next sync copies it again.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/ArchiveLock.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Paths are relative to the archive root and spelled out rather than built with ArchiveLayout, so
// a change in the naming scheme fails here. Folder and stamp both come from local time: 14:30:12
// on 15 July 2023 gives 20230715_143012, which holds only because the fixture pins the zone to
// UTC0.
const std::string day = "2023/2023-07/2023-07-15/";
const std::string photo0 = day + "20230715_143012_IMG_1000.JPG";
const std::string photo1 = day + "20230715_153012_IMG_1001.JPG";
const std::string photo2 = day + "20230715_163012_IMG_1002.JPG";
const std::string movie3 = day + "20230715_173012_IMG_1003.MOV";

class VerifyCommandTest : public ::testing::Test {
protected:
    // Data folder and time zone are set before the body runs the first sync, so that sync already
    // stamps its file names in UTC.
    VerifyCommandTest() : data_("XDG_DATA_HOME", (home_ / "data").string()), zone_("UTC0") {
        fs::create_directories(archive());
        catalog_ = test::writeCatalog(home_ / "library", 3, 1).string();
        // GoogleTest's fatal ASSERT macros cannot be used in a constructor, so a failed first sync
        // is recorded here and the test body still runs.
        EXPECT_EQ(sync(), ExitStatus::ended) << err_.str();
    }

    fs::path archive() const { return home_ / "archive"; }

    // Both streams are emptied first, so each expectation sees the latest command only; check out_
    // and err_ before calling run, sync or verify again.
    int run(const std::vector<std::string>& arguments) {
        out_.str("");
        err_.str("");
        return runHeadlessCommand(arguments, out_, err_, HeadlessOptions{});
    }
    int sync() { return run({"sync", "--library", catalog_, "--destination", archive().string()}); }
    int verify(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"verify", "--destination", archive().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return run(arguments);
    }

    // Whether the ledger keeps a digest of each file (archives written before it did do not).
    bool ledgerKeepsDigests() {
        auto ledger = SQLiteLedgerStore::openIn(archive(), true);
        const auto files = ledger->archivedFiles();
        // Only the first row is looked at, and an empty ledger counts as keeping no digests.
        return !files.empty() && files.front().digest.has_value();
    }

    // XOR with a nonzero value always changes the byte, while the size stays the same, so only a
    // check that reads the content can notice. The file must not be empty, since the middle byte
    // has to exist.
    void flipByte(const std::string& path) {
        std::string bytes = test::readFile(archive() / path);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
        test::writeFile(archive() / path, bytes);
    }

    // Everything under the archive with its content, to prove a run left it alone.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(archive())) {
            // A read-only SQLite connection to a write-ahead-log database leaves the log and
            // its index behind; the ledger itself is compared.
            const std::string name = entry.path().filename().string();
            if (name.ends_with("-wal") || name.ends_with("-shm")) {
                continue;
            }
            // Folders are kept with an empty value, so a folder made or removed shows up too.
            // is_regular_file follows links, so a symbolic link to a file is recorded with its
            // target's content.
            files[entry.path().lexically_relative(archive()).string()] =
                entry.is_regular_file() ? test::readFile(entry.path()) : "";
        }
        return files;
    }

    // Must stay the first member: members are initialised in declaration order and data_ is built
    // from a path under home_.
    test::TempDir home_;
    test::ScopedEnvironment data_;
    test::ScopedTimeZone zone_;
    std::string catalog_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(VerifyCommandTest, AnIntactArchiveExitsZeroAndIsLeftExactlyAsItWas) {
    const auto before = snapshot();
    ASSERT_EQ(verify(), ExitStatus::ended) << out_.str() << err_.str();
    EXPECT_THAT(out_.str(), StartsWith("Reading 5 files in " + archive().string() + "\n"));
    EXPECT_THAT(out_.str(), HasSubstr("All 5 files are intact ("));
    EXPECT_EQ(err_.str(), "");
    ASSERT_EQ(verify({"--quick"}), ExitStatus::ended) << out_.str();
    EXPECT_THAT(out_.str(), EndsWith("All 5 files are there with their recorded sizes.\n"));
    // Compared once after both runs, so it covers the full and the quick check together.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VerifyCommandTest, FindsDamageAndUnknownFilesAndSaysHowToRepairThem) {
    const bool digests = ledgerKeepsDigests();
    // Cut in half: a size difference with recorded sizes, a photo that no longer opens without.
    const std::string jpeg = test::readFile(archive() / photo0);
    test::writeFile(archive() / photo0, jpeg.substr(0, jpeg.size() / 2));
    fs::remove(archive() / photo1);
    // The link leads to an identical copy, so the photo's content can still be read in full; what
    // gets reported is the kind of entry, not its bytes.
    fs::copy_file(archive() / photo2, home_ / "outside.jpg");
    fs::remove(archive() / photo2);
    fs::create_symlink(home_ / "outside.jpg", archive() / photo2);
    // These are the original bytes of photo0, read before it was cut. The copy is still unknown
    // because no archived item has this path.
    test::writeFile(archive() / (day + "20230715_180000_IMG_5000.JPG"), jpeg);
    const auto before = snapshot();

    const auto csv = home_ / "findings.csv";
    ASSERT_EQ(verify({"--output", csv.string()}), ExitStatus::notIntact) << err_.str();
    const std::string cut = digests ? "truncated" : "unreadable";
    EXPECT_THAT(out_.str(), HasSubstr(cut + ": " + photo0 + " ("));
    EXPECT_THAT(out_.str(), HasSubstr("missing: " + photo1 + "\n"));
    EXPECT_THAT(out_.str(), HasSubstr("not-a-file: " + photo2 + " (a symbolic link)\n"));
    EXPECT_THAT(out_.str(), HasSubstr("unknown: " + day + "20230715_180000_IMG_5000.JPG\n"));
    // The three are the cut photo0, the missing photo1 and the linked photo2. The unknown file is
    // listed but not counted, as there is nothing to copy again for it.
    EXPECT_THAT(out_.str(),
                HasSubstr("3 items in the archive are damaged. Run verify with --mark-damaged, "
                          "then sync, to copy them again from your library.\n"));
    EXPECT_EQ(snapshot(), before) << "verify wrote to the archive";

    const std::string table = test::readFile(csv);
    EXPECT_THAT(table, StartsWith("finding,path,asset,detail\n"));
    // The leading line break ties each match to the start of a row. An empty last column means no
    // detail; the unknown file's row also leaves the asset empty.
    EXPECT_THAT(table, HasSubstr("\nmissing," + photo1 + ",asset-1,\n"));
    EXPECT_THAT(table, HasSubstr("\nnot-a-file," + photo2 + ",asset-2,a symbolic link\n"));
    EXPECT_THAT(table, HasSubstr("\nunknown," + day + "20230715_180000_IMG_5000.JPG,,\n"));

    // Quick mode sees what needs no reading; JSON lines when the name says so.
    const auto lines = home_ / "findings.jsonl";
    ASSERT_EQ(verify({"--quick", "--output", lines.string()}), ExitStatus::notIntact);
    std::istringstream stream(test::readFile(lines));
    std::map<std::string, std::string> kinds;
    for (std::string line; std::getline(stream, line);) {
        const auto json = nlohmann::json::parse(line);
        kinds[json["path"].get<std::string>()] = json["finding"].get<std::string>();
    }
    std::map<std::string, std::string> expected{{photo1, "missing"},
                                                {photo2, "not-a-file"},
                                                {day + "20230715_180000_IMG_5000.JPG", "unknown"}};
    // Without recorded sizes, the cut photo is found only by reading it, so quick mode reports
    // three findings instead of four.
    if (digests) {
        expected[photo0] = "truncated";
    }
    // Comparing whole maps also catches a finding too many, which the substring checks above would
    // let through.
    EXPECT_EQ(kinds, expected);
}

TEST_F(VerifyCommandTest, AFlippedByteOfTheSameSizeIsFoundOnceDigestsAreRecorded) {
    // Digests have to be recorded before the byte is flipped; recorded afterwards, the altered
    // content would become the reference and pass.
    ASSERT_EQ(verify({"--record-missing"}), ExitStatus::ended) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr(" that had none, trusting them as they are now.\n"));
    if (!ledgerKeepsDigests()) {
        GTEST_SKIP() << "this ledger does not keep digests yet";
    }
    // Nothing left to record on a second pass.
    ASSERT_EQ(verify({"--record-missing"}), ExitStatus::ended);
    EXPECT_THAT(out_.str(), HasSubstr("Recorded the digest of 0 files that had none"));

    flipByte(movie3);
    ASSERT_EQ(verify(), ExitStatus::notIntact);
    EXPECT_THAT(out_.str(), HasSubstr("changed: " + movie3 + " (content differs"));
    EXPECT_THAT(out_.str(), HasSubstr("1 item in the archive is damaged. Run verify with "
                                      "--mark-damaged, then sync, to copy it again from your "
                                      "library.\n"));
    ASSERT_EQ(verify({"--quick"}), ExitStatus::ended) << "quick mode does not read";
}

TEST_F(VerifyCommandTest, MarkedDamageIsCopiedAgainByTheNextSync) {
    const std::string jpeg = test::readFile(archive() / photo0);
    fs::resize_file(archive() / photo0, jpeg.size() / 2);
    fs::remove(archive() / movie3);

    // Marking repairs nothing yet, so the exit status still reports damage.
    ASSERT_EQ(verify({"--mark-damaged"}), ExitStatus::notIntact) << err_.str();
    EXPECT_THAT(out_.str(),
                HasSubstr("Marked 2 items to copy again. Sync to copy them again from your "
                          "library.\n"));
    {
        // The block ends the ledger handle's life before the next sync opens the same archive.
        auto ledger = SQLiteLedgerStore::openIn(archive(), true);
        const auto failed = ledger->rows(std::string("failed"));
        ASSERT_EQ(failed.size(), 2u);
        for (const auto& row : failed) {
            EXPECT_EQ(row.error, "damaged in the archive — will copy again") << row.id;
            EXPECT_FALSE(row.relativePath.empty()) << "the row lost its paths";
        }
    }

    ASSERT_EQ(sync(), ExitStatus::ended) << err_.str();
    // Just the two marked items are fetched; the intact ones are not copied again.
    EXPECT_THAT(out_.str(), HasSubstr("Sync complete: 2 downloaded"));
    EXPECT_EQ(test::readFile(archive() / photo0), jpeg);
    ASSERT_EQ(verify(), ExitStatus::ended) << out_.str();
    // A name ending in _2 would mean the fresh copy was put beside the damaged file instead of
    // replacing it.
    EXPECT_FALSE(fs::exists(archive() / (day + "20230715_143012_IMG_1000_2.JPG")));
}

TEST_F(VerifyCommandTest, RefusesOutputsInsideTheArchiveAndWritersWhileAnotherHoldsIt) {
    const auto before = snapshot();
    // The last path steps into 2023 and back out, so it names report.jsonl in the archive root;
    // comparing only the text of its parent folder would not show that.
    for (const fs::path& output :
         {archive() / SQLiteLedgerStore::fileName, archive() / "findings.csv",
          archive() / "2023/../report.jsonl"}) {
        EXPECT_EQ(verify({"--output", output.string()}), ExitStatus::failed) << output;
        EXPECT_THAT(err_.str(), HasSubstr("is inside the archive")) << output;
    }
    EXPECT_EQ(snapshot(), before);

    // 2023-07-15 10:32 UTC.
    ArchiveLock other = ArchiveLock::acquire(archive(), "harbory", 1689417120);
    // The commands run inside the test process, which also holds the lock through `other` until
    // the test ends, hence its own process id. The time reads 10:32 because the zone is UTC0.
    const std::string sentence = "Another sync is writing to this archive (harbory, process " +
                                 std::to_string(::getpid()) + " on this computer, since 10:32).\n";
    const std::vector<std::vector<std::string>> writers = {
        {"verify", "--destination", archive().string(), "--mark-damaged"},
        {"verify", "--destination", archive().string(), "--record-missing"},
        {"sync", "--library", catalog_, "--destination", archive().string()},
        {"reset", "--destination", archive().string()},
    };
    for (const auto& arguments : writers) {
        EXPECT_EQ(run(arguments), ExitStatus::failed) << arguments[0];
        // Compared in full, so the refusal must be the only thing written to the error stream,
        // worded alike for all four commands.
        EXPECT_EQ(err_.str(), sentence) << arguments[0];
    }
    // The refused reset must have left the ledger in place.
    EXPECT_TRUE(fs::exists(archive() / SQLiteLedgerStore::fileName));
    // Readers never need the lock.
    EXPECT_EQ(verify({"--quick"}), ExitStatus::ended) << err_.str();
}

TEST_F(VerifyCommandTest, UsageMistakesAreRefused) {
    // In turn: no destination, a repeated flag, two flags that exclude each other (quick mode
    // reads no content to take a digest from), and an unknown flag.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"verify"},
             {"verify", "--destination", archive().string(), "--quick", "--quick"},
             {"verify", "--destination", archive().string(), "--quick", "--record-missing"},
             {"verify", "--destination", archive().string(), "--deep"},
         }) {
        EXPECT_EQ(run(arguments), ExitStatus::failed);
        EXPECT_THAT(err_.str(), HasSubstr("usage:"));
    }
    // The arguments are well formed here and the folder exists, so the error names the absent
    // ledger.
    EXPECT_EQ(run({"verify", "--destination", (home_ / "library").string()}), ExitStatus::failed);
    EXPECT_THAT(err_.str(), HasSubstr("holds no archive ledger"));
}

} // namespace
} // namespace harbory::cli
