#include "cli/DiskWatcher.h"

#include "cli/HeadlessCommand.h"
#include "cli/UnattendedRun.h"
#include "cli/tests/CliTestSupport.h"
#include "core/AutomationSettings.h"
#include "core/FolderBookmark.h"
#include "core/SettingsStore.h"
#include "core/UnattendedOutcome.h"
#include "core/tests/ScopedEnvironment.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using Status = UnattendedOutcome::Status;

// Runs a system tool; its first line of output (for `losetup --show`), or none when it fails.
std::optional<std::string> runTool(const std::vector<std::string>& arguments,
                                   const fs::path& scratch) {
    // Each argument is put in single quotes so that spaces in paths survive the shell; an argument
    // must therefore contain no single quote itself.
    std::string command;
    for (const auto& argument : arguments) {
        command += "'" + argument + "' ";
    }
    // Every call overwrites this one file, so calls sharing a scratch folder must not overlap.
    const fs::path out = scratch / "tool-output.txt";
    command += "> '" + out.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    std::istringstream text(test::readFile(out));
    std::string line;
    // A tool that succeeds silently gives an empty string, not an empty optional. That is why
    // mount() tests has_value() while the losetup result is also checked for emptiness.
    std::getline(text, line);
    return line;
}

// An ext4 image carrying a chosen UUID, attached to a loop device (as when a disk is plugged
// in, before anything mounts it) and listed in a stand-in for udev's by-uuid folder.
class LoopDisk {
public:
    // Failures do not throw: they leave a reason in why_ and return early, so a test can skip
    // itself. The destructor copes with such a half-built disk because device_ is still empty.
    LoopDisk(const fs::path& scratch, const std::string& name, const std::string& uuid,
             const fs::path& byUUID)
        : scratch_(scratch), mountPoint_(scratch / name) {
        const fs::path image = scratch / (name + ".img");
        fs::create_directories(mountPoint_);
        { std::ofstream(image, std::ios::binary); }
        // The stream above is closed by its own block before the file grows to 8 << 20 = 8388608
        // bytes, the size mkfs.ext4 then formats.
        fs::resize_file(image, 8u << 20);
        if (!runTool({"mkfs.ext4", "-q", "-U", uuid, image.string()}, scratch)) {
            why_ = "mkfs.ext4 failed or is missing";
            return;
        }
        const auto device = runTool({"losetup", "--find", "--show", image.string()}, scratch);
        if (!device || device->empty()) {
            why_ = "no loop device could be attached";
            return;
        }
        // Set only once a device is attached, which tells the destructor that there is something
        // to detach.
        device_ = *device;
        // The link is named after the UUID and points at the device, the layout udev uses, so the
        // watcher can match a mounted device to its UUID.
        fs::create_symlink(device_, byUUID / uuid);
    }
    // Unmounting comes first because a mounted file system keeps the loop device in use.
    ~LoopDisk() {
        if (mounted_) {
            unmount();
        }
        if (!device_.empty()) {
            runTool({"losetup", "-d", device_}, scratch_);
        }
    }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    const std::string& why() const { return why_; }
    bool usable() const { return why_.empty(); }
    const fs::path& mountPoint() const { return mountPoint_; }

    bool mount() {
        mounted_ = runTool({"mount", device_, mountPoint_.string()}, scratch_).has_value();
        return mounted_;
    }
    // A failed umount leaves mounted_ true, so the destructor tries once more.
    void unmount() { mounted_ = !runTool({"umount", mountPoint_.string()}, scratch_); }

private:
    fs::path scratch_;
    fs::path mountPoint_;
    std::string device_;
    std::string why_;
    bool mounted_ = false;
};

class DiskWatcherTest : public ::testing::Test {
protected:
    // PATH is extended at the front, so the fake notify-send is found before a real one. The fixed
    // UTC zone makes the dates in archive paths the same on every machine.
    DiskWatcherTest()
        : data_("XDG_DATA_HOME", (home_.path() / "data").string()),
          path_("PATH", (home_.path() / "bin").string() + ":" +
                            (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")),
          zone_("UTC0") {
        fs::create_directories(home_.path() / "by-uuid");
        // Stands in for the notification service: records what would have been shown.
        fs::create_directories(home_.path() / "bin");
        const fs::path notifier = home_.path() / "bin" / "notify-send";
        // The script writes each argument followed by '|' and ends every call with a newline, so a
        // title and the body after it appear as "title|body|" and can be searched for as one
        // string.
        test::writeFile(notifier, "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + notices().string() +
                                      "'\necho >> '" + notices().string() + "'\n");
        // Without the execute permission the PATH search would pass over the script.
        fs::permissions(notifier, fs::perms::owner_all);
    }

    fs::path notices() const { return home_.path() / "notices.txt"; }

    // Called again while the watcher runs, so the watcher has to notice a changed setting without
    // being restarted.
    void setAutomation(bool whenConnected) {
        AutomationSettingsFile::save(AutomationSettingsFile::defaultURL(),
                                     {std::nullopt, whenConnected, true});
    }

    // Declared first because the members below are built from its path; it is also destroyed last,
    // after the environment has been restored.
    test::TempDir home_;
    test::ScopedEnvironment data_;
    test::ScopedEnvironment path_;
    test::ScopedTimeZone zone_;
};

// The decision of what to announce, for every way a run can end.
TEST(UnattendedRun, AnnouncesFailuresAlwaysAndSuccessOnlyWhenAsked) {
    struct Case {
        UnattendedOutcome outcome;
        bool notifyOnSuccess;
        std::optional<DesktopNotice> expected;
    };
    // A clean end is silent unless success notices are on, while the three failing cases are
    // announced with them off. The wording follows the counts: 14 gives "photos and videos", 1
    // gives "photo or video", and 0 without failures says that everything was already there.
    const Case cases[] = {
        {{1, Status::ended, 14, 0, ""}, false, std::nullopt},
        {{1, Status::ended, 14, 0, ""},
         true,
         DesktopNotice{"Harbory: sync complete", "14 new photos and videos copied.", false}},
        {{1, Status::ended, 0, 0, ""},
         true,
         DesktopNotice{"Harbory: sync complete", "Everything was already in the archive.", false}},
        {{1, Status::ended, 1, 2, ""},
         false,
         DesktopNotice{"Harbory: sync finished with failures",
                       "1 new photo or video copied, 2 could not be copied. Open Harbory to see "
                       "which.",
                       true}},
        {{1, Status::failedToStart, 0, 0, "No destination is saved yet."},
         false,
         DesktopNotice{"Harbory: the sync could not start", "No destination is saved yet.", true}},
        {{1, Status::interrupted, 3, 0, "Disk full"},
         false,
         DesktopNotice{"Harbory: the sync was interrupted", "Disk full", true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(endNotice(c.outcome, c.notifyOnSuccess), c.expected) << c.outcome.message;
    }
}

// A refused unattended run is recorded too, without the program's name, and announced.
TEST_F(DiskWatcherTest, AnUnattendedSyncWithNothingSavedRecordsTheRefusal) {
    std::ostringstream out;
    std::ostringstream err;
    // Runs inside the test process. The data folder is new, so no saved locations exist and the
    // sync is refused before it starts.
    EXPECT_EQ(runHeadlessCommand({"sync", "--unattended", "--quiet"}, out, err, {}),
              ExitStatus::failed);
    const auto outcome = UnattendedOutcomeFile::load(UnattendedOutcomeFile::defaultURL());
    // Stops the test here if no outcome was written, since the next lines dereference it.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::failedToStart);
    EXPECT_EQ(outcome->message, "no library and destination are saved yet. Choose them once in "
                                "Harbory, or give --library and --destination.");
    EXPECT_GT(outcome->finishedAt, 0);
    EXPECT_NE(test::readFile(notices()).find("Harbory: the sync could not start"),
              std::string::npos);
}

// Plugging in a disk with another UUID starts nothing; the backup disk starts an unattended sync
// that records its outcome, and so does each later connection; nothing while the setting is off.
TEST_F(DiskWatcherTest, TheBackupDiskStartsASyncAndAnotherDiskDoesNot) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to attach and mount loop devices; skipped on this machine";
    }
    const fs::path byUUID = home_.path() / "by-uuid";
    const std::string backupUUID = "5e1f0b6a-2c1d-4c3e-9a7b-000000000019";
    LoopDisk backup(home_.path(), "Backup", backupUUID, byUUID);
    LoopDisk other(home_.path(), "Other", "5e1f0b6a-2c1d-4c3e-9a7b-000000000020", byUUID);
    if (!backup.usable() || !other.usable()) {
        GTEST_SKIP() << (backup.usable() ? other.why() : backup.why())
                     << "; loop devices are unavailable on this machine";
    }
    ASSERT_TRUE(backup.mount());
    fs::create_directories(backup.mountPoint() / "Archive");
    backup.unmount();

    const auto catalog = test::writeCatalog(home_.path() / "library", 3, 1);
    AppSettings settings;
    settings.libraryBookmark = FolderBookmark::create(catalog);
    settings.destinationBookmark =
        FolderBookmark::encode({backup.mountPoint() / "Archive", backupUUID, "Archive"});
    SettingsStore(SettingsStore::defaultURL()).save(settings);
    setAutomation(true);

    std::mutex mutex;
    std::condition_variable changed;
    int settles = 0;
    std::optional<fs::path> seen;
    std::vector<fs::path> syncedAt;
    std::vector<int> statuses;

    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    DiskWatchHooks hooks;
    hooks.roots.diskByUUID = byUUID;
    hooks.stopFd = stop[0];
    hooks.sync = [&](const fs::path& mountPoint) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = runHeadlessCommand({"sync", "--unattended", "--quiet"}, out, err, {});
        std::lock_guard lock(mutex);
        syncedAt.push_back(mountPoint);
        statuses.push_back(status);
    };
    hooks.settled = [&](const std::optional<fs::path>& mounted) {
        std::lock_guard lock(mutex);
        ++settles;
        seen = mounted;
        changed.notify_all();
    };
    std::thread watcher([&] { watchForBackupDisk(hooks); });
    // Waits until the watcher has handled at least one change after `before` settles, or a
    // minute has passed (a stuck watcher fails the test instead of hanging it).
    const auto waitPast = [&](int before) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [&] { return settles > before; });
    };
    // The same, until the watcher also sees the backup disk at `where` (none: not connected). One
    // mount or unmount can change the table more than once, so a change handled after `before`
    // may still be an earlier one's; an unmount and the next mount read as one change would
    // hide the arrival.
    const auto waitUntilSeen = [&](int before, const std::optional<fs::path>& where) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1),
                                [&] { return settles > before && seen == where; });
    };
    const auto settledCount = [&] {
        std::lock_guard lock(mutex);
        return settles;
    };
    const auto syncCount = [&] {
        std::lock_guard lock(mutex);
        return syncedAt.size();
    };

    ASSERT_TRUE(waitPast(0));
    int mark = settledCount();
    ASSERT_TRUE(other.mount());
    ASSERT_TRUE(waitPast(mark));
    EXPECT_EQ(syncCount(), 0u) << "a disk with another UUID started a sync";

    mark = settledCount();
    ASSERT_TRUE(backup.mount());
    ASSERT_TRUE(waitUntilSeen(mark, backup.mountPoint()));
    ASSERT_EQ(syncCount(), 1u);
    EXPECT_EQ(syncedAt[0], backup.mountPoint());
    EXPECT_EQ(statuses[0], ExitStatus::ended);
    EXPECT_TRUE(fs::exists(backup.mountPoint() /
                           "Archive/2023/2023-07/2023-07-15/20230715_143012_IMG_1000.JPG"));
    auto outcome = UnattendedOutcomeFile::load(UnattendedOutcomeFile::defaultURL());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, Status::ended);
    EXPECT_EQ(outcome->newCount, 4);
    EXPECT_EQ(outcome->failed, 0);
    EXPECT_NE(test::readFile(notices()).find("Harbory: sync complete|4 new photos and videos"),
              std::string::npos)
        << test::readFile(notices());

    // Turned off in Settings: connecting the disk again does nothing.
    setAutomation(false);
    mark = settledCount();
    backup.unmount();
    ASSERT_TRUE(waitUntilSeen(mark, std::nullopt));
    mark = settledCount();
    ASSERT_TRUE(backup.mount());
    ASSERT_TRUE(waitUntilSeen(mark, backup.mountPoint()));
    EXPECT_EQ(syncCount(), 1u) << "a sync started while the setting was off";

    // On again: the next connection syncs (nothing new this time).
    setAutomation(true);
    mark = settledCount();
    backup.unmount();
    ASSERT_TRUE(waitUntilSeen(mark, std::nullopt));
    mark = settledCount();
    ASSERT_TRUE(backup.mount());
    ASSERT_TRUE(waitUntilSeen(mark, backup.mountPoint()));
    EXPECT_EQ(syncCount(), 2u);
    outcome = UnattendedOutcomeFile::load(UnattendedOutcomeFile::defaultURL());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->newCount, 0);

    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    watcher.join();
    ::close(stop[0]);
    ::close(stop[1]);
}

} // namespace
} // namespace harbory::cli
