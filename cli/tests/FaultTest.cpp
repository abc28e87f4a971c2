// The headless command under faults a person's machine produces: a destination disk that goes
// away or turns read-only mid-run, damaged support files, a process killed at any moment, and
// library file names that try to escape the archive, names that differ only in case on a disk
// that does not tell them apart. Nothing may be lost, misfiled or half written. Tests that need
// mounts run only as root and skip with a message otherwise.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/SQLiteLedgerStore.h"
#include "core/SettingsStore.h"
#include "core/SizeCache.h"
#include "core/StatsCache.h"
#include "core/SupportFolder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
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

// Runs a system tool found on PATH with its output discarded; true when it exits with 0.
bool runTool(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    pid_t pid = -1;
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A disk that looks names up without regard to case but keeps them as written, mounted for the
// test's lifetime: a small FAT image through a loop device, or, where the kernel has no FAT
// driver, the case-folding FUSE stand-in built beside the tests. `why()` tells what was missing
// when neither could be mounted.
class ScopedCaseInsensitiveDisk {
public:
    ScopedCaseInsensitiveDisk(const fs::path& scratch, const fs::path& at) : at_(at) {
        if (::geteuid() != 0) {
            why_ = "needs root to mount a disk";
            return;
        }
        fs::create_directories(at_);
        const fs::path image = scratch / "vfat.img";
        { std::ofstream(image, std::ios::binary); }
        fs::resize_file(image, 64u << 20);
        if (runTool({"mkfs.vfat", image.string()}) &&
            runTool({"mount", "-t", "vfat", "-o", "loop", image.string(), at_.string()})) {
            mounted_ = true;
            return;
        }
        fs::remove(image);
#ifdef HARBORY_CASEFOLD_FS_PATH
        const fs::path backing = scratch / "casefold-backing";
        fs::create_directories(backing);
        struct statfs facts {};
        constexpr decltype(facts.f_type) fuseMagic = 0x65735546;
        if (fs::exists("/dev/fuse") &&
            runTool({HARBORY_CASEFOLD_FS_PATH, backing.string(), at_.string()}) &&
            ::statfs(at_.c_str(), &facts) == 0 && facts.f_type == fuseMagic) {
            mounted_ = true;
            return;
        }
        why_ = "neither a vfat loop mount nor the case-folding FUSE file system works here";
#else
        why_ = "cannot mount a vfat image through a loop device (and libfuse3 was not there to "
               "build the stand-in)";
#endif
    }
    // Also on a failed assertion: a mount left behind would outlive the temporary folder.
    ~ScopedCaseInsensitiveDisk() {
        if (mounted_ && ::umount2(at_.c_str(), 0) != 0) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    ScopedCaseInsensitiveDisk(const ScopedCaseInsensitiveDisk&) = delete;
    ScopedCaseInsensitiveDisk& operator=(const ScopedCaseInsensitiveDisk&) = delete;

    bool mounted() const {
        return mounted_;
    }
    const std::string& why() const {
        return why_;
    }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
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
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.starts_with(".harbory-ledger") &&
            name != ".harbory-lock") {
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
// file present with the recorded size, no file outside the ledger's records (its assets' files
// and sidecar copies), no ".part" left.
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
    // Sidecar copies (adjustment data, XMP) are recorded beside the assets' own paths.
    for (const ArchivedFile& file : ledger->archivedFiles()) {
        recorded.insert(archive / file.relativePath);
    }
    for (const fs::path& file : archiveFiles(archive)) {
        EXPECT_FALSE(file.filename().string().ends_with(".part")) << file;
        EXPECT_TRUE(recorded.contains(file)) << "not in the ledger: " << file;
    }
}

// Syncs `library` into home/archive eight times, each run killed (SIGKILL) at a random moment,
// then once to its end, and checks the archive holds each of its `assets` once.
void syncKilledAtRandomThenToItsEnd(const fs::path& library, const fs::path& home,
                                    std::size_t assets) {
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("kill seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfterMs(5, 400);
    for (int run = 0; run < 8; ++run) {
        test::CliProcess sync(syncArguments(library, archive, home / "events.jsonl"), home);
        ASSERT_TRUE(sync.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        sync.signal(SIGKILL);
        const int status = sync.wait();
        EXPECT_TRUE(status == 128 + SIGKILL || status == ExitStatus::ended) << status;
    }

    test::CliProcess final(syncArguments(library, archive, home / "events.jsonl"), home);
    ASSERT_EQ(final.wait(), ExitStatus::ended) << final.err();
    expectCompleteArchive(archive, assets);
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
    // Refused at start, or stopped saying what is wrong: never "lost the connection".
    EXPECT_THAT(sync.err(), testing::AnyOf(HasSubstr("Couldn't start sync: "),
                                           HasSubstr("the disk is mounted read-only")));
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

    syncKilledAtRandomThenToItsEnd(catalog, home.path(), assetCount);

    std::map<fs::path, std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(library)) {
        if (entry.is_regular_file()) {
            after[entry.path()] = test::readFile(entry.path());
        }
    }
    EXPECT_TRUE(after == source) << "the library changed";
}

// The same with a photo folder, whose new files the listing does not read whole: each asset is
// known by a provisional identifier until its copy, and half of them share their names and dates
// with a photo of other bytes (two cameras, one counter), so their names carry tokens. However
// often a run is killed between a copy and its ledger rows, the next run takes the files it
// finds, and the archive ends with each asset once.
TEST(Fault, RandomSigkillsOfAPhotoFolderSyncCopyNothingTwice) {
    test::TempDir home;
    const fs::path library = home / "Pictures";
    // One plan, two renderings: the same names and dates, other pixels.
    for (const auto& [folder, size] : {std::pair{"a", "small"}, std::pair{"b", "64x48"}}) {
        test::CliProcess generate({"--format", "folder", "--assets", "40", "--seed", "7",
                                   "--photo-size", size, "--clips", HARBORY_CLIPS_DIR, "--quiet",
                                   "--out", (library / folder).string()},
                                  home.path(), HARBORY_LIBGEN_PATH);
        ASSERT_EQ(generate.wait(), 0) << generate.err();
    }
    // How many assets the folder holds, counted by a clean sync elsewhere (its own index).
    std::size_t assetCount = 0;
    {
        test::TempDir other;
        const fs::path reference = other / "archive";
        fs::create_directories(reference);
        test::CliProcess clean(syncArguments(library, reference, other / "events.jsonl"),
                               other.path());
        ASSERT_EQ(clean.wait(), ExitStatus::ended) << clean.err();
        assetCount = SQLiteLedgerStore::openIn(reference, true)->donePaths().size();
    }
    ASSERT_GT(assetCount, 40u);

    syncKilledAtRandomThenToItsEnd(library, home.path(), assetCount);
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

// On FAT, exFAT and the default macOS formats "IMG_0001.JPG" and "img_0001.jpg" are one file.
// Three photos taken in the same second under such names must still land in three files, each
// with its own bytes, and a second run must find all of them complete.
TEST(Fault, NamesDifferingOnlyInCaseStayApartOnACaseInsensitiveDisk) {
    test::TempDir home;
    const fs::path disk = home / "disk";
    ScopedCaseInsensitiveDisk caseInsensitive(home.path(), disk);
    if (!caseInsensitive.mounted()) {
        GTEST_SKIP() << caseInsensitive.why() << "; skipped on this machine";
    }

    // Two JPEGs of one size but different bytes (a quantisation value differs), so that a
    // size comparison cannot tell one from the other, and one of another size.
    const std::string first = test::mediaFixture("no-exif.jpg");
    std::string sameSize = first;
    sameSize[7] = static_cast<char>(sameSize[7] + 1);
    const std::string larger = test::mediaFixture("exif-date.jpg");
    ASSERT_NE(larger.size(), first.size());

    const fs::path library = home / "library";
    fs::create_directories(library / "blobs");
    const std::vector<std::pair<std::string, std::string>> photos{
        {"IMG_0001.JPG", first}, {"img_0001.jpg", sameSize}, {"Img_0001.JPG", larger}};
    std::map<std::string, std::string> sourceById;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        test::writeFile(library / ("blobs/" + std::to_string(i) + ".jpg"), photos[i].second);
        sourceById["asset-" + std::to_string(i)] = photos[i].second;
    }
    // A catalog of some of the photos, all taken in the same second.
    const fs::path catalog = library / "library.json";
    auto writeCatalogOf = [&](const std::vector<std::size_t>& chosen) {
        nlohmann::json assets = nlohmann::json::array();
        for (const std::size_t i : chosen) {
            assets.push_back({{"id", "asset-" + std::to_string(i)},
                              {"creationDate", 1689431412.0},
                              {"modificationDate", 1689431412.0},
                              {"mediaType", 1},
                              {"mediaSubtypes", 0},
                              {"pixelWidth", 40},
                              {"pixelHeight", 30},
                              {"resources",
                               {{{"type", 1},
                                 {"originalFilename", photos[i].first},
                                 {"file", "blobs/" + std::to_string(i) + ".jpg"},
                                 {"fileSize", photos[i].second.size()}}}}});
        }
        test::writeFile(catalog, nlohmann::json{{"name", "Case"}, {"assets", assets}}.dump());
    };
    const fs::path events = home / "events.jsonl";
    auto syncDownloads = [&](std::size_t expected) {
        test::CliProcess sync(syncArguments(catalog, disk, events), home.path());
        ASSERT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
        EXPECT_EQ(lastEvent(events)["downloaded"], expected);
        EXPECT_EQ(lastEvent(events)["failed"], 0);
    };

    // Two of the photos meet each other's claims within one run; the third, in a later run,
    // meets their files on the disk.
    writeCatalogOf({1, 2});
    syncDownloads(2);
    writeCatalogOf({0, 1, 2});
    syncDownloads(1);

    auto lowered = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    {
        auto ledger = SQLiteLedgerStore::openIn(disk, true);
        const auto done = ledger->donePaths();
        ASSERT_EQ(done.size(), photos.size());
        std::set<std::string> distinct;
        for (const auto& entry : done) {
            ASSERT_EQ(entry.paths.size(), 1u) << entry.id;
            const std::string& path = entry.paths.front();
            EXPECT_TRUE(distinct.insert(lowered(path)).second) << "shares its file: " << path;
            EXPECT_EQ(test::readFile(disk / path), sourceById[entry.id])
                << entry.id << " at " << path << " holds another photo's bytes";
        }
    }
    EXPECT_EQ(archiveFiles(disk).size(), photos.size());

    syncDownloads(0);
    EXPECT_EQ(archiveFiles(disk).size(), photos.size());
}

// Waits for the process with a generous guard against a hang (not a timing assertion): a
// process still running after two minutes is killed and reported.
int waitGuarded(test::CliProcess& process) {
    auto waiting = std::async(std::launch::async, [&] { return process.wait(); });
    if (waiting.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        process.signal(SIGKILL);
        waiting.wait();
        ADD_FAILURE() << "the command hung";
        return -1;
    }
    return waiting.get();
}

void removeLedger(const fs::path& archive) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(archive / (std::string(SQLiteLedgerStore::fileName) + suffix));
    }
}

std::vector<std::string> syncFolder(const fs::path& library, const fs::path& destination) {
    return {"sync", "--library", library.string(), "--destination", destination.string()};
}

// After the ledger is lost, a photo changed in place in the library (re-encoded, same name and
// date) lands beside the archived original, which stays byte for byte; a further loss of the
// ledger adopts both files instead of copying either again.
TEST(Fault, AChangedPhotoAfterTheLedgerIsLostNeverReplacesTheArchivedOne) {
    test::TempDir home;
    const fs::path library = home / "Pictures";
    const fs::path archive = home / "archive";
    fs::create_directories(library);
    fs::create_directories(archive);
    const auto taken = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
    const std::string original = test::mediaFixture("no-exif.jpg");
    const std::string reencoded = test::mediaFixture("progressive.jpg");
    test::writeFile(library / "IMG_1.JPG", original);
    fs::last_write_time(library / "IMG_1.JPG", taken);
    {
        test::CliProcess sync(syncFolder(library, archive), home.path());
        ASSERT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
    }
    const std::vector<fs::path> first = archiveFiles(archive);
    ASSERT_EQ(first.size(), 1u);
    const fs::path archived = first.front();

    test::writeFile(library / "IMG_1.JPG", reencoded);
    fs::last_write_time(library / "IMG_1.JPG", taken);
    removeLedger(archive);
    {
        test::CliProcess sync(syncFolder(library, archive), home.path());
        ASSERT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
        EXPECT_THAT(sync.out(), HasSubstr("1 downloaded"));
        EXPECT_THAT(sync.out(), HasSubstr(", 0 failed."));
    }
    EXPECT_EQ(test::readFile(archived), original);
    std::vector<fs::path> now = archiveFiles(archive);
    ASSERT_EQ(now.size(), 2u);
    const fs::path added = now[0] == archived ? now[1] : now[0];
    EXPECT_EQ(test::readFile(added), reencoded);
    EXPECT_EQ(added.parent_path(), archived.parent_path());
    EXPECT_THAT(added.filename().string(), testing::StartsWith(archived.stem().string() + "_"));

    // The ledger lost once more: the file holding the photo's bytes is taken as it is, and the
    // original beside it is left alone.
    removeLedger(archive);
    {
        test::CliProcess sync(syncFolder(library, archive), home.path());
        ASSERT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
        EXPECT_THAT(sync.out(), HasSubstr(", 0 failed."));
    }
    EXPECT_EQ(archiveFiles(archive).size(), 2u);
    EXPECT_EQ(test::readFile(archived), original);
    EXPECT_EQ(test::readFile(added), reencoded);
    auto ledger = SQLiteLedgerStore::openIn(archive, true);
    const auto done = ledger->donePaths();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(archive / done.front().paths.at(0), added);
}

// Links inside the archive are never trusted: one at an archived file's name (pointing at a file
// of the right size outside) fails that asset, and so does one in place of a year folder; nothing
// is written where they point and neither link is touched.
TEST(Fault, LinksPlantedInTheArchiveAreNeitherTrustedNorWrittenThrough) {
    test::TempDir home;
    const auto catalog = test::writeCatalog(home / "library", 1, 0);
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const fs::path events = home / "events.jsonl";
    {
        test::CliProcess sync(syncArguments(catalog, archive, events), home.path());
        ASSERT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
    }
    const std::vector<fs::path> files = archiveFiles(archive);
    ASSERT_EQ(files.size(), 1u);
    const fs::path archived = files.front();
    const fs::path outside = home / "outside";
    fs::create_directories(outside);

    // A link at the file's name, to an outside file with the very same bytes.
    fs::rename(archived, outside / "copy.jpg");
    fs::create_symlink(outside / "copy.jpg", archived);
    removeLedger(archive);
    {
        test::CliProcess sync(syncArguments(catalog, archive, events), home.path());
        EXPECT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
        EXPECT_THAT(sync.out(), HasSubstr("0 downloaded"));
        EXPECT_THAT(sync.out(), HasSubstr("1 failed"));
    }
    EXPECT_TRUE(fs::is_symlink(archived));
    EXPECT_THAT(SQLiteLedgerStore::openIn(archive, true)->rows("failed").at(0).error,
                testing::Optional(HasSubstr("symbolic link")));

    // A year folder replaced by a link to an empty outside folder.
    const fs::path year = archive / archived.lexically_relative(archive).begin()->string();
    fs::remove_all(year);
    fs::create_directories(outside / "year");
    fs::create_directory_symlink(outside / "year", year);
    removeLedger(archive);
    {
        test::CliProcess sync(syncArguments(catalog, archive, events), home.path());
        EXPECT_EQ(sync.wait(), ExitStatus::ended) << sync.err();
        EXPECT_THAT(sync.out(), HasSubstr("1 failed"));
    }
    EXPECT_TRUE(fs::is_empty(outside / "year"));
    EXPECT_TRUE(fs::is_symlink(year));
}

// A catalog resource swapped for a link after the catalog was read is not followed: the asset
// fails and nothing of the link's target reaches the archive.
TEST(Fault, ACatalogResourceSwappedForALinkMidRunCopiesNothingFromItsTarget) {
    test::TempDir home;
    const auto catalog = test::writeCatalog(home / "library", 30, 0, 4000);
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const fs::path events = home / "events.jsonl";

    test::CliProcess sync(syncArguments(catalog, archive, events), home.path());
    ASSERT_TRUE(test::waitForLines(events, 4));
    const fs::path blob = catalog.parent_path() / "blobs/photo.jpg";
    fs::remove(blob);
    fs::create_symlink("/etc/passwd", blob);
    EXPECT_EQ(sync.wait(), ExitStatus::ended) << sync.err();

    const std::string passwd = test::readFile("/etc/passwd");
    for (const fs::path& file : archiveFiles(archive)) {
        EXPECT_NE(test::readFile(file), passwd) << file;
    }
    EXPECT_THAT(sync.out(), testing::Not(HasSubstr(", 0 failed.")));
}

// A FIFO never hangs a run: in a photo folder it is no photo, as the catalog path it is refused.
TEST(Fault, AFifoInTheLibraryOrAsTheCatalogNeverHangs) {
    test::TempDir home;
    const fs::path library = home / "Pictures";
    const fs::path archive = home / "archive";
    fs::create_directories(library);
    fs::create_directories(archive);
    test::writeFile(library / "IMG_1.JPG", test::mediaFixture("no-exif.jpg"));
    ASSERT_EQ(::mkfifo((library / "IMG_2.JPG").c_str(), 0644), 0);
    {
        test::CliProcess sync(syncFolder(library, archive), home.path());
        EXPECT_EQ(waitGuarded(sync), ExitStatus::ended) << sync.err();
        EXPECT_THAT(sync.out(), HasSubstr("1 downloaded"));
    }

    const fs::path catalog = home / "fifo.json";
    ASSERT_EQ(::mkfifo(catalog.c_str(), 0644), 0);
    for (const char* command : {"preflight", "sync"}) {
        SCOPED_TRACE(command);
        test::CliProcess run(
            {command, "--library", catalog.string(), "--destination", archive.string()},
            home.path());
        EXPECT_EQ(waitGuarded(run), ExitStatus::failed) << run.out();
        EXPECT_THAT(run.err(), HasSubstr("not a regular file"));
    }
}

// Catalog numbers that cannot be sizes or dates are refused with the place they are written.
TEST(Fault, HostileCatalogNumbersAreRefusedBeforeAnySum) {
    test::TempDir home;
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const auto catalog = test::writeCatalog(home / "library", 2, 0);
    const std::string text = test::readFile(catalog);
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        const char* message;
    };
    const std::string size = std::to_string(test::mediaFixture("no-exif.jpg").size());
    const Case cases[] = {
        {"2^63", "\"fileSize\":" + size, "\"fileSize\":9223372036854775808", "is too large"},
        {"-2^63", "\"fileSize\":" + size, "\"fileSize\":-9223372036854775808", "out of range"},
        {"1e400", "\"creationDate\":1689431412.0", "\"creationDate\":1e400",
         "number overflow parsing '1e400' at line 1, column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string hostile = text;
        const auto at = hostile.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        hostile.replace(at, c.from.size(), c.to);
        test::writeFile(catalog, hostile);
        for (const char* command : {"preflight", "sync"}) {
            test::CliProcess run(
                {command, "--library", catalog.string(), "--destination", archive.string()},
                home.path());
            EXPECT_EQ(run.wait(), ExitStatus::failed) << command << run.out();
            EXPECT_THAT(run.err(), HasSubstr(c.message)) << command;
            EXPECT_THAT(run.err(), HasSubstr(catalog.string())) << command;
        }
    }
}

// A folder of a reachable archive that refuses writes stops the run with a sentence naming it,
// never as a lost disk. Root passes permission checks, so the refusal is a read-only bind mount
// of the year folder, and a permission refusal is produced by running as another user.
TEST(Fault, ARefusingFolderInAReachableArchiveIsNamedNotALostDisk) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root for a bind mount; skipped on this machine";
    }
    test::TempDir home;
    const auto catalog = test::writeCatalog(home / "library", 3, 0);
    const fs::path archive = home / "archive";
    const fs::path year = archive / "2023";
    fs::create_directories(year);
    const fs::path events = home / "events.jsonl";
    if (::mount(year.c_str(), year.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, year.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(year.c_str(), MNT_DETACH);
        GTEST_SKIP() << "cannot make a read-only bind mount here";
    }
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{year};

    test::CliProcess sync(syncArguments(catalog, archive, events), home.path());
    EXPECT_EQ(sync.wait(), ExitStatus::interrupted) << sync.err();
    EXPECT_THAT(sync.err(),
                HasSubstr("Can't write to " + year.string() + ": the disk is mounted read-only."));
    EXPECT_THAT(sync.err(), testing::Not(HasSubstr("Lost the connection")));
    EXPECT_EQ(lastEvent(events)["interruption"], "destinationReadOnly");
}

TEST(Fault, APermissionRefusalInAReachableArchiveIsNamedNotALostDisk) {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to run as another user; skipped on this machine";
    }
    test::TempDir home;
    const auto catalog = test::writeCatalog(home / "library", 3, 0);
    const fs::path archive = home / "archive";
    const fs::path year = archive / "2023";
    fs::create_directories(year);
    const fs::path events = home / "events.jsonl";
    // Everything belongs to an unprivileged user except the year folder, which stays root's.
    constexpr uid_t nobody = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        if (entry.path() != year) {
            ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
        }
    }
    ASSERT_EQ(::chown(home.path().c_str(), nobody, nobody), 0);
    fs::permissions(year, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // The test folder's parents must let the user through.
    std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          HARBORY_CLI_PATH};
    for (const auto& argument : syncArguments(catalog, archive, events)) {
        arguments.push_back(argument);
    }
    test::CliProcess sync(arguments, home.path(), "/usr/bin/setpriv");
    const int status = sync.wait();
    if (status == ExitStatus::failed && !fs::exists(events)) {
        GTEST_SKIP() << "the unprivileged user cannot reach the test folder: " << sync.err();
    }
    EXPECT_EQ(status, ExitStatus::interrupted) << sync.err();
    EXPECT_THAT(sync.err(), HasSubstr("Not allowed to write to " + year.string()));
    EXPECT_THAT(sync.err(), testing::Not(HasSubstr("Lost the connection")));
    EXPECT_EQ(lastEvent(events)["interruption"], "destinationPermissionDenied");
}

} // namespace
} // namespace harbory::cli
