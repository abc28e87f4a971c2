// Whole runs of the engine: small catalog libraries of real media synced by three workers into a
// temporary archive, checked through the archive tree, the ledger and the event stream.
#include "engine/ExportEngine.h"

#include "core/ArchiveLayout.h"
#include "core/ArchiveLock.h"
#include "core/ContentHash.h"
#include "core/SQLiteLedgerStore.h"
#include "engine/RemainingWork.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"
#include "engine/tests/ExportTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::archiveFiles;
using test::CatalogFolder;
using test::mediaFixture;
using test::photoJson;
using test::readFile;
using test::TempDir;
using testing::AnyOf;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using testing::UnorderedElementsAreArray;

// 2023-07-15 14:30:12 UTC; the tests run in UTC.
constexpr double july15 = 1689431412.0;
// Ends with a slash so a file name can be appended directly: july + "20230715_143012_IMG_A.JPG" is
// the archive-relative path of an asset created at july15. An asset at july15 + 60 gets 143112 in
// its name instead.
const std::string july = "2023/2023-07/2023-07-15/";

// What the caller passes to run as its estimate; the engine only repeats it.
constexpr long long estimatedTotal = 99;
// Deliberately unlike the totals of the small test libraries, so a run that worked out its own
// numbers for the started event could not pass by accident.
constexpr std::int64_t estimatedBytes = 123456;

// Truncates to whole seconds. A time bracketed between two of these calls has to be compared
// inclusively, because a short run can begin and end within the same second.
long long secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Progress events name a file without its folder, while ledger rows and activity items hold
// archive-relative paths; this brings the latter to the form that can be compared.
std::string fileNameOf(const std::string& relativePath) {
    return fs::path(relativePath).filename().string();
}

// The events of one finished run, in the order they were emitted.
struct RunEvents {
    // Emission order matters here: the checks read the first and last entries and compare
    // positions, so nothing may sort or filter this list in place.
    std::vector<ExportEvent> all;

    // Copies the events that hold the given alternative and keeps their relative order. Positions
    // in the result are not positions in the whole run, so checks across event types walk the full
    // list instead.
    template <typename Event> std::vector<Event> of() const {
        std::vector<Event> found;
        for (const auto& event : all) {
            if (const auto* match = std::get_if<Event>(&event)) {
                found.push_back(*match);
            }
        }
        return found;
    }
    std::vector<ExportEvents::Advanced> advanced() const { return of<ExportEvents::Advanced>(); }

    // Looks at the last event only, so a finished event followed by anything else fails too. The
    // expectation is non-fatal because a function with a return value cannot use ASSERT; a default
    // event is returned and the caller's own checks then go on.
    ExportEvents::Finished finished() const {
        const auto* last = all.empty() ? nullptr : std::get_if<ExportEvents::Finished>(&all.back());
        EXPECT_NE(last, nullptr) << "the run did not end with finished";
        return last != nullptr ? *last : ExportEvents::Finished{};
    }

    // The archive file names of the downloads that started: each reports the fraction 0 once.
    std::vector<std::string> startedDownloads() const {
        std::vector<std::string> names;
        for (const auto& progress : of<ExportEvents::AssetProgress>()) {
            // A retry starts again at 0, so a file tried three times appears three times in the
            // result. The exact comparison is intended: a later, small fraction must not count as
            // a start.
            if (progress.fraction == 0.0) {
                names.push_back(progress.filename);
            }
        }
        return names;
    }
    // Takes the bare archive file name, with its date prefix, and counts attempts rather than
    // successes: one failure followed by one success gives 2.
    long downloadsOf(const std::string& name) const {
        const auto names = startedDownloads();
        return std::count(names.begin(), names.end(), name);
    }
};

// Collects the events of a run from whatever thread sends them.
class EventLog {
public:
    // The returned function keeps a pointer to this log, so the log has to outlive the run it is
    // passed to. The event is stored before waiters are woken, and both happen under the mutex, so
    // a woken waiter sees the new event.
    EmitCallback callback() {
        return [this](const ExportEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
            changed_.notify_all();
        };
    }
    // Returns a copy taken under the lock, so the caller can go through it while workers are still
    // sending events.
    RunEvents events() const {
        std::lock_guard lock(mutex_);
        return {events_};
    }
    // Returns at the first event of whatever type, which is started when the run begins normally.
    // There is no time limit: if nothing is emitted, the test hangs rather than fails.
    void waitForStart() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !events_.empty(); });
    }
    // Counts from the beginning of the log on each wake-up, so events that arrived before the call
    // are included and none can be missed. Failed assets count as well, since they also produce an
    // advanced event.
    void waitForAdvanced(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return static_cast<std::size_t>(
                       std::count_if(events_.begin(), events_.end(), [](const ExportEvent& event) {
                           return std::holds_alternative<ExportEvents::Advanced>(event);
                       })) >= count;
        });
    }

private:
    // Mutable so that the const snapshot can lock it. It guards the event list, and the condition
    // variable waits on it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ExportEvent> events_;
};

// Calls a hook with the asset's identifier before each of its resource downloads, on the
// worker's thread while the engine's mutex is released.
class HookedLibrary final : public test::ForwardingLibrary {
public:
    HookedLibrary(PhotoLibrary& inner, std::function<void(const std::string& asset)> hook)
        : ForwardingLibrary(inner), hook_(std::move(hook)) {}

    // The hook runs to its end before the real download begins, so a blocking hook holds back that
    // one worker. An asset with two resources, such as a live photo, calls it once for each of
    // them.
    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        hook_(assetOf(resource));
        return ForwardingLibrary::writeResourceData(resource, target, progress);
    }

private:
    std::function<void(const std::string& asset)> hook_;
};

class ExportEngineTest : public testing::Test {
protected:
    // Keeps the waits between download attempts negligible, so tests with failing downloads do not
    // slow the suite down.
    void SetUp() override { engine.setRetryBaseDelay(std::chrono::milliseconds(1)); }

    // Must come before prepare, which uses the library opened here. It may be called again within
    // one test: the catalog is replaced and a new library object is opened on it. An empty vector
    // becomes an empty JSON array, which is a valid library without assets.
    void load(const std::vector<json>& assets) {
        folder.writeCatalog({{"assets", json(assets)}});
        library = std::make_shared<CatalogLibrary>(folder.catalogPath());
    }

    // A 40×30 JPEG photo named IMG_<id>.JPG.
    json jpeg(const std::string& id, std::optional<double> created) {
        return photoJson(id, created,
                         {folder.media(1, "IMG_" + id + ".JPG", "no-exif.jpg", "public.jpeg")});
    }

    void prepare(IdentifierSet done = {},
                 std::shared_ptr<PhotoLibrary> through = nullptr, AlbumMap albums = {}) {
        engine.prepareRun(through ? through : library, ResourcePolicy::both, std::move(albums),
                          std::move(done));
    }

    // Blocks until the run is over, so the snapshot returned is complete. Tests that act during a
    // run call this on a second thread and share the log with it, which is why the log comes from
    // the caller.
    RunEvents runInto(const fs::path& root, long long generation, EventLog& log) {
        engine.run(generation, root, estimatedTotal, estimatedBytes, log.callback());
        return log.events();
    }

    // A whole sync as the controller starts it.
    RunEvents sync(const fs::path& root, long long generation,
                   IdentifierSet done = {},
                   std::shared_ptr<PhotoLibrary> through = nullptr, AlbumMap albums = {}) {
        prepare(std::move(done), std::move(through), std::move(albums));
        EventLog log;
        return runInto(root, generation, log);
    }

    // Opens the ledger afresh on each call, so the checks see what was really written to the
    // archive and not what the engine holds in memory. The second argument is true for these
    // reading helpers; the one test that writes run facts passes false.
    static std::vector<LedgerRow> rowsOf(const fs::path& root) {
        return SQLiteLedgerStore::openIn(root, true)->rows();
    }
    static std::optional<LedgerRow> rowOf(const fs::path& root, const std::string& id) {
        return test::ledgerRow(*SQLiteLedgerStore::openIn(root, true), id);
    }
    // Gives no value when the key was never written, which is how the tests tell an unfinished run
    // from one that recorded a zero.
    static std::optional<std::int64_t> meta(const fs::path& root, const std::string& key) {
        return SQLiteLedgerStore::openIn(root, true)->metaInt(key);
    }

    // The archive holds exactly the files of the done rows, each complete (their sizes add up
    // to the recorded bytes): nothing partial under a final name, no ".part" left, no strays.
    static void expectArchiveMatchesLedger(const fs::path& root) {
        std::vector<std::string> recorded;
        for (const auto& row : rowsOf(root)) {
            // Rows with another status claim no files here. Anything a failed asset left behind is
            // therefore missing from the recorded list and shows up as a stray in the final
            // comparison.
            if (row.status != "done") {
                continue;
            }
            // Summed over all paths of the row, because a live photo is one row with two files and
            // its recorded bytes cover both the image and the movie.
            std::int64_t onDisk = 0;
            for (const auto& path : test::rowPaths(row)) {
                recorded.push_back(path);
                // The overload with an error code keeps a missing file from throwing, so it is
                // reported with its path and the remaining rows are still checked.
                std::error_code error;
                onDisk += static_cast<std::int64_t>(fs::file_size(root / path, error));
                EXPECT_FALSE(error) << path;
            }
            EXPECT_EQ(onDisk, row.bytes) << row.id;
        }
        // Order is ignored, but multiplicity is not: two rows that recorded the same path would
        // make the recorded list longer than the tree and fail.
        EXPECT_THAT(archiveFiles(root), UnorderedElementsAreArray(recorded));
    }

    // Each download's progress ends with exactly 1.0, and the last progress of every file of an
    // asset comes before that asset's advanced event.
    static void expectDownloadsEndBeforeTheirAsset(const RunEvents& run, const fs::path& root) {
        // Keyed by relative path because that is what an activity item is matched on below; the
        // row then supplies the paired file, which the item's single path does not name.
        std::map<std::string, LedgerRow> doneByPath;
        for (auto& row : rowsOf(root)) {
            if (row.status == "done") {
                doneByPath.emplace(row.relativePath, row);
            }
        }
        for (std::size_t position = 0; position < run.all.size(); ++position) {
            const auto* advanced = std::get_if<ExportEvents::Advanced>(&run.all[position]);
            if (advanced == nullptr || !advanced->item) {
                continue;
            }
            const ActivityItem& item = *advanced->item;
            std::vector<std::string> names;
            // A failed asset has no done row to look up, so only the path in its item can be
            // checked.
            if (item.failed) {
                names.push_back(fileNameOf(item.relativePath));
            } else {
                const auto row = doneByPath.find(item.relativePath);
                // ASSERT leaves this helper only, not the test that called it; the test is marked
                // failed and carries on.
                ASSERT_NE(row, doneByPath.end()) << item.relativePath;
                for (const auto& path : test::rowPaths(row->second)) {
                    names.push_back(fileNameOf(path));
                }
            }
            for (const auto& name : names) {
                SCOPED_TRACE(name);
                std::vector<std::pair<std::size_t, double>> progress;
                // Scans the whole run, including what comes after the advanced event, so that late
                // progress would be found and fail the position check. Matching is by bare file
                // name, which needs names that are unique within the run.
                for (std::size_t i = 0; i < run.all.size(); ++i) {
                    const auto* event = std::get_if<ExportEvents::AssetProgress>(&run.all[i]);
                    if (event != nullptr && event->filename == name) {
                        progress.emplace_back(i, event->fraction);
                    }
                }
                ASSERT_FALSE(progress.empty());
                EXPECT_EQ(progress.back().second, 1.0);
                EXPECT_LT(progress.back().first, position);
                for (std::size_t i = 1; i < progress.size(); ++i) {
                    // A 0 after the first entry marks a new attempt, and the attempt before it
                    // must have closed with 1.0, even if it failed. Fractions 0, 0.5, 1, 0, 1
                    // pass; 0, 0.5, 0, 1 do not.
                    if (progress[i].second == 0.0) {
                        EXPECT_EQ(progress[i - 1].second, 1.0) << "a download did not end";
                    }
                }
            }
        }
    }

    // Archive names contain the wall-clock time, so another zone would change the expected names
    // and possibly the day folder. As the first member it is in force before the others are built
    // and is undone after they are gone.
    test::ScopedTimeZone timeZone{"UTC"};
    CatalogFolder folder;
    // Null until load has run.
    std::shared_ptr<CatalogLibrary> library;
    TempDir destination;
    // Declared last: it holds the library of its last run and goes first.
    ExportEngine engine;
};

// Mixes a plain photo, a hidden one, a live photo, a video, one whose download keeps failing and
// an undated one, so the totals must combine all these cases: five downloaded and one failed out
// of six.
TEST_F(ExportEngineTest, CompleteRunReportsEveryAssetAndWritesTheRunFacts) {
    json hidden =
        photoJson("H", july15 + 60, {folder.media(1, "IMG_H.PNG", "gradient.png", "public.png")});
    hidden["hidden"] = true;
    json live = test::livePhotoJson(
        photoJson("L", july15 + 120,
                  {folder.media(1, "IMG_L.HEIC", "plain-40x30.heic", "public.heic"),
                   folder.media(9, "IMG_L.MOV", "h264-faststart.mov")}));
    json video = photoJson(
        "V", july15 + 180,
        {folder.media(2, "IMG_V.MOV", "h264-faststart.mov", "com.apple.quicktime-movie")}, 64, 48);
    video["mediaType"] = 2;
    json failing = folder.media(1, "IMG_F.JPG", "no-exif.jpg", "public.jpeg");
    // Added to the finished entry because the download settings are simply one more key of the
    // resource's JSON. With this one set, no attempt for F succeeds.
    failing["download"] = {{"failAlways", true}};
    load({jpeg("A", july15), hidden, live, video, photoJson("F", july15 + 240, {failing}),
          jpeg("U", std::nullopt)});

    // Taken right around the run so the recorded sync time can be bounded from both sides.
    const long long before = secondsNow();
    const RunEvents run =
        sync(destination.path(), 1, {}, nullptr, AlbumMap{{"A", {"Trip", "Summer"}}});
    const long long after = secondsNow();

    // started first with the caller's estimate, finished last, one of each.
    ASSERT_FALSE(run.all.empty());
    const auto* started = std::get_if<ExportEvents::Started>(&run.all.front());
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->total, estimatedTotal);
    EXPECT_EQ(started->totalBytes, estimatedBytes);
    EXPECT_EQ(run.of<ExportEvents::Started>().size(), 1U);
    EXPECT_EQ(run.of<ExportEvents::Finished>().size(), 1U);
    EXPECT_THAT(run.of<ExportEvents::FailedToStart>(), IsEmpty());

    // One advanced per asset; the count grows by one, the bytes only for copied assets.
    const auto advanced = run.advanced();
    ASSERT_EQ(advanced.size(), 6U);
    std::int64_t copied = 0;
    std::vector<long long> itemIDs;
    // Three workers finish in no fixed order, so the loop relies on positions and not on
    // particular assets. The event at index 3 must report a count of 4, and a failed item raises
    // the count while leaving the copied bytes as they were.
    for (std::size_t i = 0; i < advanced.size(); ++i) {
        ASSERT_TRUE(advanced[i].item);
        const ActivityItem& item = *advanced[i].item;
        EXPECT_EQ(advanced[i].syncedCount, static_cast<long long>(i) + 1);
        copied += item.failed ? 0 : item.bytes;
        EXPECT_EQ(advanced[i].copiedBytes, copied) << item.relativePath;
        itemIDs.push_back(item.id);
    }
    // Sorting puts equal identifiers side by side, so finding no adjacent pair proves that all of
    // them are distinct.
    std::sort(itemIDs.begin(), itemIDs.end());
    EXPECT_EQ(std::adjacent_find(itemIDs.begin(), itemIDs.end()), itemIDs.end());

    const auto jpegSize = static_cast<std::int64_t>(mediaFixture("no-exif.jpg").size());
    // Two JPEGs for A and U, the PNG for H, the HEIC for L, and the movie twice: once as L's
    // paired file and once as V. F's JPEG is left out because it never reached the archive.
    const auto onDisk = static_cast<std::int64_t>(
        2 * mediaFixture("no-exif.jpg").size() + mediaFixture("gradient.png").size() +
        mediaFixture("plain-40x30.heic").size() + 2 * mediaFixture("h264-faststart.mov").size());
    const auto finished = run.finished();
    EXPECT_FALSE(finished.cancelled);
    EXPECT_EQ(finished.interruption, std::nullopt);
    EXPECT_EQ(finished.downloaded, 5);
    EXPECT_EQ(finished.failed, 1);
    EXPECT_EQ(finished.onDiskBytes, onDisk);
    EXPECT_EQ(copied, onDisk);
    for (const auto& event : advanced) {
        if (event.item->failed) {
            // The estimate is shown, but never counted as copied.
            EXPECT_EQ(event.item->bytes, jpegSize);
        }
    }

    // The ledger: every asset, hidden included, and the run facts.
    const auto rows = rowsOf(destination.path());
    ASSERT_EQ(rows.size(), 6U);
    for (const auto& row : rows) {
        EXPECT_EQ(row.status, row.id == "F" ? "failed" : "done") << row.id;
    }
    EXPECT_TRUE(rowOf(destination.path(), "H")->isHidden);
    EXPECT_THAT(rowOf(destination.path(), "A")->albums, ElementsAre("Trip", "Summer"));
    // L was created at july15 + 120, hence 143212. The movie shares the image's date prefix but
    // keeps its own original name.
    EXPECT_EQ(rowOf(destination.path(), "L")->pairedRelativePath,
              july + "20230715_143212_IMG_L.MOV");
    // Six although F failed: the figure covers the assets of the library, not just those with a
    // file in the archive.
    EXPECT_EQ(meta(destination.path(), "completed_total"), 6);
    const auto syncedAt = meta(destination.path(), "last_synced_at");
    ASSERT_TRUE(syncedAt);
    EXPECT_GE(*syncedAt, before);
    EXPECT_LE(*syncedAt, after);

    expectArchiveMatchesLedger(destination.path());
    EXPECT_EQ(readFile(destination.path() / (july + "20230715_143012_IMG_A.JPG")),
              mediaFixture("no-exif.jpg"));
    EXPECT_EQ(readFile(destination.path() / (july + "20230715_143312_IMG_V.MOV")),
              mediaFixture("h264-faststart.mov"));
    expectDownloadsEndBeforeTheirAsset(run, destination.path());
}

TEST_F(ExportEngineTest, RunWithNothingToDoFinishesAtOnceAndWritesTheRunFacts) {
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        bool allDoneOnDisk;
    };
    const std::vector<Case> cases = {
        {"empty library", {}, false},
        {"every asset done on disk", {"A", "B", "C"}, true},
    };
    long long generation = 0;
    for (const auto& [name, ids, allDoneOnDisk] : cases) {
        SCOPED_TRACE(name);
        std::vector<json> assets;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            assets.push_back(jpeg(ids[i], july15 + static_cast<double>(i)));
        }
        load(assets);
        TempDir to;

        const long long before = secondsNow();
        const RunEvents run =
            sync(to.path(), ++generation,
                 allDoneOnDisk ? IdentifierSet(ids.begin(), ids.end()) : IdentifierSet{});

        ASSERT_EQ(run.all.size(), 2U);
        EXPECT_TRUE(std::holds_alternative<ExportEvents::Started>(run.all.front()));
        const auto finished = run.finished();
        EXPECT_FALSE(finished.cancelled);
        EXPECT_EQ(finished.interruption, std::nullopt);
        EXPECT_EQ(finished.downloaded, 0);
        EXPECT_EQ(finished.failed, 0);
        EXPECT_EQ(finished.onDiskBytes, 0);
        EXPECT_EQ(meta(to.path(), "completed_total"), static_cast<std::int64_t>(ids.size()));
        EXPECT_GE(meta(to.path(), "last_synced_at").value_or(0), before);
        EXPECT_THAT(archiveFiles(to.path()), IsEmpty());
    }
}

TEST_F(ExportEngineTest, AnArchiveHeldByAnotherWriterIsRefusedBeforeTheLedgerIsOpened) {
    load({jpeg("A", july15)});
    TempDir scratch;
    // Must stay in scope until the run has returned, because it holds the archive. The lock
    // belongs to this same process, which is why the message below is expected to carry our own
    // process number.
    ArchiveLock other = ArchiveLock::acquire(scratch.path(), "harbory-cli", 0);

    const RunEvents run = sync(scratch.path(), 1);

    // A refused run emits neither started nor finished; the failure is its single event.
    ASSERT_EQ(run.all.size(), 1U);
    const auto* failed = std::get_if<ExportEvents::FailedToStart>(&run.all.front());
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->isSentence);
    EXPECT_EQ(failed->message, "Another sync is writing to this archive (harbory-cli, process " +
                                   std::to_string(::getpid()) + " on this computer).");
    // The lock is tried first, so being refused must not leave even an empty ledger file in the
    // folder.
    EXPECT_FALSE(fs::exists(scratch / std::string(SQLiteLedgerStore::fileName)));
}

TEST_F(ExportEngineTest, LedgerThatCannotBeOpenedFailsToStartAndTouchesNothing) {
    load({jpeg("A", july15)});
    const std::string garbage = "this is not a ledger\n" + test::patternBytes(4096);
    struct Case {
        const char* name;
        // Makes the destination below a scratch folder and answers it.
        std::function<fs::path(const fs::path& scratch)> make;
    };
    // The three cases stop at different points, so the message check accepts several openings. A
    // lock file can be created beside the garbage ledger, but not below a regular file or inside a
    // folder that does not exist.
    const std::vector<Case> cases = {
        {"ledger file of garbage bytes",
         [&](const fs::path& scratch) {
             test::writeFile(scratch / SQLiteLedgerStore::fileName, garbage);
             return scratch;
         }},
        {"destination is a regular file",
         [&](const fs::path& scratch) {
             test::writeFile(scratch / "archive", garbage);
             return scratch / "archive";
         }},
        {"destination is missing", [](const fs::path& scratch) { return scratch / "unplugged"; }},
    };
    long long generation = 0;
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        TempDir scratch;
        const fs::path to = make(scratch.path());
        // Names and contents are both recorded, so a rewritten file is noticed as well as an added
        // or removed one. For the missing destination the list is empty, and it must stay so: the
        // engine may not create the folder.
        std::vector<std::pair<std::string, std::string>> before;
        for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
            before.emplace_back(entry.path().string(), readFile(entry.path()));
        }

        const RunEvents run = sync(to, ++generation);

        ASSERT_EQ(run.all.size(), 1U);
        const auto* failed = std::get_if<ExportEvents::FailedToStart>(&run.all.front());
        ASSERT_NE(failed, nullptr);
        EXPECT_THAT(failed->message, AnyOf(StartsWith("open failed: "), StartsWith("exec failed: "),
                                           StartsWith("can't open the archive's lock file ")));
        std::vector<std::pair<std::string, std::string>> after;
        for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
            // The writer lock is taken before the ledger is opened; its file stays by design.
            if (entry.path().filename() != ArchiveLock::fileName) {
                after.emplace_back(entry.path().string(), readFile(entry.path()));
            }
        }
        EXPECT_EQ(after, before);
    }

    // The engine is idle again: the next run works.
    const RunEvents next = sync(destination.path(), ++generation);
    EXPECT_EQ(next.finished().downloaded, 1);
}

TEST_F(ExportEngineTest, StopWhilePausedEndsTheRunWithoutRunFacts) {
    load({jpeg("A", july15), jpeg("B", july15 + 1), jpeg("C", july15 + 2)});
    prepare();
    // Set between prepare and the run, so no worker can pick up an asset before the stop arrives.
    // This makes the outcome exact: started, finished and nothing else.
    engine.setPaused(true);
    EventLog log;

    std::thread running([&] { runInto(destination.path(), 1, log); });
    // Without this wait the stop could be issued before generation 1 is running.
    log.waitForStart();
    engine.stop(1);
    // The thread uses the local log by reference, so it has to end before the log is read for good
    // or goes out of scope.
    running.join();

    const RunEvents run = log.events();
    ASSERT_EQ(run.all.size(), 2U);
    const auto finished = run.finished();
    EXPECT_TRUE(finished.cancelled);
    EXPECT_EQ(finished.interruption, std::nullopt);
    EXPECT_EQ(finished.downloaded, 0);
    // The ledger exists and opens, but it has no rows: the run started properly and was then
    // stopped before any work.
    EXPECT_THAT(rowsOf(destination.path()), IsEmpty());
    EXPECT_EQ(meta(destination.path(), "completed_total"), std::nullopt);
    EXPECT_EQ(meta(destination.path(), "last_synced_at"), std::nullopt);
    EXPECT_THAT(archiveFiles(destination.path()), IsEmpty());

    // The stop belonged to that run only.
    const RunEvents next = sync(destination.path(), 2);
    // The test never lifts the pause it set, so this run completing also shows that the pause does
    // not carry over.
    EXPECT_FALSE(next.finished().cancelled);
    EXPECT_EQ(next.finished().downloaded, 3);
}

TEST_F(ExportEngineTest, StopOfAnotherGenerationLeavesTheRunGoing) {
    load({jpeg("A", july15), jpeg("B", july15 + 1), jpeg("C", july15 + 2)});
    prepare();
    engine.setPaused(true);
    EventLog log;

    std::thread running([&] { runInto(destination.path(), 2, log); });
    log.waitForStart();
    // The run is generation 2, so this must have no effect. Issuing it while the workers are held
    // by the pause means all three assets are still outstanding; had it been obeyed, the counts
    // below would fall short.
    engine.stop(1);
    engine.setPaused(false);
    running.join();

    const RunEvents run = log.events();
    EXPECT_EQ(run.advanced().size(), 3U);
    EXPECT_FALSE(run.finished().cancelled);
    EXPECT_EQ(run.finished().downloaded, 3);
    EXPECT_EQ(meta(destination.path(), "completed_total"), 3);
}

TEST_F(ExportEngineTest, StoppedRunResumesWithoutDownloadingCompleteFilesAgain) {
    std::vector<json> assets;
    for (int i = 0; i < 8; ++i) {
        const std::string id = "P" + std::to_string(i);
        if (i % 3 == 1) {
            assets.push_back(test::livePhotoJson(photoJson(
                id, july15 + i,
                {folder.media(1, "IMG_" + id + ".HEIC", "plain-40x30.heic", "public.heic"),
                 folder.media(9, "IMG_" + id + ".MOV", "h264-faststart.mov")})));
        } else {
            assets.push_back(jpeg(id, july15 + i));
        }
    }
    load(assets);
    // The stop arrives while P3 downloads: the assets in flight finish, no other one starts.
    // Later assets wait for it, so that quick workers cannot finish them all first.
    std::mutex stopLock;
    std::condition_variable stopSent;
    bool stopped = false;
    auto stopping = std::make_shared<HookedLibrary>(*library, [&](const std::string& asset) {
        std::unique_lock lock(stopLock);
        if (asset == "P3") {
            engine.stop(1);
            stopped = true;
            stopSent.notify_all();
        } else if (asset > "P3") {
            stopSent.wait(lock, [&] { return stopped; });
        }
    });

    const RunEvents first = sync(destination.path(), 1, {}, stopping);

    EXPECT_TRUE(first.finished().cancelled);
    EXPECT_EQ(first.finished().interruption, std::nullopt);
    const auto firstRows = rowsOf(destination.path());
    EXPECT_EQ(first.advanced().size(), firstRows.size());
    EXPECT_EQ(first.finished().downloaded, static_cast<long long>(firstRows.size()));
    EXPECT_GE(firstRows.size(), 4U);
    EXPECT_LT(firstRows.size(), 8U);
    EXPECT_TRUE(rowOf(destination.path(), "P3"));
    EXPECT_EQ(meta(destination.path(), "completed_total"), std::nullopt);
    expectArchiveMatchesLedger(destination.path());

    const auto done = loadDoneOnDiskIDs(destination.path());
    EXPECT_EQ(done.size(), firstRows.size());
    const RunEvents second = sync(destination.path(), 2, done);

    EXPECT_FALSE(second.finished().cancelled);
    EXPECT_EQ(second.advanced().size(), 8 - firstRows.size());
    EXPECT_EQ(second.finished().downloaded, 8 - static_cast<long long>(firstRows.size()));
    EXPECT_EQ(rowsOf(destination.path()).size(), 8U);
    EXPECT_EQ(meta(destination.path(), "completed_total"), 8);
    expectArchiveMatchesLedger(destination.path());
    // Over both runs, every archive file was downloaded exactly once.
    std::vector<std::string> downloads = first.startedDownloads();
    for (const auto& name : second.startedDownloads()) {
        downloads.push_back(name);
    }
    std::vector<std::string> archived;
    for (const auto& path : archiveFiles(destination.path())) {
        archived.push_back(fileNameOf(path));
    }
    EXPECT_THAT(downloads, UnorderedElementsAreArray(archived));
}

// The catalog is replaced twice while the run goes on: the run still archives every asset as
// the listing it started from described it (dates, file names, bytes), since the assets and
// resources it makes from that listing keep the catalog they came from.
TEST_F(ExportEngineTest, ARunGoesOnFromItsListingWhileTheCatalogIsReplaced) {
    std::vector<json> listed;
    std::vector<json> replacement;
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        const std::string id = "A" + std::to_string(i);
        listed.push_back(jpeg(id, july15 + i));
        expected.push_back(july + "20230715_1430" + std::to_string(12 + i) + "_IMG_" + id + ".JPG");
        // The same identifiers, dated a month later, with other files.
        replacement.push_back(
            photoJson(id, july15 + 31 * 86400 + i,
                      {folder.media(1, "NEW_" + id + ".PNG", "gradient.png", "public.png")}));
    }
    folder.writeCatalog({{"assets", json(listed)}});
    auto catalog = std::make_shared<CatalogLibrary>(
        folder.catalogPath(), CatalogLibrary::Options{std::chrono::milliseconds(1)});
    library = catalog;
    // Shared with the watcher's observer, which the library keeps after the test's body.
    struct Reloads {
        std::mutex lock;
        std::condition_variable changed;
        int count = 0;
        // A replaced catalog not yet reloaded.
        bool pending = false;
    };
    auto reloads = std::make_shared<Reloads>();
    catalog->registerChangeObserver([reloads] {
        std::lock_guard lock(reloads->lock);
        ++reloads->count;
        reloads->changed.notify_all();
    });
    // The second and fifth downloads each wait until the catalog they replaced is taken, and
    // hold back every other download meanwhile, so that the workers go on to later assets of
    // the listing only once the catalog is replaced.
    int downloads = 0;
    auto replacing = std::make_shared<HookedLibrary>(*library, [&](const std::string&) {
        std::unique_lock lock(reloads->lock);
        reloads->changed.wait(lock, [&] { return !reloads->pending; });
        ++downloads;
        if (downloads != 2 && downloads != 5) {
            return;
        }
        reloads->pending = true;
        const int before = reloads->count;
        json catalogJson = {{"name", "Replaced " + std::to_string(downloads)},
                            {"assets", json(replacement)}};
        if (downloads == 5) {
            catalogJson["assets"].erase(catalogJson["assets"].begin(),
                                        catalogJson["assets"].begin() + 4);
        }
        lock.unlock();
        folder.writeCatalog(catalogJson);
        lock.lock();
        // Only a guard against hanging the suite; not a timing assertion.
        if (!reloads->changed.wait_for(lock, std::chrono::minutes(2),
                                       [&] { return reloads->count > before; })) {
            ADD_FAILURE() << "the replaced catalog was not reloaded";
        }
        reloads->pending = false;
        reloads->changed.notify_all();
    });

    const RunEvents run = sync(destination.path(), 1, {}, replacing);

    EXPECT_EQ(downloads, 8);
    EXPECT_EQ(catalog->displayName(), "Replaced 5");
    EXPECT_EQ(catalog->fetchAssets(AssetSortOrder::creationDateAscending).count(), 4U);
    EXPECT_EQ(run.finished().downloaded, 8);
    EXPECT_EQ(run.finished().failed, 0);
    EXPECT_EQ(meta(destination.path(), "completed_total"), 8);
    EXPECT_THAT(archiveFiles(destination.path()), UnorderedElementsAreArray(expected));
    for (const std::string& path : expected) {
        EXPECT_EQ(readFile(destination.path() / path), mediaFixture("no-exif.jpg")) << path;
    }
    expectArchiveMatchesLedger(destination.path());
}

TEST_F(ExportEngineTest, SecondSyncAfterACompleteOneCopiesNothingAndWritesTheRunFactsAgain) {
    load({jpeg("A", july15), jpeg("B", july15 + 1),
          test::livePhotoJson(
              photoJson("L", july15 + 2,
                        {folder.media(1, "IMG_L.HEIC", "plain-40x30.heic", "public.heic"),
                         folder.media(9, "IMG_L.MOV", "h264-faststart.mov")}))});
    const RunEvents first = sync(destination.path(), 1);
    ASSERT_EQ(first.finished().downloaded, 3);
    const auto rowsBefore = rowsOf(destination.path());
    const auto filesBefore = archiveFiles(destination.path());
    {
        // Forget the facts, to see the second run write them.
        auto ledger = SQLiteLedgerStore::openIn(destination.path(), false);
        // Zero cannot pass the later checks for 3 assets and a current time, so values left from
        // the first run are not mistaken for new ones. The ledger is closed before the next run
        // opens it.
        ledger->setMeta("completed_total", 0);
        ledger->setMeta("last_synced_at", 0);
        ledger->close();
    }

    const auto done = loadDoneOnDiskIDs(destination.path());
    EXPECT_EQ(done.size(), 3U);
    const long long before = secondsNow();
    const RunEvents second = sync(destination.path(), 2, done);

    ASSERT_EQ(second.all.size(), 2U) << "expected only started and finished";
    const auto finished = second.finished();
    EXPECT_FALSE(finished.cancelled);
    EXPECT_EQ(finished.downloaded, 0);
    EXPECT_EQ(finished.failed, 0);
    // Equal to the first run's figure although nothing was copied: it is the size of what the
    // archive holds, not of what this run added.
    EXPECT_EQ(finished.onDiskBytes, first.finished().onDiskBytes);
    EXPECT_EQ(meta(destination.path(), "completed_total"), 3);
    EXPECT_GE(meta(destination.path(), "last_synced_at").value_or(0), before);
    EXPECT_EQ(rowsOf(destination.path()), rowsBefore);
    EXPECT_EQ(archiveFiles(destination.path()), filesBefore);
}

TEST_F(ExportEngineTest, WorkersGiveCollidingAssetsDistinctNames) {
    // Six RAW files taken in the same second with the same name; each has bytes of its own so a
    // file written under another asset's name would show. The latency keeps three downloads
    // going at once, so names collide with other workers' claims as well as with the ledger.
    std::vector<json> assets;
    std::map<std::string, std::string> bytesOf;
    for (int i = 0; i < 6; ++i) {
        const std::string id = "C" + std::to_string(i);
        // The identifier leads and the lengths differ, so C0 has 1002 bytes and C5 has 1502.
        // Neither swapped nor truncated contents could go unnoticed.
        bytesOf[id] = id + test::patternBytes(1000 + 100 * static_cast<std::size_t>(i));
        // All six report the same original name, yet their source blobs stay apart because the
        // folder puts a running number before each blob's file name.
        json raw = folder.resource(1, "IMG_1.CR2", bytesOf[id], "com.canon.cr2-raw-image");
        raw["download"] = {{"latencyMs", 10}};
        assets.push_back(photoJson(id, july15, {raw}));
    }
    load(assets);

    const RunEvents run = sync(destination.path(), 1);

    EXPECT_EQ(run.finished().downloaded, 6);
    std::vector<std::string> expected;
    for (const auto& [id, bytes] : bytesOf) {
        // The first asset in creation order is planned first and keeps the plain name.
        const std::string path = july + (id == "C0" ? "20230715_143012_IMG_1.CR2"
                                                    : "20230715_143012_IMG_1_" +
                                                          ArchiveLayout::stableToken(id) + ".CR2");
        // The token depends on the asset's identifier alone, so each name can be predicted
        // whichever worker claims it first.
        const auto row = rowOf(destination.path(), id);
        ASSERT_TRUE(row) << id;
        EXPECT_EQ(row->relativePath, path);
        EXPECT_EQ(readFile(destination.path() / path), bytes) << id;
        expected.push_back(path);
    }
    EXPECT_THAT(archiveFiles(destination.path()), UnorderedElementsAreArray(expected));
}

// Lists a catalog's assets, some or all under provisional identifiers that settle to one lasting
// identifier, as a library that identifies assets by their contents does: two assets of one
// listing turn out, once copied, to hold the same photo (a file whose read failed at listing, so
// that it was not merged with its twin).
class TwinListingLibrary : public test::ForwardingLibrary {
public:
    // `provisional`: the identifiers listed provisionally; none named, every asset.
    TwinListingLibrary(PhotoLibrary& inner, std::string lasting,
                       std::set<std::string> provisional = {})
        : ForwardingLibrary(inner), lasting_(std::move(lasting)),
          provisional_(std::move(provisional)) {}
    using ForwardingLibrary::fetchAssets;

    AssetFetchResult fetchAssets(AssetSortOrder order) const override {
        std::vector<AssetPtr> listed;
        for (const AssetPtr& asset : ForwardingLibrary::fetchAssets(order)) {
            auto copy = std::make_shared<PhotoAsset>(*asset);
            copy->provisionalIdentifier =
                provisional_.empty() || provisional_.contains(copy->localIdentifier);
            listed.push_back(std::move(copy));
        }
        return AssetFetchResult(std::move(listed));
    }
    std::string settledIdentifier(const PhotoAsset& asset) override {
        return asset.provisionalIdentifier ? lasting_ : asset.localIdentifier;
    }
    bool identifiesAssetsByContents() const override { return true; }

private:
    const std::string lasting_;
    const std::set<std::string> provisional_;
};

TEST_F(ExportEngineTest, TwoAssetsThatSettleToOneIdentifierArchiveOneCopy) {
    load({jpeg("A", july15), jpeg("B", july15 + 1), jpeg("C", july15 + 2)});
    auto through = std::make_shared<TwinListingLibrary>(*library, "the-photo");

    const RunEvents run = sync(destination.path(), 1, {}, through);

    EXPECT_EQ(run.finished().failed, 0);
    const std::vector<LedgerRow> rows = rowsOf(destination.path());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "the-photo");
    EXPECT_EQ(rows[0].status, "done");
    // The copies of the others went again: every file in the archive is one the ledger names.
    expectArchiveMatchesLedger(destination.path());
}

// Two twins of one photo both get its token name (an earlier run's photo holds the plain one):
// the one whose copy lands first settles last, after the other, which found those bytes under the
// name and took the file as its own, is already recorded. Dropping the later twin's copy must not
// take the file the ledger now names.
class TwinsLibrary final : public TwinListingLibrary {
public:
    explicit TwinsLibrary(PhotoLibrary& inner) : TwinListingLibrary(inner, "the-photo") {}

    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        if (assetOf(resource) == "C") {
            std::lock_guard lock(mutex_);
            copiedC_ = true;
        }
        return ForwardingLibrary::writeResourceData(resource, target, progress);
    }
    // B plans its token name only once C's copy under it is written and being checked; C
    // settles only once B's batch is on its way to the ledger.
    std::string settledIdentifier(const PhotoAsset& asset) override {
        std::unique_lock lock(mutex_);
        // Only guards against hanging the suite; not timing assertions.
        if (asset.localIdentifier == "B") {
            EXPECT_TRUE(changed_.wait_for(lock, std::chrono::minutes(2),
                                          [&] { return settlingC_; }));
        } else if (copiedC_) {
            settlingC_ = true;
            changed_.notify_all();
            EXPECT_TRUE(changed_.wait_for(lock, std::chrono::minutes(2),
                                          [&] { return batchWritten_; }));
        }
        lock.unlock();
        return TwinListingLibrary::settledIdentifier(asset);
    }
    void batchWritten() {
        std::lock_guard lock(mutex_);
        batchWritten_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool copiedC_ = false;
    bool settlingC_ = false;
    bool batchWritten_ = false;
};

TEST_F(ExportEngineTest, ATwinDroppedAfterTheOtherIsRecordedLeavesTheOthersFile) {
    const auto photo = [&](const std::string& id, const std::string& fixture) {
        return photoJson(id, july15, {folder.media(1, "IMG_TWIN.JPG", fixture, "public.jpeg")});
    };
    load({photo("Z", "progressive.jpg")});
    ASSERT_EQ(sync(destination.path(), 1).finished().downloaded, 1);
    load({photo("B", "no-exif.jpg"), photo("C", "no-exif.jpg")});
    auto twins = std::make_shared<TwinsLibrary>(*library);
    engine.setBatchObserver([&](BatchStage reached) {
        if (reached == BatchStage::written) {
            twins->batchWritten();
        }
    });

    const RunEvents run = sync(destination.path(), 2, {}, twins);

    EXPECT_EQ(run.finished().failed, 0);
    const std::optional<LedgerRow> kept = rowOf(destination.path(), "the-photo");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, "done");
    EXPECT_EQ(kept->relativePath, july + "20230715_143012_IMG_TWIN_" +
                                      ArchiveLayout::stableToken("the-photo") + ".JPG");
    EXPECT_EQ(readFile(destination.path() / kept->relativePath), mediaFixture("no-exif.jpg"));
    EXPECT_EQ(rowsOf(destination.path()).size(), 2u);
    expectArchiveMatchesLedger(destination.path());
}

// Whichever of the two is copied first, one is archived: A's copy held back until B's is done,
// then B's held back until A's is done.
TEST_F(ExportEngineTest, AnUnmergedTwinOfAListedAssetArchivesOneCopy) {
    for (const std::string late : {"A", "B"}) {
        SCOPED_TRACE("copied last: " + late);
        const TempDir archive;
        json a = jpeg("A", july15);
        json b = jpeg("B", july15 + 1);
        (late == "A" ? a : b)["resources"][0]["download"] = {{"latencyMs", 300}};
        load({a, b});
        // B's file could not be read at listing, so it was not merged with A's: B is listed
        // provisionally and settles to A's identifier.
        auto through =
            std::make_shared<TwinListingLibrary>(*library, "A", std::set<std::string>{"B"});

        const RunEvents run = sync(archive.path(), 1, {}, through);

        EXPECT_EQ(run.finished().failed, 0);
        const std::vector<LedgerRow> rows = rowsOf(archive.path());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id, "A");
        EXPECT_EQ(rows[0].status, "done");
        expectArchiveMatchesLedger(archive.path());
    }
}

// A batch recorded by the run is seen by the name checks of assets planned after it, once its
// claims are gone: an asset with the same name and the very same bytes, planned after the
// first one's batch, gets a name of its own instead of sharing the first one's file.
TEST_F(ExportEngineTest, AnAssetPlannedAfterARecordedBatchDoesNotShareItsFile) {
    const std::string bytes = test::patternBytes(1500);
    std::vector<json> assets;
    assets.push_back(photoJson(
        "C0", july15, {folder.resource(1, "IMG_1.CR2", bytes, "com.canon.cr2-raw-image")}));
    // Slow fillers keep the later asset from being planned while the first one's claim stands.
    for (int i = 1; i <= 6; ++i) {
        json raw = folder.resource(1, "IMG_F" + std::to_string(i) + ".CR2",
                                   "F" + std::to_string(i) + test::patternBytes(900),
                                   "com.canon.cr2-raw-image");
        raw["download"] = {{"latencyMs", 40}};
        assets.push_back(photoJson("F" + std::to_string(i), july15 + 0.1 * i / 7, {raw}));
    }
    assets.push_back(photoJson(
        "C1", july15 + 0.9, {folder.resource(1, "IMG_1.CR2", bytes, "com.canon.cr2-raw-image")}));
    load(assets);
    engine.setBatchLimits({1, std::int64_t{1} << 40, std::chrono::hours(1)});

    const RunEvents run = sync(destination.path(), 1);

    EXPECT_EQ(run.finished().downloaded, 8);
    const auto first = rowOf(destination.path(), "C0");
    const auto second = rowOf(destination.path(), "C1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->relativePath, july + "20230715_143012_IMG_1.CR2");
    EXPECT_EQ(second->relativePath,
              july + "20230715_143012_IMG_1_" + ArchiveLayout::stableToken("C1") + ".CR2");
    EXPECT_EQ(readFile(destination.path() / second->relativePath), bytes);
}

// The run's periodic checkpoints move what the batches recorded from the ledger's log into the
// ledger itself while the run goes on: otherwise the log would grow with the library, a page
// or more per asset, until the run ends.
TEST_F(ExportEngineTest, ARunsCheckpointsMoveRecordedBatchesIntoTheLedgerWhileItRuns) {
    std::vector<json> assets;
    for (int i = 0; i < 160; ++i) {
        assets.push_back(jpeg("C" + std::to_string(i), july15 + i));
    }
    load(assets);
    const fs::path ledgerFile = destination.path() / SQLiteLedgerStore::fileName;
    engine.setBatchLimits({10, std::int64_t{1} << 40, std::chrono::hours(1)});
    // Two workers may flush batches at once: the observer runs outside the engine's mutex.
    std::mutex counting;
    int batches = 0;
    std::uintmax_t atFirstBatch = 0;
    std::uintmax_t late = 0;
    engine.setBatchObserver([&](BatchStage reached) {
        if (reached != BatchStage::written) {
            return;
        }
        std::lock_guard lock(counting);
        // Past 100 recorded assets a checkpoint is due; by the 15th batch it has been made.
        ++batches;
        if (batches == 1) {
            atFirstBatch = fs::file_size(ledgerFile);
        } else if (batches == 15) {
            late = fs::file_size(ledgerFile);
        }
    });
    const RunEvents run = sync(destination.path(), 1);
    ASSERT_EQ(run.of<ExportEvents::Finished>().size(), 1U);
    ASSERT_GE(batches, 15);
    EXPECT_GT(late, atFirstBatch);
    EXPECT_EQ(rowsOf(destination.path()).size(), 160U);
}

// Copied files are made durable and recorded in batches. A process killed after a batch's files
// are written but before they are flushed, or after the flush but before the ledger transaction,
// leaves rows only for complete files; the next run adopts the unrecorded ones (their bytes are
// the library's) instead of copying them again, and completes.
TEST_F(ExportEngineTest, AProcessKilledInTheMiddleOfABatchLeavesNothingRecordedShort) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const BatchStage stage : {BatchStage::written, BatchStage::durable}) {
        SCOPED_TRACE(stage == BatchStage::written ? "killed before the flush"
                                                  : "killed before the ledger transaction");
        TempDir archive;
        std::vector<json> assets;
        for (int i = 0; i < 6; ++i) {
            assets.push_back(jpeg("K" + std::to_string(i), july15 + i));
        }
        // The previous round's library (still the engine's) would see the catalog rewritten
        // below and reload it; caught in the middle of that by the fork, its thread would leave
        // the child's allocator locked for good.
        engine.prepareRun(nullptr, ResourcePolicy::both, {}, {});
        library.reset();
        load(assets);

        // The forked child has none of this process's threads, so it makes its own library and
        // engine and never destroys an object whose thread stayed behind.
        EXPECT_EXIT(
            {
                ExportEngine killed;
                killed.setBatchLimits({2, std::int64_t{1} << 40, std::chrono::hours(1)});
                std::atomic<int> batches = 0;
                killed.setBatchObserver([&](BatchStage reached) {
                    if (reached == stage && ++batches == 2) {
                        ::raise(SIGKILL);
                    }
                });
                killed.prepareRun(std::make_shared<CatalogLibrary>(folder.catalogPath()),
                                  ResourcePolicy::both, {}, {});
                EventLog log;
                killed.run(1, archive.path(), estimatedTotal, estimatedBytes, log.callback());
                ::_exit(0);
            },
            testing::KilledBySignal(SIGKILL), "");

        // The batch being committed is in the archive unrecorded; every file a row names is
        // whole.
        const auto rows = rowsOf(archive.path());
        EXPECT_LT(rows.size(), 6U);
        EXPECT_GT(archiveFiles(archive.path()).size(), rows.size());
        auto ledger = SQLiteLedgerStore::openIn(archive.path(), true);
        for (const ArchivedFile& file : ledger->archivedFiles()) {
            SCOPED_TRACE(file.relativePath);
            const std::string bytes = readFile(archive.path() / file.relativePath);
            EXPECT_EQ(file.bytes, static_cast<std::int64_t>(bytes.size()));
            EXPECT_EQ(file.digest, ContentHash::of(bytes));
        }
        ledger.reset();

        const RunEvents next = sync(archive.path(), 2, loadDoneOnDiskIDs(archive.path()));

        EXPECT_EQ(next.finished().interruption, std::nullopt);
        EXPECT_EQ(rowsOf(archive.path()).size(), 6U);
        // The files the killed run wrote were adopted under their own names: no second copy.
        expectArchiveMatchesLedger(archive.path());
        EXPECT_EQ(archiveFiles(archive.path()).size(), 6U);
    }
}

TEST_F(ExportEngineTest, FullDiskEndsTheRunAndALaterRunWithRoomCompletes) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    TempDir small;
    if (::mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=512k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Declared after the temporary folder and therefore destroyed before it, so the mount is gone
    // when the folder is removed. It also runs when an ASSERT leaves the test early. Detaching
    // lazily works even if something below is still open.
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small.path()};
    // 2 MiB cannot fit into the 512 KiB mount but does fit once it has been enlarged to 8 MiB.
    const std::string big = test::patternBytes(2 * 1024 * 1024);
    load({jpeg("S1", july15), jpeg("S2", july15 + 1), jpeg("S3", july15 + 2),
          jpeg("S4", july15 + 3),
          photoJson("BIG", july15 + 4,
                    {folder.resource(1, "IMG_BIG.CR2", big, "com.canon.cr2-raw-image")})});
    // BIG starts only once the others are recorded, so it alone meets the full disk; otherwise
    // a small asset's ledger write could fail while BIG's partial file fills the disk, and leave
    // that asset's files unrecorded until the next run.
    EventLog firstLog;
    // Blocks BIG's worker while the others record the four small photos. The hook needs the log,
    // so the log is created first and this test uses prepare and runInto instead of sync.
    auto ordered = std::make_shared<HookedLibrary>(*library, [&](const std::string& asset) {
        if (asset == "BIG") {
            firstLog.waitForAdvanced(4);
        }
    });
    prepare({}, ordered);

    const RunEvents first = runInto(small.path(), 1, firstLog);

    EXPECT_FALSE(first.finished().cancelled);
    // A full disk is reported as an interruption, separate from a stop by the user and from a
    // failed asset.
    EXPECT_EQ(first.finished().interruption, InterruptReason::diskFull);
    EXPECT_EQ(first.finished().downloaded, 4);
    EXPECT_EQ(first.advanced().size(), 4U);
    // Tried once: a full disk is not retried.
    EXPECT_EQ(first.downloadsOf("20230715_143016_IMG_BIG.CR2"), 1);
    // No row at all, in contrast to a download that keeps failing, which is recorded as failed.
    // BIG simply remains outstanding for the next run.
    EXPECT_EQ(rowOf(small.path(), "BIG"), std::nullopt);
    EXPECT_FALSE(fs::exists(small.path() / (july + "20230715_143016_IMG_BIG.CR2")));
    expectArchiveMatchesLedger(small.path());
    EXPECT_EQ(meta(small.path(), "completed_total"), std::nullopt);

    // Room is made; the next sync resumes.
    ASSERT_EQ(::mount("tmpfs", small.path().c_str(), "tmpfs", MS_REMOUNT, "size=8m"), 0);
    const RunEvents second = sync(small.path(), 2, loadDoneOnDiskIDs(small.path()));

    EXPECT_EQ(second.finished().interruption, std::nullopt);
    // Exactly one download: the small photos are recognised as done, and BIG succeeds at the first
    // attempt.
    EXPECT_THAT(second.startedDownloads(), ElementsAre("20230715_143016_IMG_BIG.CR2"));
    EXPECT_EQ(rowOf(small.path(), "BIG")->status, "done");
    EXPECT_EQ(readFile(small.path() / (july + "20230715_143016_IMG_BIG.CR2")), big);
    EXPECT_EQ(meta(small.path(), "completed_total"), 5);
    expectArchiveMatchesLedger(small.path());
}

TEST_F(ExportEngineTest, FailedDownloadsAreRetriedAndAPersistentFailureIsRecorded) {
    json flaky = folder.media(1, "IMG_R.JPG", "no-exif.jpg", "public.jpeg");
    flaky["download"] = {{"failTimes", 1}};
    json failing = folder.media(1, "IMG_F.JPG", "no-exif.jpg", "public.jpeg");
    failing["download"] = {{"failAlways", true}};
    load({photoJson("R", july15, {flaky}), photoJson("F", july15 + 1, {failing})});

    const RunEvents run = sync(destination.path(), 1);

    // R fails once and then succeeds, which makes two starts. F uses up its three attempts and is
    // then recorded as failed.
    EXPECT_EQ(run.downloadsOf("20230715_143012_IMG_R.JPG"), 2);
    EXPECT_EQ(run.downloadsOf("20230715_143013_IMG_F.JPG"), 3);
    EXPECT_EQ(rowOf(destination.path(), "R")->status, "done");
    const auto failedRow = rowOf(destination.path(), "F");
    ASSERT_TRUE(failedRow);
    EXPECT_EQ(failedRow->status, "failed");
    EXPECT_EQ(failedRow->error, "The network connection was lost.");

    // Searched for by its flag because the two assets run on different workers and may finish in
    // either order.
    std::optional<ActivityItem> failedItem;
    for (const auto& event : run.advanced()) {
        if (event.item && event.item->failed) {
            failedItem = event.item;
        }
    }
    ASSERT_TRUE(failedItem);
    EXPECT_EQ(failedItem->relativePath, july + "20230715_143013_IMG_F.JPG");
    EXPECT_EQ(failedItem->note, "couldn't download — will retry");
    EXPECT_EQ(failedItem->errorDetail, "The network connection was lost.");
    EXPECT_EQ(run.finished().downloaded, 1);
    EXPECT_EQ(run.finished().failed, 1);
    // The failed attempts left nothing behind.
    expectArchiveMatchesLedger(destination.path());
}

} // namespace
} // namespace harbory
