// A photo folder as people have it, archived from the terminal: where each date came from is
// recorded beside the assets, the end line points out the guessed ones, and the report shows
// them on request.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/SQLiteLedgerStore.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_THAT(out_, HasSubstr("\nWhich ones: harbory-cli report --destination " +
                                archive_.string() + " --output report.csv --with-date-source\n"));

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

// The archive's files (not the ledger and its companions) with their bytes, by path.
std::map<std::string, std::string> archivedFiles(const fs::path& archive) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(archive)) {
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".")) {
            files[fs::relative(entry.path(), archive).string()] = test::readFile(entry.path());
        }
    }
    return files;
}

// A photo manager that rewrites a Live Photo's picture in place and puts its size and
// modification time back: the next sync archives the new version, and every file of the earlier
// one stays as it was. The unchanged movie is not copied again: the new asset's movie is the
// archived one under a second name. A change of permissions alone copies nothing.
TEST_F(FolderFactsSync, AnEditInPlaceWithKeptSizeAndTimeIsArchivedBesideTheEarlierVersion) {
    const fs::path photo = library_ / "live" / "IMG_0001.JPG";
    place("exif-date.jpg", photo);
    place("h264-faststart.mov", library_ / "live" / "IMG_0001.MOV");
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 4 downloaded, "));
    const auto before = archivedFiles(archive_);

    fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 0 downloaded, "));
    EXPECT_EQ(archivedFiles(archive_), before);

    struct stat kept {};
    ASSERT_EQ(::stat(photo.c_str(), &kept), 0);
    std::string edited = test::readFile(photo);
    const auto at = edited.find("Harbory");
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, 7, "Harbora");
    test::writeFile(photo, edited);
    const timespec times[2] = {kept.st_atim, kept.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    struct stat now {};
    ASSERT_EQ(::stat(photo.c_str(), &now), 0);
    ASSERT_EQ(now.st_size, kept.st_size);
    ASSERT_EQ(now.st_mtim.tv_nsec, kept.st_mtim.tv_nsec);
    ASSERT_EQ(now.st_mtim.tv_sec, kept.st_mtim.tv_sec);

    ASSERT_EQ(sync(), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 1 downloaded, "));
    const auto after = archivedFiles(archive_);
    for (const auto& [path, bytes] : before) {
        ASSERT_TRUE(after.contains(path)) << path;
        EXPECT_EQ(after.at(path), bytes) << path << " must keep the earlier version";
    }
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto& file) {
        return file.second == edited;
    })) << "the new version is archived";
    auto ledger = SQLiteLedgerStore::openIn(archive_, true);
    EXPECT_EQ(ledger->rows("done").size(), 5u);

    // Both Live Photo rows: the earlier one and the edited one.
    std::vector<LedgerRow> live;
    for (const LedgerRow& row : ledger->rows("done")) {
        if (row.filename == "IMG_0001.JPG") {
            live.push_back(row);
        }
    }
    ASSERT_EQ(live.size(), 2u);
    ASSERT_TRUE(live[0].pairedRelativePath && live[1].pairedRelativePath);
    EXPECT_NE(*live[0].pairedRelativePath, *live[1].pairedRelativePath);
    EXPECT_NE(live[0].relativePath, live[1].relativePath);
    struct stat movies[2]{};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::lstat((archive_ / *live[i].pairedRelativePath).c_str(), &movies[i]), 0);
    }
    EXPECT_EQ(movies[0].st_ino, movies[1].st_ino) << "the unchanged movie is linked, not copied";
    EXPECT_EQ(movies[0].st_nlink, 2u);
    struct stat photos[2]{};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(::lstat((archive_ / live[i].relativePath).c_str(), &photos[i]), 0);
    }
    EXPECT_NE(photos[0].st_ino, photos[1].st_ino);
    // Each name is recorded with the movie's digest, so verify checks both.
    std::map<std::string, std::optional<std::string>> digests;
    for (const ArchivedFile& file : ledger->archivedFiles()) {
        digests[file.relativePath] = file.digest;
    }
    ASSERT_TRUE(digests[*live[0].pairedRelativePath]);
    EXPECT_EQ(digests[*live[0].pairedRelativePath], digests[*live[1].pairedRelativePath]);
    test::CliProcess verify({"verify", "--destination", archive_.string()}, home_.path());
    EXPECT_EQ(verify.wait(), ExitStatus::ended) << verify.out() << verify.err();
}

// Root reads everything, so the command runs as the unprivileged "nobody", who owns the test's
// folders except the parts it must not read; run as another user, permissions already bind.
class UnreadableLibrarySync : public FolderFactsSync {
protected:
    static constexpr uid_t nobody = 65534;

    // Hands the test's folders to nobody, except `keep` (and what is inside it).
    void handOver(const std::vector<fs::path>& keep) {
        if (::geteuid() != 0) {
            return;
        }
        auto kept = [&](const fs::path& path) {
            for (const fs::path& root : keep) {
                const auto [end, _] =
                    std::mismatch(root.begin(), root.end(), path.begin(), path.end());
                if (end == root.end()) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_EQ(::chown(home_.path().c_str(), nobody, nobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
            if (!kept(entry.path())) {
                ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
            }
        }
    }

    int run(std::vector<std::string> arguments) {
        std::string program = HARBORY_CLI_PATH;
        if (::geteuid() == 0) {
            arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                 HARBORY_CLI_PATH});
            program = "/usr/bin/setpriv";
        }
        test::CliProcess process(arguments, home_.path(), program.c_str());
        const int status = process.wait();
        out_ = process.out();
        err_ = process.err();
        return status;
    }
};

// A folder and a photo that cannot be read, beside a photo cut short inside its picture data:
// the preflight names the unreadable ones, the sync archives the rest (the cut one byte for
// byte, with its warning) and its end line counts and names them, the report shows the
// warning, and afterwards "Everything is synced" is not said.
TEST_F(UnreadableLibrarySync, UnreadablePartsAreNamedAndDamagedOnesArchivedAsTheyAre) {
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs setpriv to run as another user";
    }
    place("exif-date.jpg", library_ / "private" / "IMG_0100.jpg");
    place("exif-no-date.jpg", library_ / "phone" / "IMG_0200.jpg");
    const std::string jpeg = test::readFile(fixtures / "exif-date.jpg");
    const std::string cut = jpeg.substr(0, jpeg.size() - 20);
    test::writeFile(library_ / "camera" / "DSC_0003.jpg", cut);
    handOver({library_ / "private", library_ / "phone" / "IMG_0200.jpg"});
    fs::permissions(library_ / "private", fs::perms::owner_all);
    fs::permissions(library_ / "phone" / "IMG_0200.jpg", fs::perms::owner_read);

    const std::string listed = "  " + (library_ / "phone" / "IMG_0200.jpg").string() +
                               ": Permission denied\n  " + (library_ / "private").string() +
                               "/: Permission denied\n";
    const std::vector<std::string> preflight = {"preflight", "--library", library_.string(),
                                                "--destination", archive_.string()};
    ASSERT_EQ(run(preflight), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, HasSubstr("library: 4 assets"));
    EXPECT_THAT(out_, HasSubstr("\n1 folder and 1 file in your library can't be read, so they "
                                "can't be synced.\n" +
                                listed));

    ASSERT_EQ(run({"sync", "--library", library_.string(), "--destination", archive_.string()}),
              ExitStatus::ended)
        << err_;
    EXPECT_THAT(out_, HasSubstr("Sync complete: 4 downloaded, "));
    EXPECT_THAT(out_, HasSubstr(", 0 failed.\n1 folder and 1 file in your library couldn't be "
                                "read and were not synced.\n"));
    EXPECT_THAT(out_, HasSubstr("\n1 original in your library is damaged; it was copied as it "
                                "is.\n"));
    // The command that names the damaged original closes the end, after the unreadable parts.
    EXPECT_THAT(out_,
                testing::EndsWith(listed + "Which ones: harbory-cli report --destination " +
                                  archive_.string() + " --output report.csv --with-date-source\n"));

    auto ledger = SQLiteLedgerStore::openIn(archive_, true);
    const auto facts = ledger->assetFacts();
    std::map<std::string, std::optional<std::string>> warnings;
    for (const LedgerRow& row : ledger->rows("done")) {
        const auto found = facts.find(row.id);
        warnings[row.filename] = found == facts.end() ? std::nullopt : found->second.warning;
        if (row.filename == "DSC_0003.jpg") {
            EXPECT_EQ(test::readFile(archive_ / row.relativePath), cut);
        }
    }
    EXPECT_THAT(warnings,
                testing::ElementsAre(testing::Key("DSC_0001.jpg"), testing::Key("DSC_0003.jpg"),
                                     testing::Key("IMG_20230101_123456.jpg"),
                                     testing::Key("picture.png")));
    ASSERT_TRUE(warnings.at("DSC_0003.jpg"));
    EXPECT_THAT(*warnings.at("DSC_0003.jpg"), HasSubstr("not a complete image"));
    EXPECT_FALSE(warnings.at("DSC_0001.jpg"));
    ledger->close();

    const fs::path report = home_ / "report.csv";
    ASSERT_EQ(run({"report", "--destination", archive_.string(), "--output", report.string(),
                   "--with-date-source"}),
              ExitStatus::ended)
        << err_;
    EXPECT_THAT(test::readFile(report), HasSubstr("not a complete image"));

    ASSERT_EQ(run(preflight), ExitStatus::ended) << err_;
    EXPECT_THAT(out_, testing::StartsWith("upToDate\n"));
    EXPECT_THAT(out_, HasSubstr("\nEverything that can be read is synced.\n"));
    EXPECT_THAT(out_, Not(HasSubstr("Everything is synced.")));
}

} // namespace
} // namespace harbory::cli
