// A photo folder as people have it, archived from the terminal: where each date came from is
// recorded beside the assets, the end line points out the guessed ones, and the report shows
// them on request.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/SQLiteLedgerStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

const fs::path fixtures = HARBORY_CORE_TEST_DATA_DIR;

// Copies a fixture to `to` and gives it a fixed modification time.
void place(const char* fixture, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fixtures / fixture, to, fs::copy_options::overwrite_existing);
    fs::last_write_time(to, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
}

// The recorded facts by the file name of each done asset.
std::map<std::string, AssetFacts> factsByName(const fs::path& archive) {
    auto ledger = SQLiteLedgerStore::openIn(archive, true);
    const auto facts = ledger->assetFacts();
    std::map<std::string, AssetFacts> byName;
    for (const LedgerRow& row : ledger->rows("done")) {
        const auto found = facts.find(row.id);
        byName[row.filename] = found == facts.end() ? AssetFacts{} : found->second;
    }
    return byName;
}

class FolderFactsSync : public testing::Test {
protected:
    void SetUp() override {
        place("exif-date.jpg", library_ / "camera" / "DSC_0001.jpg");
        place("exif-no-date.jpg", library_ / "phone" / "IMG_20230101_123456.jpg");
        place("gradient.png", library_ / "downloads" / "picture.png");
        fs::create_directories(archive_);
    }

    int sync() {
        test::CliProcess run(
            {"sync", "--library", library_.string(), "--destination", archive_.string()},
            home_.path());
        const int status = run.wait();
        out_ = run.out();
        err_ = run.err();
        return status;
    }

    test::TempDir home_;
    fs::path library_ = home_ / "Pictures";
    fs::path archive_ = home_ / "archive";
    std::string out_;
    std::string err_;
};

TEST_F(FolderFactsSync, DateSourcesAreRecordedCountedAndReportedOnRequest) {
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 3 downloaded, "));
    EXPECT_THAT(out_, HasSubstr("\n1 dated by file time only"));

    const auto facts = factsByName(archive_);
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts.at("DSC_0001.jpg").dateSource, DateSource::embedded);
    EXPECT_EQ(facts.at("IMG_20230101_123456.jpg").dateSource, DateSource::fileName);
    EXPECT_EQ(facts.at("picture.png").dateSource, DateSource::fileTime);

    const fs::path plain = home_ / "plain.csv";
    const fs::path detailed = home_ / "detailed.csv";
    for (const auto& [file, extra] :
         {std::pair{plain, std::vector<std::string>{}},
          std::pair{detailed, std::vector<std::string>{"--with-date-source"}}}) {
        std::vector<std::string> arguments{"report", "--destination", archive_.string(), "--output",
                                           file.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        test::CliProcess report(arguments, home_.path());
        ASSERT_EQ(report.wait(), ExitStatus::ended) << report.err();
    }
    const std::string standard = test::readFile(plain);
    {
        auto ledger = SQLiteLedgerStore::openIn(archive_, true);
        EXPECT_EQ(standard, LedgerReport::csv(ledger->rows()));
    }
    EXPECT_THAT(standard, Not(HasSubstr("date_source")));
    const std::string withSources = test::readFile(detailed);
    EXPECT_THAT(withSources, HasSubstr(",error,warning,date_source\n"));
    EXPECT_THAT(withSources, HasSubstr(",,file-time"));
    EXPECT_THAT(withSources, HasSubstr(",,file-name"));
    EXPECT_THAT(withSources, HasSubstr(",,embedded"));
}

TEST_F(FolderFactsSync, DamagedOriginalsAreCopiedAsTheyAreAndCountedWithAWarning) {
    // An empty phone photo, a picture cut short and a movie that is no movie at all.
    test::writeFile(library_ / "phone" / "IMG_0009.HEIC", "");
    const std::string jpeg = test::readFile(fixtures / "exif-date.jpg");
    test::writeFile(library_ / "camera" / "DSC_0002.jpg", jpeg.substr(0, 64));
    test::writeFile(library_ / "phone" / "VID_0001.mp4", std::string(5000, 'x'));

    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 6 downloaded, "));
    EXPECT_THAT(out_, HasSubstr(", 0 failed."));
    EXPECT_THAT(out_, HasSubstr("\n3 originals in your library are damaged; they were copied as "
                                "they are.\n"));

    auto ledger = SQLiteLedgerStore::openIn(archive_, true);
    const auto facts = ledger->assetFacts();
    std::map<std::string, std::string> copied;
    for (const LedgerRow& row : ledger->rows("done")) {
        const auto found = facts.find(row.id);
        const bool damaged = found != facts.end() && found->second.warning;
        EXPECT_EQ(damaged, row.filename == "IMG_0009.HEIC" || row.filename == "DSC_0002.jpg" ||
                               row.filename == "VID_0001.mp4")
            << row.filename;
        copied[row.filename] = test::readFile(archive_ / row.relativePath);
    }
    // Byte for byte, the empty one included.
    EXPECT_EQ(copied.at("IMG_0009.HEIC"), "");
    EXPECT_EQ(copied.at("DSC_0002.jpg"), jpeg.substr(0, 64));
    EXPECT_EQ(copied.at("VID_0001.mp4"), std::string(5000, 'x'));
    EXPECT_EQ(ledger->counts().damaged, 3);
}

} // namespace
} // namespace harbory::cli
