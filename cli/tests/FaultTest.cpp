// The headless command under faults a person's machine produces: a destination disk that goes
// away or turns read-only mid-run, damaged support files, a process killed at any moment, and
// library file names that try to escape the archive. Nothing may be lost, misfiled or half
// written. Tests that need mounts run only as root and skip with a message otherwise.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/SQLiteLedgerStore.h"
#include "core/SettingsStore.h"
#include "core/SizeCache.h"
#include "core/StatsCache.h"
#include "core/SupportFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// A small tmpfs mounted for the test's lifetime; detached at the end if still there.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(const fs::path& at, const std::string& size = "16m") : at_(at) {
        fs::create_directories(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~ScopedTmpfs() { detach(); }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    bool remount(bool readOnly) const {
        const unsigned long flags = readOnly ? static_cast<unsigned long>(MS_REMOUNT | MS_RDONLY)
                                             : static_cast<unsigned long>(MS_REMOUNT);
        return ::mount(nullptr, at_.c_str(), nullptr, flags, nullptr) == 0;
    }
    // A lazy unmount: open files stay usable, the path shows the empty mount point again.
    void detach() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
            mounted_ = false;
        }
    }

private:
    fs::path at_;
    bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(tmpfs)                                                                 \
    do {                                                                                           \
        if (::geteuid() != 0 || !(tmpfs).mounted()) {                                              \
            GTEST_SKIP() << "needs root and a tmpfs mount; skipped on this machine";               \
        }                                                                                          \
    } while (false)

std::vector<fs::path> archiveFiles(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() &&
            !entry.path().filename().string().starts_with(".harbory-ledger")) {
            files.push_back(entry.path());
        }
    }
    return files;
}

nlohmann::json lastEvent(const fs::path& events) {
    const std::string lines = test::readFile(events);
    if (lines.empty()) {
        return {};
    }
    const auto start = lines.rfind('\n', lines.size() - 2);
    return nlohmann::json::parse(lines.substr(start == std::string::npos ? 0 : start + 1));
}

std::vector<std::string> syncArguments(const fs::path& catalog, const fs::path& destination,
                                       const fs::path& events) {
    return {"sync",     "--library",    catalog.string(), "--destination", destination.string(),
            "--events", events.string()};
}

// Checks the archive after a clean run: every library asset recorded done once, every recorded
// file present with the recorded size, no file outside the ledger's records, no ".part" left.
void expectCompleteArchive(const fs::path& archive, std::size_t assets) {
    auto ledger = SQLiteLedgerStore::openIn(archive, true);
    const auto done = ledger->donePaths();
    EXPECT_EQ(done.size(), assets);
    std::set<fs::path> recorded;
    for (const auto& entry : done) {
        std::int64_t sum = 0;
        for (const auto& path : entry.paths) {
            std::error_code error;
            const auto size = fs::file_size(archive / path, error);
            EXPECT_FALSE(error) << entry.id << " " << path;
            sum += error ? 0 : static_cast<std::int64_t>(size);
            EXPECT_TRUE(recorded.insert(archive / path).second) << "recorded twice: " << path;
        }
        EXPECT_EQ(sum, entry.bytes) << entry.id;
    }
    EXPECT_EQ(ledger->counts().failed, 0);
    for (const fs::path& file : archiveFiles(archive)) {
        EXPECT_FALSE(file.filename().string().ends_with(".part")) << file;
        EXPECT_TRUE(recorded.contains(file)) << "not in the ledger: " << file;
    }
}

TEST(Fault, ADestinationFolderRemovedMidRunEndsTheRunAsUnavailable) {
    test::TempDir home;
    const auto catalog = test::writeCatalog(home / "library", 40, 0, 4000);
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const fs::path events = home / "events.jsonl";

    test::CliProcess sync(syncArguments(catalog, archive, events), home.path());
    ASSERT_TRUE(test::waitForLines(events, 6));
    // Moved away in one step, as a disk disappears; the engine may be writing inside it.
    fs::rename(archive, home / "elsewhere");
    EXPECT_EQ(sync.wait(), ExitStatus::interrupted) << sync.err();
    EXPECT_THAT(sync.err(), HasSubstr("Lost the connection to "));
    EXPECT_EQ(lastEvent(events)["interruption"], "destinationUnavailable");
    // The engine never recreates the archive root.
    EXPECT_FALSE(fs::exists(archive));
}

TEST(Fault, AnUnmountedDestinationStopsTheRunInsteadOfFillingTheEmptyMountPoint) {
    test::TempDir home;
    const fs::path disk = home / "disk";
    ScopedTmpfs tmpfs(disk);
    SKIP_UNLESS_MOUNTED(tmpfs);
    const auto catalog = test::writeCatalog(home / "library", 40, 0, 4000);
    const fs::path events = home / "events.jsonl";

    test::CliProcess sync(syncArguments(catalog, disk, events), home.path());
    ASSERT_TRUE(test::waitForLines(events, 6));
    tmpfs.detach();
    EXPECT_EQ(sync.wait(), ExitStatus::interrupted) << sync.err();
    EXPECT_EQ(lastEvent(events)["interruption"], "destinationUnavailable");
    // The folder left behind belongs to the disk below: nothing of the archive went there.
    EXPECT_TRUE(fs::is_empty(disk)) << fs::directory_iterator(disk)->path();
}

TEST(Fault, AReadOnlyDestinationRefusesToSyncAndKeepsWhatIsThere) {
    test::TempDir home;
    const fs::path disk = home / "disk";
    ScopedTmpfs tmpfs(disk);
    SKIP_UNLESS_MOUNTED(tmpfs);
    const fs::path events = home / "events.jsonl";

    // A first library of 5 photos is archived, then the disk turns read-only and the library
    // grows to 12.
    const auto small = test::writeCatalog(home / "small", 5, 0);
    {
        test::CliProcess sync(syncArguments(small, disk, events), home.path());
        ASSERT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
    }
    std::map<fs::path, std::string> before;
    for (const auto& file : archiveFiles(disk)) {
        before[file] = test::readFile(file);
    }
    const std::string ledgerBefore = test::readFile(disk / SQLiteLedgerStore::fileName);
    ASSERT_EQ(before.size(), 5u);
    ASSERT_TRUE(tmpfs.remount(true));

    const auto grown = test::writeCatalog(home / "grown", 12, 0);
    test::CliProcess sync(syncArguments(grown, disk, events), home.path());
    const int status = sync.wait();
    EXPECT_TRUE(status == ExitStatus::failed || status == ExitStatus::interrupted)
        << status << " " << sync.out();
    EXPECT_THAT(sync.err(), testing::AnyOf(HasSubstr("Couldn't start sync: "),
                                           HasSubstr("Lost the connection to ")));
    std::map<fs::path, std::string> after;
    for (const auto& file : archiveFiles(disk)) {
        after[file] = test::readFile(file);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(test::readFile(disk / SQLiteLedgerStore::fileName), ledgerBefore);

    // Writable again, the same library completes.
    ASSERT_TRUE(tmpfs.remount(false));
    test::CliProcess rerun(syncArguments(grown, disk, events), home.path());
    ASSERT_EQ(rerun.wait(), ExitStatus::ended) << rerun.err();
    expectCompleteArchive(disk, 12);
}

TEST(Fault, DamagedSupportFilesGiveDefaultsAndTheSyncStillWorks) {
    test::TempDir home;
    const fs::path support = home / "data" / SupportFolder::folderName;
    const auto catalog = test::writeCatalog(home / "library", 4, 1);
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const fs::path events = home / "events.jsonl";

    const std::vector<std::string> damage{std::string("\0\xff\x13garbage", 10),
                                          "{\"resourcePolicy\":", "[1,2,3]",
                                          std::string("SQLite format 3\0 but cut short", 30)};
    for (const std::string& bytes : damage) {
        fs::remove_all(home / "data");
        fs::create_directories(support);
        for (const auto name :
             {SettingsStore::fileName, StatsCache::fileName, SizeCache::fileName}) {
            test::writeFile(support / name, bytes);
        }
        test::CliProcess sync(syncArguments(catalog, archive, events), home.path());
        EXPECT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
        for (const std::string command : {"preflight", "report"}) {
            std::vector<std::string> arguments{command, "--destination", archive.string()};
            if (command == "report") {
                arguments.insert(arguments.end(), {"--output", (home / "report.csv").string()});
            }
            if (command == "preflight") {
                arguments.insert(arguments.end(), {"--library", catalog.string()});
            }
            test::CliProcess process(arguments, home.path());
            EXPECT_EQ(process.wait(), ExitStatus::ended) << command << ": " << process.err();
        }
    }
    expectCompleteArchive(archive, 5);
}

// Kills the command at random moments of several runs over one library; a final clean run must
// leave a complete archive and the library untouched.
TEST(Fault, RandomSigkillsLoseNothingAndNeverTouchTheLibrary) {
    test::TempDir home;
    const fs::path library = home / "library";
    {
        test::CliProcess generate({"--assets", "90", "--photo-size", "small", "--seed", "7",
                                   "--clips", HARBORY_CLIPS_DIR, "--quiet", "--out",
                                   library.string()},
                                  home.path(), HARBORY_LIBGEN_PATH);
        ASSERT_EQ(generate.wait(), 0) << generate.err();
    }
    const fs::path catalog = library / "library.json";
    const auto assetCount = nlohmann::json::parse(test::readFile(catalog))["assets"].size();
    std::map<fs::path, std::string> source;
    for (const auto& entry : fs::recursive_directory_iterator(library)) {
        if (entry.is_regular_file()) {
            source[entry.path()] = test::readFile(entry.path());
        }
    }

    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("kill seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfterMs(5, 400);
    for (int run = 0; run < 8; ++run) {
        test::CliProcess sync(syncArguments(catalog, archive, home / "events.jsonl"), home.path());
        ASSERT_TRUE(sync.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        sync.signal(SIGKILL);
        const int status = sync.wait();
        EXPECT_TRUE(status == 128 + SIGKILL || status == ExitStatus::ended) << status;
    }

    test::CliProcess final(syncArguments(catalog, archive, home / "events.jsonl"), home.path());
    ASSERT_EQ(final.wait(), ExitStatus::ended) << final.err();
    expectCompleteArchive(archive, assetCount);

    std::map<fs::path, std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(library)) {
        if (entry.is_regular_file()) {
            after[entry.path()] = test::readFile(entry.path());
        }
    }
    EXPECT_TRUE(after == source) << "the library changed";
}

TEST(Fault, HostileOriginalFileNamesStayInsideTheArchive) {
    test::TempDir home;
    const auto catalogPath = test::writeCatalog(home / "library", 8, 0);
    auto catalog = nlohmann::json::parse(test::readFile(catalogPath));
    const std::vector<std::string> names{"../../escape.JPG",
                                         "a/b/../../../c.JPG",
                                         "..",
                                         "/etc/passwd",
                                         std::string("ctl\x01\x1b[31m\n\t.JPG"),
                                         std::string(250, 'x') + ".JPG",
                                         std::string(300, 'y'),
                                         "."};
    for (std::size_t i = 0; i < names.size(); ++i) {
        catalog["assets"][i]["resources"][0]["originalFilename"] = names[i];
    }
    test::writeFile(catalogPath, catalog.dump());
    const fs::path archive = home / "box" / "archive";
    fs::create_directories(archive);

    test::CliProcess sync(syncArguments(catalogPath, archive, home / "events.jsonl"), home.path());
    ASSERT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
    expectCompleteArchive(archive, names.size());

    // Nothing landed beside the archive, and every name is a plain, printable, short component
    // in a date folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "box"), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(home / "escape.JPG"));
    EXPECT_FALSE(fs::exists(home / "c.JPG"));
    for (const fs::path& file : archiveFiles(archive)) {
        const fs::path relative = fs::relative(file, archive);
        EXPECT_EQ(std::distance(relative.begin(), relative.end()), 4) << relative;
        const std::string name = file.filename().string();
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_NE(name, "..");
        EXPECT_FALSE(name.starts_with(".")) << name;
        for (const unsigned char c : name) {
            EXPECT_GE(c, 0x20) << relative;
            EXPECT_NE(c, 0x7f) << relative;
        }
    }
}

} // namespace
} // namespace harbory::cli
