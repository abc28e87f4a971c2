/*
 * Drives the export of single assets from made-up catalogs and checks what ends up on disk, in the
 * SQLite ledger, in the emitted events and among the claimed paths. A test builds JSON assets,
 * loads them into a CatalogLibrary and calls exportOne or exportInto, which take the engine mutex,
 * run exportAsset and pass its outcome to recorded for the flush, the ledger write and the release
 * of claims. Wrappers around the library and the ledger hold a download back, add a sidecar or
 * make ledger writes fail. Engine state, its mutex and the event list live in the fixture, so
 * exports within one test share ids, claims and cancellation, while each test starts with new
 * ones.
 */
#include "engine/AssetExport.h"

#include "core/ArchiveLayout.h"
#include "core/ContentHash.h"
#include "core/LedgerError.h"
#include "core/SQLiteLedgerStore.h"
#include "engine/DurableBatch.h"
#include "engine/ResourceSelection.h"
#include "engine/SidecarExport.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/photos/UniqueFd.h"
#include "engine/tests/CatalogTestSupport.h"
#include "engine/tests/ExportTestSupport.h"
#include "engine/tests/FailingDisk.h"

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::CatalogFolder;
using test::readFile;
using test::TempDir;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// 2023-07-15 14:30:12 UTC; the tests run in UTC.
constexpr double july15 = 1689431412.0;
// Folder of every asset dated july15: year, then year-month, then year-month-day. File names in it
// start with the same moment as 20230715_143012.
const std::string july = "2023/2023-07/2023-07-15/";
// Assets without a date are filed under the epoch's day. Their file names carry the stamp
// 19700101_120000, so noon and not midnight.
const std::string undated = "1970/1970-01/1970-01-01/";

std::string fixture(const std::string& name) {
    return test::mediaFixture(name);
}

// Expected names are built with the same function the archive layout offers, so the tests check
// where the token stands in a name, not what its characters are.
std::string token(const std::string& identifier) {
    return ArchiveLayout::stableToken(identifier);
}

// Holds every resource download of one asset until opened, so a test can act while that asset's
// worker waits in a transfer with the engine mutex released.
class GatedLibrary final : public test::ForwardingLibrary {
public:
    // Keeps using the inner library for the real transfer, so that library must outlive this
    // object.
    GatedLibrary(PhotoLibrary& inner, std::string heldAsset)
        : ForwardingLibrary(inner), heldAsset_(std::move(heldAsset)) {}

    // Runs on the exporting thread. Downloads of other assets pass straight through, which lets a
    // second export finish while the held one waits.
    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        if (assetOf(resource) == heldAsset_) {
            // The lock covers just the wait. It is gone before the transfer below starts, so the
            // gate's mutex is never held during a copy.
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            // The predicate guards against spurious wakeups and against open having run before
            // this wait. As open_ is never set back, later downloads of the held asset, such as a
            // paired video or a retry, go through without stopping.
            changed_.wait(lock, [&] { return open_; });
        }
        return ForwardingLibrary::writeResourceData(resource, target, progress);
    }

    // Returns at once if the download has already been reached, because held_ stays true. There is
    // no timeout: the held asset must really start a download on another thread, or this blocks
    // forever.
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_; });
    }
    // Has to be called before joining the worker, which otherwise stays in its wait and never
    // ends.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    const std::string heldAsset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};

// Forwards to a real ledger; markDone and markFailed can be made to fail the way a read-only or
// damaged ledger file does. Keeps the last record handed to markDone.
class RecordingLedger final : public LedgerStore {
public:
    // Does not own the inner ledger, which must outlive this wrapper.
    explicit RecordingLedger(LedgerStore& inner) : inner_(inner) {}

    // Covers markDone, recordAll, markFailed and recordSidecars. Reads, setMeta and recordDigests
    // still reach the real ledger.
    bool failWrites = false;
    // With failWrites: fail as SQLite does when the disk is full, not as a read-only ledger.
    bool diskFull = false;
    // Filled by markDone and by recordAll, and only after the failWrites check, so a refused write
    // leaves it as it was.
    std::optional<ExportedAsset> lastDone;

    // Throws on each call; the callers test failWrites first. The two exceptions lead to different
    // stops: the LedgerError carrying SQLITE_FULL is expected to surface as diskFull, the plain
    // runtime_error as ledgerWriteFailed with this text as its detail.
    void failIfAsked() const {
        if (diskFull) {
            throw LedgerError::writeFailed(
                SQLiteError("step failed", "database or disk is full", SQLITE_FULL));
        }
        throw std::runtime_error("attempt to write a readonly database");
    }

    bool isDone(const std::string& id) override { return inner_.isDone(id); }
    std::optional<std::int64_t> doneByteSize(const std::string& id) override {
        return inner_.doneByteSize(id);
    }
    bool isPathTaken(const std::string& path, const std::string& excluding) override {
        return inner_.isPathTaken(path, excluding);
    }
    bool isPathOf(const std::string& path, const std::string& id) override {
        return inner_.isPathOf(path, id);
    }
    void markDone(const ExportedAsset& asset, double syncedAt) override {
        if (failWrites) {
            failIfAsked();
        }
        lastDone = asset;
        inner_.markDone(asset, syncedAt);
    }
    // Keeps the last entry of the batch that holds a done record. Entries without one leave
    // lastDone untouched, so a batch of failures alone does not clear it.
    void recordAll(const std::vector<LedgerEntry>& entries, double syncedAt) override {
        if (failWrites) {
            failIfAsked();
        }
        for (const LedgerEntry& entry : entries) {
            if (entry.done) {
                lastDone = entry.done;
            }
        }
        inner_.recordAll(entries, syncedAt);
    }
    void markFailed(const std::string& id, const std::string& filename,
                    std::optional<double> creationDate, std::int64_t bytes,
                    const std::string& error, double syncedAt, std::int64_t width,
                    std::int64_t height, const std::string& kind, bool isLive,
                    const AssetFacts& facts) override {
        if (failWrites) {
            failIfAsked();
        }
        inner_.markFailed(id, filename, creationDate, bytes, error, syncedAt, width, height, kind,
                          isLive, facts);
    }
    LedgerCounts counts() override { return inner_.counts(); }
    std::int64_t doneBytes() override { return inner_.doneBytes(); }
    std::unordered_set<std::string> doneIDs() override { return inner_.doneIDs(); }
    void setMeta(const std::string& key, std::int64_t value) override {
        inner_.setMeta(key, value);
    }
    std::optional<std::int64_t> metaInt(const std::string& key) override {
        return inner_.metaInt(key);
    }
    std::vector<ArchivedFile> archivedFiles() override { return inner_.archivedFiles(); }
    std::optional<LedgerRow> doneRow(const std::string& id) override { return inner_.doneRow(id); }
    std::vector<ArchivedSidecar> sidecarsOf(const std::string& id) override {
        return inner_.sidecarsOf(id);
    }
    void recordSidecars(const std::vector<ArchivedSidecar>& sidecars) override {
        if (failWrites) {
            failIfAsked();
        }
        inner_.recordSidecars(sidecars);
    }
    void recordDigests(const std::vector<ArchivedFile>& files) override {
        inner_.recordDigests(files);
    }
    std::vector<LedgerRow> rows(const std::optional<std::string>& status) override {
        return inner_.rows(status);
    }
    std::unordered_map<std::string, AssetFacts> assetFacts() override {
        return inner_.assetFacts();
    }
    void exportCSV(const std::filesystem::path& to, LedgerReport::Columns columns) override {
        inner_.exportCSV(to, columns);
    }
    void checkpoint() override { inner_.checkpoint(); }
    void close() override { inner_.close(); }

private:
    LedgerStore& inner_;
};

// Shared setup for the export tests. Catalog files, archive, ledger, engine state and events are
// members, so GoogleTest builds them anew for each test and nothing carries over between tests.
class AssetExportTest : public testing::Test {
protected:
    // An archive folder together with the ledger opened in it. Tests that need several independent
    // archives create further ones locally.
    struct Destination {
        Destination() : ledger(SQLiteLedgerStore::openIn(dir.path(), false)) {}
        const fs::path& root() const { return dir.path(); }

        // Must stay declared before the ledger: the constructor opens the ledger in this folder,
        // and on destruction the ledger is gone before the folder is.
        TempDir dir;
        std::unique_ptr<SQLiteLedgerStore> ledger;
    };

    void SetUp() override {
        // Failing assets are tried three times, so a tiny delay keeps the retry tests quick.
        state.retryBaseDelay = std::chrono::milliseconds(1);
        state.emitEvent = [this](const ExportEvent& event) {
            // Events have a lock of their own, since std::mutex is not recursive: the handler then
            // works whether or not its caller holds the engine mutex.
            std::lock_guard lock(eventsMutex);
            events.push_back(event);
        };
    }

    // Builds one resource with the given bytes. As the tests use the type numbers, 1 is the
    // original still, 2 the original movie, 4 the JPEG beside a raw file, 5 the edited still, 7
    // the adjustment data, 9 a Live Photo's movie and 10 its edited movie.
    json resource(int type, const std::string& name, const std::string& bytes,
                  const std::string& uti = {}) {
        return folder.resource(type, name, bytes, uti);
    }
    json media(int type, const std::string& name, const std::string& fixtureName,
               const std::string& uti = {}) {
        return folder.media(type, name, fixtureName, uti);
    }

    // The default 40 by 30 matches the small image fixtures. The export compares a still's pixels
    // with this size, so a test with another size either expects a failure or uses a raw original.
    // Zero by zero stands for a library that knows no size.
    static json photo(const std::string& id, std::optional<double> created, json resources,
                      std::int64_t width = 40, std::int64_t height = 30) {
        return test::photoJson(id, created, std::move(resources), width, height);
    }

    // Takes a vector: a braced list of one json value would otherwise copy that value instead
    // of making an array of it.
    void load(const std::vector<json>& assets) {
        // The catalog has to be on disk before the library opens it. Wrapper libraries refer to
        // the object created here, so build them after load and do not call load again while one
        // is in use.
        folder.writeCatalog({{"assets", json(assets)}});
        library = std::make_unique<CatalogLibrary>(folder.catalogPath());
    }

    // The id must be in the loaded catalog, because exportInto dereferences the result.
    AssetPtr assetNamed(const std::string& id) const {
        for (const auto& asset : library->fetchAssets(AssetSortOrder::creationDateAscending)) {
            if (asset->localIdentifier == id) {
                return asset;
            }
        }
        // ADD_FAILURE and not FAIL, since FAIL returns without a value and cannot be used in a
        // function that returns one.
        ADD_FAILURE() << "no asset " << id;
        return nullptr;
    }

    // Exports into a Destination with its own ledger. Leave through null to download from the
    // plain library; generation matters only to tests that set state.cancelledGeneration.
    AssetOutcome exportOne(const std::string& id, Destination& to, PhotoLibrary* through = nullptr,
                           long long generation = 1) {
        return exportInto(id, to.root(), *to.ledger, through, generation);
    }
    // Takes root and ledger separately, so a test can point the copies at a missing, full or
    // read-only folder while the ledger stays on a working disk, or wrap the ledger while the
    // folder stays normal.
    AssetOutcome exportInto(const std::string& id, const fs::path& root, LedgerStore& ledger,
                            PhotoLibrary* through = nullptr, long long generation = 1) {
        const AssetPtr asset = assetNamed(id);
        // The resource list comes from the plain library even when through is given; the wrapper
        // is what exportAsset itself works with.
        const ResourceList resources = library->resources(*asset);
        // Taken before state is first read, here for the policy. exportAsset receives the lock so
        // that it can let go of it during a transfer, which is what allows two exports to overlap
        // in these tests.
        std::unique_lock lock(mutex);
        const std::int64_t bytes = expectedBytes(*asset, resources, state.policy);
        AssetOutcome outcome =
            exportAsset(state, lock, through ? *through : *library, generation, *asset,
                        *asset, resources, bytes, root, ledger);
        // The lock object lives until this call has returned, as releasing the claims changes the
        // shared state.
        return recorded(std::move(outcome), asset->localIdentifier, root, ledger);
    }

    // What the engine does with a copied asset's batch of one: flush, record, release claims.
    AssetOutcome recorded(AssetOutcome outcome, const std::string& id, const fs::path& root,
                          LedgerStore& ledger) {
        // Points into outcome itself, so outcome must not be moved or reassigned until the entry
        // has been taken out below.
        std::optional<LedgerEntry>* toRecord = nullptr;
        if (auto* processed = std::get_if<AssetOutcomes::Processed>(&outcome)) {
            toRecord = &processed->toRecord;
        } else if (auto* sidecars = std::get_if<AssetOutcomes::SidecarsOnly>(&outcome)) {
            toRecord = &sidecars->toRecord;
        }
        // Cancelled and aborted outcomes, and results with no entry to record, pass through
        // unchanged. No claims are released here, so on these paths exportAsset must have dropped
        // them already; the tests check that with claimsEmpty.
        if (toRecord == nullptr || !*toRecord) {
            return outcome;
        }
        // Copies the entry before the reset on the next line. After it the returned outcome holds
        // no entry, so the same record cannot be written a second time.
        const PendingWork work{id, **toRecord, {}, 0};
        toRecord->reset();
        const UniqueFd archive(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // The flush comes before the ledger write. The other way round, a row could say done for
        // bytes that a power cut still takes away.
        std::optional<AssetOutcomes::Aborted> stop = makeDurable(archive.get(), root);
        // A failed flush skips the ledger altogether, which leaves the files unrecorded for a
        // later run to find.
        if (!stop) {
            stop = recordBatch(ledger, {work});
        }
        // Released after the ledger write, so a name passes from being claimed to being recorded
        // without a gap in which another asset could take it. Done on failure too, or the names
        // would stay blocked.
        releaseClaims(state, id);
        if (stop) {
            return *stop;
        }
        return outcome;
    }

    // The destination's ledger is opened in the same folder, yet tests expect just the copied
    // files in this list. Some compare it in order, with a dot before an underscore: IMG_5.MOV
    // comes before IMG_5_edited.mov.
    static std::vector<std::string> archiveFiles(const fs::path& root) {
        return test::archiveFiles(root);
    }

    // An empty result means the ledger has no row for the asset, which is how tests tell an
    // aborted or cancelled export from a failed one.
    static std::optional<LedgerRow> rowOf(SQLiteLedgerStore& ledger, const std::string& id) {
        return test::ledgerRow(ledger, id);
    }

    // The archive file names of the downloads that started, in order: each download reports
    // the fraction 0 once when it begins.
    std::vector<std::string> startedDownloads() {
        // Guards events, which an export on another thread may still be adding to. A file that is
        // kept starts no download and so adds no name; each retry adds the name again.
        std::lock_guard lock(eventsMutex);
        std::vector<std::string> names;
        for (const auto& event : events) {
            if (const auto* progress = std::get_if<ExportEvents::AssetProgress>(&event);
                progress != nullptr && progress->fraction == 0.0) {
                names.push_back(progress->filename);
            }
        }
        return names;
    }

    // Takes the bare file name, without the date folders.
    long downloadsOf(const std::string& name) {
        const auto names = startedDownloads();
        return std::count(names.begin(), names.end(), name);
    }

    // Returns a reference into the outcome, so a temporary outcome may be used only within the
    // same expression. For any other kind of outcome it reports a failure and returns an empty
    // static result, which lets the test go on instead of crashing.
    static const AssetOutcomes::Processed& processed(const AssetOutcome& outcome) {
        static const AssetOutcomes::Processed none;
        const auto* result = std::get_if<AssetOutcomes::Processed>(&outcome);
        EXPECT_NE(result, nullptr) << "outcome index " << outcome.index();
        return result != nullptr ? *result : none;
    }

    // Locks the engine mutex itself, so it must not be called while the test holds it. Expected to
    // be true after every finished export, whatever its outcome.
    bool claimsEmpty() {
        std::lock_guard lock(mutex);
        return state.inFlightPaths.empty();
    }

    // Asset "V": a movie with adjustment data and no full-size edited video, so its edit is
    // rendered (from render.mp4).
    void loadEditedVideoToRender() {
        json video =
            photo("V", july15,
                  {media(2, "IMG_5.MOV", "h264-faststart.mov", "com.apple.quicktime-movie"),
                   resource(7, "Adjustments.plist", "<plist/>")},
                  1920, 1080);
        // photo builds the common JSON; media type 2 makes it a video, which the ledger row later
        // shows as its kind.
        video["mediaType"] = 2;
        // The file that stands in for the rendered edit. Tests compare the archived edit with this
        // fixture byte for byte.
        video["render"] = {{"file", folder.blob("render.mp4", fixture("hevc-index-at-end.mp4"))}};
        load({video});
    }

    // Declared first, so UTC is in force before any other member is built and until all of them
    // are gone. Expected names contain local times, and 14:30:12 holds only in UTC.
    test::ScopedTimeZone timeZone{"UTC"};
    CatalogFolder folder;
    Destination destination;
    // Empty until load. Declared after folder, so the library is destroyed before the catalog it
    // was opened from.
    std::unique_ptr<CatalogLibrary> library;

    // Plays the engine mutex and guards state. Tests with a worker thread must hold it to read
    // claims or to set the cancelled generation.
    std::mutex mutex;
    EngineState state;
    // Guards events only.
    std::mutex eventsMutex;
    std::vector<ExportEvent> events;
};

json livePhoto(json asset) {
    return test::livePhotoJson(std::move(asset));
}

// The plain successful path, checked from the returned item to the file, its modification time and
// each ledger column. The stamp in the name follows from july15: 1689431412 is 14:30:12 on 15 July
// 2023.
TEST_F(AssetExportTest, CopiesAPhotoAndRecordsItWithTheLibrarysFacts) {
    json asset = photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")});
    asset["favorite"] = true;
    asset["location"] = {{"latitude", 48.8584}, {"longitude", 2.2945}};
    load({asset});
    // Albums come from the engine state, keyed by asset id, and not from the catalog entry.
    state.albumsByID = AlbumMap{{"A", {"Paris", "Summer"}}};

    const auto outcome = exportOne("A", destination);

    const auto& result = processed(outcome);
    const std::string path = july + "20230715_143012_IMG_1.JPG";
    const auto size = static_cast<std::int64_t>(fixture("no-exif.jpg").size());
    EXPECT_EQ(result.size, size);
    // Ids come from a counter in the shared state, so the first export of a test gets 1.
    EXPECT_EQ(result.item.id, 1);
    EXPECT_EQ(result.item.filename, "IMG_1.JPG");
    EXPECT_EQ(result.item.relativePath, path);
    EXPECT_EQ(result.item.date, timestampFromSeconds(july15));
    EXPECT_EQ(result.item.bytes, size);
    EXPECT_FALSE(result.item.failed);
    EXPECT_EQ(result.item.note, std::nullopt);
    EXPECT_EQ(readFile(destination.root() / path), fixture("no-exif.jpg"));
    // Dated with the asset's date.
    const auto modified =
        std::chrono::file_clock::to_sys(fs::last_write_time(destination.root() / path));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count(),
              static_cast<long long>(july15));

    const auto row = rowOf(*destination.ledger, "A");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "done");
    EXPECT_EQ(row->relativePath, path);
    EXPECT_EQ(row->bytes, size);
    EXPECT_EQ(row->width, 40);
    EXPECT_EQ(row->height, 30);
    EXPECT_EQ(row->kind, "photo");
    EXPECT_TRUE(row->isFavorite);
    EXPECT_EQ(row->latitude, 48.8584);
    EXPECT_EQ(row->longitude, 2.2945);
    EXPECT_THAT(row->albums, ElementsAre("Paris", "Summer"));
    EXPECT_TRUE(claimsEmpty());
}

// Covers both sources of a collision: names claimed in memory by a running export, and names in a
// finished row. The still and its movie take the token together, so their names go on matching.
TEST_F(AssetExportTest, NameClaimedByAnotherWorkerOrRecordedInTheLedgerGetsTheTokenOnAllNames) {
    // Three Live Photos taken in the same second with the same file names.
    std::vector<json> assets;
    for (const char* id : {"A", "B", "C"}) {
        assets.push_back(livePhoto(photo(id, july15,
                                         {media(1, "IMG_1.HEIC", "plain-40x30.heic", "public.heic"),
                                          media(9, "IMG_1.MOV", "h264-faststart.mov")})));
    }
    load(assets);
    GatedLibrary gated(*library, "A");

    // A plans, claims and then waits in its first download with the engine mutex released.
    AssetOutcome outcomeA;
    std::thread worker([&] { outcomeA = exportOne("A", destination, &gated); });
    // Claims exist only once A has planned its names, so the test must not look at them or start B
    // before A is in its download.
    gated.waitUntilHeld();
    {
        // The block ends before B is exported, because exportInto locks the same mutex on this
        // thread.
        std::lock_guard lock(mutex);
        // If the claim were missing, this lookup would insert an empty one, and the claimsEmpty
        // check at the end would fail as well.
        EXPECT_EQ(state.inFlightPaths[july + "20230715_143012_IMG_1.HEIC"], "A");
        EXPECT_EQ(state.inFlightPaths[july + "20230715_143012_IMG_1.MOV"], "A");
    }
    // A has no ledger row yet, so the claims alone make B step aside. B uses the ungated library
    // and finishes while A still waits.
    const auto outcomeB = exportOne("B", destination);
    gated.open();
    // outcomeA is written by the worker and may be read only after this join.
    worker.join();
    // C is planned after A was recorded: the ledger makes it collide.
    const auto outcomeC = exportOne("C", destination);

    EXPECT_EQ(processed(outcomeA).item.relativePath, july + "20230715_143012_IMG_1.HEIC");
    EXPECT_EQ(processed(outcomeB).item.relativePath,
              july + "20230715_143012_IMG_1_" + token("B") + ".HEIC");
    EXPECT_EQ(processed(outcomeC).item.relativePath,
              july + "20230715_143012_IMG_1_" + token("C") + ".HEIC");
    // The main path is checked above through the item; the row shows that the movie got the same
    // token.
    for (const char* id : {"B", "C"}) {
        const auto row = rowOf(*destination.ledger, id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->pairedRelativePath, july + "20230715_143012_IMG_1_" + token(id) + ".MOV");
        EXPECT_TRUE(row->isLive);
    }
    EXPECT_THAT(archiveFiles(destination.root()),
                UnorderedElementsAre(july + "20230715_143012_IMG_1.HEIC",
                                     july + "20230715_143012_IMG_1.MOV",
                                     july + "20230715_143012_IMG_1_" + token("B") + ".HEIC",
                                     july + "20230715_143012_IMG_1_" + token("B") + ".MOV",
                                     july + "20230715_143012_IMG_1_" + token("C") + ".HEIC",
                                     july + "20230715_143012_IMG_1_" + token("C") + ".MOV"));
    EXPECT_EQ(readFile(destination.root() / (july + "20230715_143012_IMG_1.HEIC")),
              fixture("plain-40x30.heic"));
    EXPECT_TRUE(claimsEmpty());
}

// The second export finds its own name in the ledger. A row of the same asset does not count as
// taken, so the plain name stays and no token is added.
TEST_F(AssetExportTest, ReExportCollidingOnlyWithItsOwnRowKeepsItsNamesAndFiles) {
    load({photo("A", july15, {media(1, "IMG_1.PNG", "gradient.png", "public.png")}, 0, 0)});

    const auto first = exportOne("A", destination);
    // Taken between the two exports; an unchanged count afterwards proves that the second one
    // downloaded nothing.
    const auto downloadsAfterFirst = startedDownloads().size();
    const auto second = exportOne("A", destination);

    EXPECT_EQ(processed(first).item.relativePath, july + "20230715_143012_IMG_1.PNG");
    EXPECT_EQ(processed(second).item.relativePath, july + "20230715_143012_IMG_1.PNG");
    // An export that keeps its file still uses up an id.
    EXPECT_EQ(processed(second).item.id, 2);
    // The complete file from the first export is kept, not fetched again.
    EXPECT_EQ(startedDownloads().size(), downloadsAfterFirst);
    EXPECT_THAT(archiveFiles(destination.root()), ElementsAre(july + "20230715_143012_IMG_1.PNG"));
    const auto rows = destination.ledger->rows();
    ASSERT_EQ(rows.size(), 1U);
    // The library knows no size; the file's own is recorded.
    EXPECT_EQ(rows[0].width, 40);
    EXPECT_EQ(rows[0].height, 30);
}

// An undated asset gets the token between stamp and name even when nothing collides, as U1 shows.
// When it fails, the reported path is the one without the token, although the downloads ran under
// the name with it.
TEST_F(AssetExportTest, UndatedAssetsGetTheTokenPrefixButTheirFailuresPointAtThePlainName) {
    json failing = resource(1, "IMG_0001.JPG", fixture("no-exif.jpg"), "public.jpeg");
    failing["download"] = {{"failAlways", true},
                           {"errorMessage", "The network connection was lost."}};
    load({photo("U1", std::nullopt, {media(1, "IMG_0001.JPG", "no-exif.jpg", "public.jpeg")}),
          photo("U2", std::nullopt, {media(1, "IMG_0001.JPG", "no-exif.jpg", "public.jpeg")}),
          photo("U3", std::nullopt, {failing})});

    const auto first = exportOne("U1", destination);
    const auto second = exportOne("U2", destination);
    const auto third = exportOne("U3", destination);

    EXPECT_EQ(processed(first).item.relativePath,
              undated + "19700101_120000_" + token("U1") + "_IMG_0001.JPG");
    EXPECT_EQ(processed(second).item.relativePath,
              undated + "19700101_120000_" + token("U2") + "_IMG_0001.JPG");
    EXPECT_EQ(processed(first).item.date, std::nullopt);

    const auto& failed = processed(third);
    EXPECT_TRUE(failed.item.failed);
    EXPECT_EQ(failed.item.relativePath, undated + "19700101_120000_IMG_0001.JPG");
    EXPECT_EQ(failed.item.note, "couldn't download — will retry");
    EXPECT_EQ(failed.item.errorDetail, "The network connection was lost.");
    // The size expected from the catalog is reported although no byte was kept, so a failed asset
    // still counts with its size.
    EXPECT_EQ(failed.item.bytes, failed.size);
    EXPECT_EQ(failed.size, static_cast<std::int64_t>(fixture("no-exif.jpg").size()));
    const auto row = rowOf(*destination.ledger, "U3");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "failed");
    EXPECT_EQ(row->error, "The network connection was lost.");
    EXPECT_EQ(row->creationDate, std::nullopt);
    // Three attempts, and nothing of them left behind.
    const std::string name = "19700101_120000_" + token("U3") + "_IMG_0001.JPG";
    EXPECT_EQ(downloadsOf(name), 3);
    // The two files belong to U1 and U2.
    EXPECT_EQ(archiveFiles(destination.root()).size(), 2U);
}

// Runs one edited photo through the three policies. When only the edit is exported, it becomes the
// main path and the edited path stays empty; the edited path is filled only when both files are
// written.
TEST_F(AssetExportTest, EveryPolicyOnAnEditedPhoto) {
    struct Case {
        ResourcePolicy policy;
        std::vector<std::string> files;
        std::string relativePath;
        std::optional<std::string> editedRelativePath;
    };
    const std::string original = july + "20230715_143012_IMG_2.HEIC";
    // The edit keeps the original's base name but takes the extension of its own resource, jpeg
    // and not HEIC.
    const std::string edited = july + "20230715_143012_IMG_2_edited.jpeg";
    const std::vector<Case> cases = {
        {ResourcePolicy::originals, {original}, original, std::nullopt},
        {ResourcePolicy::edited, {edited}, edited, std::nullopt},
        {ResourcePolicy::both, {original, edited}, original, edited},
    };
    load({photo("E", july15,
                {media(1, "IMG_2.HEIC", "plain-40x30.heic", "public.heic"),
                 media(5, "FullSizeRender.jpeg", "progressive.jpg", "public.jpeg"),
                 resource(7, "Adjustments.plist", "<plist/>")})});

    for (const auto& [policy, files, relativePath, editedRelativePath] : cases) {
        SCOPED_TRACE(static_cast<int>(policy));
        // A fresh archive and ledger per case. With a shared one, files and rows of the previous
        // policy would show up in the next comparison.
        Destination to;
        state.policy = policy;

        const auto outcome = exportOne("E", to);

        EXPECT_EQ(processed(outcome).item.relativePath, relativePath);
        // An exact list, so it also shows that the adjustment data is not written as a file.
        EXPECT_EQ(archiveFiles(to.root()), files);
        const auto row = rowOf(*to.ledger, "E");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->relativePath, relativePath);
        EXPECT_EQ(row->editedRelativePath, editedRelativePath);
    }
}

// No policy is set here, so this relies on both being the default in EngineState. The stills are
// fetched before the movies, and within each pair the original comes before the edit.
TEST_F(AssetExportTest, EditedLivePhotoUnderBothWritesFourFilesInOrder) {
    load({livePhoto(photo("L", july15,
                          {media(1, "IMG_3.HEIC", "plain-40x30.heic", "public.heic"),
                           media(9, "IMG_3.MOV", "h264-faststart.mov"),
                           media(5, "FullSizeRender.jpeg", "no-exif.jpg", "public.jpeg"),
                           media(10, "FullSizeRender.mov", "hevc-index-at-end.mp4"),
                           resource(7, "Adjustments.plist", "<plist/>")}))});

    const auto outcome = exportOne("L", destination);

    const std::string base = july + "20230715_143012_IMG_3";
    EXPECT_EQ(processed(outcome).item.relativePath, base + ".HEIC");
    EXPECT_THAT(startedDownloads(),
                ElementsAre("20230715_143012_IMG_3.HEIC", "20230715_143012_IMG_3_edited.jpeg",
                            "20230715_143012_IMG_3.MOV", "20230715_143012_IMG_3_edited.mov"));
    EXPECT_EQ(readFile(destination.root() / (base + "_edited.mov")),
              fixture("hevc-index-at-end.mp4"));
    const auto row = rowOf(*destination.ledger, "L");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isLive);
    EXPECT_EQ(row->pairedRelativePath, base + ".MOV");
    EXPECT_EQ(row->editedRelativePath, base + "_edited.jpeg");
    EXPECT_EQ(row->editedPairedRelativePath, base + "_edited.mov");
    // The row adds up the four archived files. The adjustment data is not part of the sum.
    const auto allBytes = fixture("plain-40x30.heic").size() +
                          fixture("h264-faststart.mov").size() + fixture("no-exif.jpg").size() +
                          fixture("hevc-index-at-end.mp4").size();
    EXPECT_EQ(row->bytes, static_cast<std::int64_t>(allBytes));
}

TEST_F(AssetExportTest, EditedVideoWithoutFullSizeResourceIsRendered) {
    loadEditedVideoToRender();

    const auto outcome = exportOne("V", destination);

    const std::string base = july + "20230715_143012_IMG_5";
    EXPECT_EQ(processed(outcome).item.relativePath, base + ".MOV");
    EXPECT_THAT(archiveFiles(destination.root()), ElementsAre(base + ".MOV", base + "_edited.mov"));
    // The edit has no resource to download, so equal bytes here show that the file came from the
    // render. It is stored as .mov although the source is named render.mp4.
    EXPECT_EQ(readFile(destination.root() / (base + "_edited.mov")),
              fixture("hevc-index-at-end.mp4"));
    const auto row = rowOf(*destination.ledger, "V");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->kind, "video");
    EXPECT_EQ(row->editedRelativePath, base + "_edited.mov");
    // A video's size comes from the library, not from its file.
    EXPECT_EQ(row->width, 1920);
    EXPECT_EQ(row->height, 1080);
}

// Both assets hold the same unreadable bytes and claim 6000 by 4000 pixels. Only the type differs:
// the raw one passes on its byte count, the one declared as JPEG fails the image check.
TEST_F(AssetExportTest, RawOriginalIsVerifiedBySizeAlone) {
    // Not an image the inspector can read, and far from the library's pixel size.
    const std::string rawBytes = test::patternBytes(5000);
    load(
        {photo("R", july15,
               {resource(1, "IMG_4.CR2", rawBytes, "com.canon.cr2-raw-image"),
                media(4, "IMG_4.JPG", "no-exif.jpg", "public.jpeg")},
               6000, 4000),
         photo("J", july15 + 60, {resource(1, "IMG_6.JPG", rawBytes, "public.jpeg")}, 6000, 4000)});

    const auto raw = exportOne("R", destination);
    const auto notRaw = exportOne("J", destination);

    EXPECT_FALSE(processed(raw).item.failed);
    const auto row = rowOf(*destination.ledger, "R");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "done");
    EXPECT_EQ(row->relativePath, july + "20230715_143012_IMG_4.CR2");
    // The 40 by 30 JPEG beside the raw file is accepted too, although the library gives the asset
    // as 6000 by 4000.
    EXPECT_EQ(row->alternateRelativePath, july + "20230715_143012_IMG_4.JPG");
    EXPECT_EQ(row->width, 6000);
    EXPECT_TRUE(processed(notRaw).item.failed);
}

// The download itself succeeds, but the file has 40 by 30 pixels where the library says 4032 by
// 3024. The failed row keeps the library's size, not that of the rejected file.
TEST_F(AssetExportTest, PixelSizeMismatchIsRetriedThreeTimesThenRecordedFailed) {
    load({photo("M", july15, {media(1, "IMG_7.JPG", "no-exif.jpg", "public.jpeg")}, 4032, 3024)});

    const auto outcome = exportOne("M", destination);

    const auto& result = processed(outcome);
    EXPECT_TRUE(result.item.failed);
    EXPECT_EQ(result.item.relativePath, july + "20230715_143012_IMG_7.JPG");
    EXPECT_EQ(result.item.errorDetail,
              "Exported file did not match the original's full resolution.");
    // Every attempt fetched the file again, because the failed check removed it.
    EXPECT_THAT(startedDownloads(),
                ElementsAre("20230715_143012_IMG_7.JPG", "20230715_143012_IMG_7.JPG",
                            "20230715_143012_IMG_7.JPG"));
    EXPECT_THAT(archiveFiles(destination.root()), IsEmpty());
    const auto row = rowOf(*destination.ledger, "M");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, "failed");
    EXPECT_EQ(row->error, "Exported file did not match the original's full resolution.");
    EXPECT_EQ(row->width, 4032);
    EXPECT_EQ(row->height, 3024);
    EXPECT_TRUE(claimsEmpty());
}

// The still is valid and already recorded for this asset, but the paired movie cannot be verified.
// Since the row makes the still the asset's own file, the failed attempt removes it together with
// the movie.
TEST_F(AssetExportTest, VerificationFailureRemovesFilesKeptFromAnEarlierRun) {
    load({livePhoto(photo("P", july15,
                          {media(1, "IMG_8.HEIC", "plain-40x30.heic", "public.heic"),
                           media(9, "IMG_8.MOV", "no-tracks.mov")}))});
    // A complete original from an earlier run, recorded as this asset's.
    const std::string relative = july + "20230715_143012_IMG_8.HEIC";
    const fs::path kept = destination.root() / relative;
    fs::create_directories(kept.parent_path());
    test::writeFile(kept, fixture("plain-40x30.heic"));
    ExportedAsset earlier;
    earlier.id = "P";
    earlier.filename = "IMG_8.HEIC";
    earlier.relativePath = relative;
    earlier.kind = "photo";
    // This row is what separates the case from an adopted file. Without it the still would have to
    // stay.
    destination.ledger->markDone(earlier, 1);

    const auto outcome = exportOne("P", destination);

    EXPECT_EQ(processed(outcome).item.errorDetail,
              "The Live Photo's paired video didn't verify as a playable movie.");
    EXPECT_THAT(archiveFiles(destination.root()), IsEmpty());
    // The kept original was trusted once, then fetched again by the later attempts.
    EXPECT_EQ(downloadsOf("20230715_143012_IMG_8.HEIC"), 2);
}

// An asset whose row says done is copied again when one of its files is gone. A file of it still
// there is kept only while it holds the bytes recorded for it: one changed since (same size,
// other bytes) is copied again from the library, and its damage is never recorded as the file's
// digest.
TEST_F(AssetExportTest, AKeptFileThatNoLongerHoldsItsRecordedBytesIsCopiedAgain) {
    const std::string raw = test::patternBytes(7000);
    load({photo("R", july15,
                {resource(1, "IMG_3.CR2", raw, "com.canon.cr2-raw-image"),
                 media(4, "IMG_3.JPG", "no-exif.jpg", "public.jpeg")})});
    ASSERT_FALSE(processed(exportOne("R", destination)).item.failed);
    const fs::path original = destination.root() / (july + "20230715_143012_IMG_3.CR2");
    ASSERT_TRUE(test::readFile(original) == raw);
    std::string damaged = raw;
    // Flips one bit in the middle. The file stays 7000 bytes long, so a comparison of sizes sees
    // no change.
    damaged[3500] = static_cast<char>(damaged[3500] ^ 0x10);
    test::writeFile(original, damaged);
    // Leaves the damaged original as the one file still in place, so the second export has to
    // decide whether to keep it.
    fs::remove(destination.root() / (july + "20230715_143012_IMG_3.JPG"));

    const auto outcome = exportOne("R", destination);

    EXPECT_FALSE(processed(outcome).item.failed);
    EXPECT_TRUE(test::readFile(original) == raw);
    for (const ArchivedFile& file : destination.ledger->archivedFiles()) {
        SCOPED_TRACE(file.relativePath);
        // Compared with the bytes now on disk, so the row and the file must agree; the second
        // check rules out that they agree on the damaged content.
        EXPECT_EQ(file.digest,
                  ContentHash::of(test::readFile(destination.root() / file.relativePath)));
        EXPECT_NE(file.digest, ContentHash::of(damaged));
    }
}

// The same for an edited video rendered by an earlier run: a render changed since it was recorded
// is rendered again instead of being recorded with its damage.
TEST_F(AssetExportTest, AKeptRenderThatNoLongerHoldsItsRecordedBytesIsRenderedAgain) {
    loadEditedVideoToRender();
    ASSERT_FALSE(processed(exportOne("V", destination)).item.failed);
    const std::string base = july + "20230715_143012_IMG_5";
    const fs::path render = destination.root() / (base + "_edited.mov");
    std::string damaged = readFile(render);
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
    test::writeFile(render, damaged);
    // With the original movie gone, the damaged render is the only file of the asset that could be
    // kept.
    fs::remove(destination.root() / (base + ".MOV"));

    const auto outcome = exportOne("V", destination);

    EXPECT_FALSE(processed(outcome).item.failed);
    EXPECT_TRUE(readFile(render) == fixture("hevc-index-at-end.mp4"));
    for (const ArchivedFile& file : destination.ledger->archivedFiles()) {
        SCOPED_TRACE(file.relativePath);
        EXPECT_EQ(file.digest, ContentHash::of(readFile(destination.root() / file.relativePath)));
        EXPECT_NE(file.digest, ContentHash::of(damaged));
    }
}

// A file nobody recorded is never removed, even when the asset it was adopted for fails.
TEST_F(AssetExportTest, VerificationFailureLeavesAnAdoptedFileAlone) {
    load({livePhoto(photo("P", july15,
                          {media(1, "IMG_8.HEIC", "plain-40x30.heic", "public.heic"),
                           media(9, "IMG_8.MOV", "no-tracks.mov")}))});
    const fs::path found = destination.root() / (july + "20230715_143012_IMG_8.HEIC");
    fs::create_directories(found.parent_path());
    test::writeFile(found, fixture("plain-40x30.heic"));

    const auto outcome = exportOne("P", destination);

    EXPECT_TRUE(processed(outcome).item.failed);
    EXPECT_THAT(archiveFiles(destination.root()), ElementsAre(july + "20230715_143012_IMG_8.HEIC"));
    EXPECT_EQ(test::readFile(found), fixture("plain-40x30.heic"));
}

// One scripted failure, then success: two downloads start, and the row ends as done with no trace
// of the first attempt.
TEST_F(AssetExportTest, FailureThatClearsOnTheSecondAttemptIsCopied) {
    json flaky = media(1, "IMG_9.JPG", "no-exif.jpg", "public.jpeg");
    flaky["download"] = {{"failTimes", 1}};
    load({photo("F", july15, {flaky})});

    const auto outcome = exportOne("F", destination);

    EXPECT_FALSE(processed(outcome).item.failed);
    EXPECT_EQ(startedDownloads().size(), 2U);
    EXPECT_EQ(rowOf(*destination.ledger, "F")->status, "done");
    EXPECT_EQ(readFile(destination.root() / (july + "20230715_143012_IMG_9.JPG")),
              fixture("no-exif.jpg"));
}

// An asset with nothing to copy counts as a failure of that asset and does not stop the run. With
// an empty file name, the reported path ends in two underscores after the stamp.
TEST_F(AssetExportTest, AssetWithoutResourcesIsRecordedFailed) {
    load({photo("N", july15, json::array())});

    const auto outcome = exportOne("N", destination);

    const auto& result = processed(outcome);
    EXPECT_TRUE(result.item.failed);
    EXPECT_EQ(result.item.filename, "");
    EXPECT_EQ(result.item.relativePath, july + "20230715_143012__");
    EXPECT_EQ(result.size, 0);
    EXPECT_EQ(rowOf(*destination.ledger, "N")->error,
              "No exportable original resource was found for this asset.");
    EXPECT_THAT(archiveFiles(destination.root()), IsEmpty());
}

// Generation 4 is cancelled before its export begins, so it stops while generation 5 goes through
// with the same state.
TEST_F(AssetExportTest, CancelledGenerationStopsBeforeAnythingIsWritten) {
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")})});
    state.cancelledGeneration = 4;

    const auto outcome = exportOne("A", destination, nullptr, 4);
    // A later run is not affected by an earlier run's stop.
    const auto laterRun = exportOne("A", destination, nullptr, 5);

    EXPECT_TRUE(std::holds_alternative<AssetOutcomes::Cancelled>(outcome));
    // The cancelled export used up an id as well: the counter stands at 2 and the later run's item
    // is number 2.
    EXPECT_EQ(state.seq, 2);
    EXPECT_FALSE(processed(laterRun).item.failed);
    EXPECT_EQ(processed(laterRun).item.id, 2);
}

// The stop arrives while the first attempt is in its transfer. Without it, this download would be
// tried three times and recorded as failed; with it there is one attempt and no row.
TEST_F(AssetExportTest, CancelDuringAFailingDownloadRecordsNothing) {
    json failing = media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg");
    failing["download"] = {{"failAlways", true}};
    load({photo("A", july15, {failing})});
    GatedLibrary gated(*library, "A");

    AssetOutcome outcome;
    std::thread worker([&] { outcome = exportOne("A", destination, &gated, 1); });
    gated.waitUntilHeld();
    {
        // Released at the end of the block, before the gate opens. The worker needs this mutex
        // after its download, so holding it across the join would block both threads.
        std::lock_guard lock(mutex);
        state.cancelledGeneration = 1;
    }
    gated.open();
    worker.join();

    EXPECT_TRUE(std::holds_alternative<AssetOutcomes::Cancelled>(outcome));
    EXPECT_EQ(startedDownloads().size(), 1U);
    EXPECT_EQ(rowOf(*destination.ledger, "A"), std::nullopt);
    EXPECT_THAT(archiveFiles(destination.root()), IsEmpty());
    EXPECT_TRUE(claimsEmpty());
}

// The ledger stays in its usual folder and remains writable, so the missing archive root alone
// causes the stop. The whole run is aborted, not just this asset marked as failed.
TEST_F(AssetExportTest, MissingDestinationAbortsAndIsNotRecreated) {
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")})});
    const fs::path unplugged = destination.root() / "unplugged";

    const auto outcome = exportInto("A", unplugged, *destination.ledger);

    const auto* aborted = std::get_if<AssetOutcomes::Aborted>(&outcome);
    ASSERT_NE(aborted, nullptr);
    EXPECT_EQ(aborted->reason, InterruptReason::destinationUnavailable);
    EXPECT_FALSE(fs::exists(unplugged));
    EXPECT_EQ(rowOf(*destination.ledger, "A"), std::nullopt);
    EXPECT_TRUE(claimsEmpty());
}

// Copies 512 KiB onto a 64 KiB tmpfs while the ledger lives on another disk, so it is the copy
// that runs out of space. Skipped where mounting is not possible.
TEST_F(AssetExportTest, FullDiskAbortsWithoutLedgerRowOrPartialFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    TempDir small;
    if (::mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Unmounts on every way out of the test, failed assertions included. Declared after the
    // TempDir, so it runs before that folder is removed; the lazy unmount works even if something
    // on the mount is still open.
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small.path()};
    load({photo(
        "A", july15,
        {resource(1, "IMG_1.CR2", test::patternBytes(512 * 1024), "com.canon.cr2-raw-image")})});

    const auto outcome = exportInto("A", small.path(), *destination.ledger);

    const auto* aborted = std::get_if<AssetOutcomes::Aborted>(&outcome);
    ASSERT_NE(aborted, nullptr);
    EXPECT_EQ(aborted->reason, InterruptReason::diskFull);
    // At once: no further attempts.
    EXPECT_EQ(startedDownloads().size(), 1U);
    EXPECT_EQ(rowOf(*destination.ledger, "A"), std::nullopt);
    EXPECT_THAT(archiveFiles(small.path()), IsEmpty());
    EXPECT_TRUE(claimsEmpty());
}

// Every file of the asset is recorded with the byte count and digest of the bytes it holds.
TEST_F(AssetExportTest, RecordsEachFilesBytesAndDigest) {
    load({photo("R", july15,
                {resource(1, "IMG_3.CR2", test::patternBytes(7000), "com.canon.cr2-raw-image"),
                 media(4, "IMG_3.JPG", "no-exif.jpg", "public.jpeg")})});
    RecordingLedger ledger(*destination.ledger);

    const auto outcome = exportInto("R", destination.root(), ledger);

    EXPECT_FALSE(processed(outcome).item.failed);
    // Must stop the test here if nothing was recorded, since the lines below dereference the
    // optional.
    ASSERT_TRUE(ledger.lastDone);
    ASSERT_EQ(ledger.lastDone->files.size(), 2U);
    for (const ArchivedFile& file : ledger.lastDone->files) {
        SCOPED_TRACE(file.relativePath);
        const std::string bytes = test::readFile(destination.root() / file.relativePath);
        EXPECT_EQ(file.assetId, "R");
        EXPECT_EQ(file.bytes, static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(file.digest, ContentHash::of(bytes));
    }
}

// A ledger that cannot record stops the run: the asset is neither counted nor reported copied,
// and its complete files stay for the next run to adopt.
TEST_F(AssetExportTest, FailingLedgerWritesAbortTheRunInsteadOfCountingTheAsset) {
    json failing = media(1, "IMG_2.JPG", "no-exif.jpg", "public.jpeg");
    failing["download"] = {{"failAlways", true}};
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")}),
          photo("F", july15, {failing})});
    RecordingLedger ledger(*destination.ledger);
    ledger.failWrites = true;

    for (const std::string id : {"A", "F"}) {
        SCOPED_TRACE(id);
        const auto outcome = exportInto(id, destination.root(), ledger);

        const auto* aborted = std::get_if<AssetOutcomes::Aborted>(&outcome);
        ASSERT_NE(aborted, nullptr);
        EXPECT_EQ(aborted->reason, InterruptReason::ledgerWriteFailed);
        EXPECT_EQ(aborted->detail, "attempt to write a readonly database");
        EXPECT_EQ(rowOf(*destination.ledger, id), std::nullopt);
    }
    // A's complete file stays although it has no row. F leaves nothing behind.
    EXPECT_THAT(archiveFiles(destination.root()), ElementsAre(july + "20230715_143012_IMG_1.JPG"));
    EXPECT_TRUE(claimsEmpty());
}

// Two names that differ only in case are one file on a case-insensitive disk: the second asset
// takes the suffix even when the first finished long before, whatever the timing of the run.
TEST_F(AssetExportTest, ACaseVariantOfAFinishedAssetsNameTakesTheSuffix) {
    load({photo("A", july15, {media(1, "IMG_7000.jpg", "no-exif.jpg", "public.jpeg")}),
          photo("B", july15, {media(1, "IMG_7000.JPG", "no-exif.jpg", "public.jpeg")})});

    for (const std::string id : {"A", "B"}) {
        ASSERT_TRUE(std::holds_alternative<AssetOutcomes::Processed>(
            exportInto(id, destination.root(), *destination.ledger)))
            << id;
    }

    EXPECT_EQ(rowOf(*destination.ledger, "A")->relativePath, july + "20230715_143012_IMG_7000.jpg");
    EXPECT_EQ(rowOf(*destination.ledger, "B")->relativePath,
              july + "20230715_143012_IMG_7000_" + token("B") + ".JPG");
}

// The ledger is the first write to meet a full disk more often than not; the user must hear that
// the disk is full, which freeing space mends, not that the ledger failed.
TEST_F(AssetExportTest, LedgerWriteOnAFullDiskStopsTheRunAsDiskFull) {
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")})});
    RecordingLedger ledger(*destination.ledger);
    ledger.failWrites = true;
    ledger.diskFull = true;

    const auto outcome = exportInto("A", destination.root(), ledger);

    const auto* aborted = std::get_if<AssetOutcomes::Aborted>(&outcome);
    ASSERT_NE(aborted, nullptr);
    EXPECT_EQ(aborted->reason, InterruptReason::diskFull);
    EXPECT_EQ(rowOf(*destination.ledger, "A"), std::nullopt);
}

// A date folder replaced by a link fails the asset; nothing is written where the link points.
TEST_F(AssetExportTest, LinkInPlaceOfADateFolderFailsTheAssetAndWritesNothingThere) {
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")})});
    TempDir outside;
    for (const std::string level : {"2023", "2023/2023-07", "2023/2023-07/2023-07-15"}) {
        SCOPED_TRACE(level);
        // Clears what the previous round left. remove_all deletes a symbolic link itself and does
        // not follow it, so the folder it points to is untouched.
        fs::remove_all(destination.root() / "2023");
        // Creates real folders above the link, so that the link is the only unusual part of the
        // path.
        fs::create_directories((destination.root() / level).parent_path());
        fs::create_symlink(outside.path(), destination.root() / level);

        const auto outcome = exportOne("A", destination);

        EXPECT_TRUE(processed(outcome).item.failed);
        EXPECT_THAT(processed(outcome).item.errorDetail.value_or(""),
                    testing::HasSubstr("is a symbolic link"));
        EXPECT_TRUE(fs::is_empty(outside.path()));
        // The link is also not replaced by a real folder.
        EXPECT_TRUE(fs::is_symlink(destination.root() / level));
    }
}

// A disk mounted on a date folder is not the archive's disk: the batch's flush of the archive's
// disk would never reach the copies written there, so they could be recorded while a power cut
// can still take them. The asset fails and nothing is written onto that disk.
TEST_F(AssetExportTest, ADateFolderOnAnotherDiskFailsTheAssetAndWritesNothingThere) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")})});
    const fs::path mounted = destination.root() / "2023/2023-07";
    fs::create_directories(mounted);
    if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Refers to the local path declared above it and is destroyed first, so the disk is unmounted
    // before the fixture removes the archive folder.
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mounted};

    const auto outcome = exportOne("A", destination);

    EXPECT_TRUE(processed(outcome).item.failed);
    EXPECT_THAT(processed(outcome).item.errorDetail.value_or(""),
                testing::HasSubstr("another disk"));
    EXPECT_EQ(rowOf(*destination.ledger, "A")->status, "failed");
    // Not even the day folder, which would lie on the mounted disk, was created.
    EXPECT_TRUE(fs::is_empty(mounted));
    EXPECT_TRUE(claimsEmpty());
}

// Gives every asset one sidecar, with fixed bytes.
class SidecarLibrary final : public test::ForwardingLibrary {
public:
    // The resource object is made by the member's initializer, which runs before this body, so it
    // can be given its name here.
    explicit SidecarLibrary(PhotoLibrary& inner) : ForwardingLibrary(inner) {
        sidecar_->originalFilename = "IMG_1.JPG.xmp";
    }

    // Ties the sidecar to the asset's first resource, so the asset must have at least one.
    SidecarList sidecars(const PhotoAsset& asset) const override {
        return {AssetSidecar{sidecar_, resources(asset).front(), "1"}};
    }
    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        // Recognises the sidecar by address, not by name. This works because the same shared
        // object is handed out each time; a copy of it would be forwarded to the inner library.
        if (&resource != sidecar_.get()) {
            return ForwardingLibrary::writeResourceData(resource, target, progress);
        }
        test::writeFile(target, bytes);
        return static_cast<std::int64_t>(bytes.size());
    }

    // Public so that a test can compare the archived sidecar with it.
    const std::string bytes = "<x:xmpmeta><xmp:Rating>3</xmp:Rating></x:xmpmeta>";

private:
    std::shared_ptr<AssetResource> sidecar_ = std::make_shared<AssetResource>();
};

// A sidecar copied by a run that ended before its batch was flushed is found by the next run
// holding the same bytes. Those bytes may still be only in memory: they are recorded with a
// flushed batch like a copy, never at once. Here the disk loses its writes, so they never are.
TEST_F(AssetExportTest, ASidecarLeftUnrecordedIsRecordedOnlyWithAFlushedBatch) {
    test::FailingDisk disk;
    if (!disk.ready()) {
        GTEST_SKIP() << "needs root, a loop device and mkfs.ext2";
    }
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")})});
    // The photo is copied and recorded while the disk still works, so only the sidecar is left to
    // handle.
    ASSERT_FALSE(processed(exportInto("A", disk.root(), *destination.ledger)).item.failed);
    SidecarLibrary sidecars(*library);
    const AssetPtr asset = assetNamed("A");
    // Each call takes the mutex anew and lets go of it on return, as two separate runs would.
    auto refresh = [&] {
        std::unique_lock lock(mutex);
        return refreshSidecars(state, lock, sidecars, *asset, disk.root(), *destination.ledger);
    };
    // The run that copies the sidecar ends before its batch is flushed and recorded.
    const AssetOutcome first = refresh();
    const auto* copied = std::get_if<AssetOutcomes::SidecarsOnly>(&first);
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->toRecord);
    ASSERT_EQ(copied->toRecord->sidecars.size(), 1U);
    EXPECT_EQ(test::readFile(disk.root() / copied->toRecord->sidecars.front().relativePath),
              sidecars.bytes);
    // From here on the disk cannot keep what is written to it, so the flush in the next step must
    // fail.
    disk.fail();

    const AssetOutcome next = recorded(refresh(), "A", disk.root(), *destination.ledger);

    const auto* aborted = std::get_if<AssetOutcomes::Aborted>(&next);
    ASSERT_NE(aborted, nullptr) << "outcome index " << next.index();
    EXPECT_THAT(destination.ledger->sidecarsOf("A"), IsEmpty());
}

// A reachable archive that refuses writes is not a lost disk: the run stops naming the folder.
TEST_F(AssetExportTest, ReadOnlyArchiveStopsTheRunWithItsOwnReasonAndFolder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a read-only bind mount needs root";
    }
    load({photo("A", july15, {media(1, "IMG_1.JPG", "no-exif.jpg", "public.jpeg")})});
    TempDir archive;
    // Made while the folder is still writable. The year folder then exists, and the first thing to
    // be refused is creating the month folder in it, so 2023 is the folder the abort names.
    fs::create_directory(archive / "2023");
    // Takes two calls, because Linux ignores the read-only flag when a bind mount is first made
    // and applies it only on a remount. If the second call fails, the first mount is undone before
    // skipping.
    if (::mount(archive.path().c_str(), archive.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, archive.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                nullptr) != 0) {
        ::umount2(archive.path().c_str(), MNT_DETACH);
        GTEST_SKIP() << "cannot make a read-only bind mount here";
    }
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{archive.path()};

    const auto outcome = exportInto("A", archive.path(), *destination.ledger);

    const auto* aborted = std::get_if<AssetOutcomes::Aborted>(&outcome);
    ASSERT_NE(aborted, nullptr);
    EXPECT_EQ(aborted->reason, InterruptReason::destinationReadOnly);
    EXPECT_EQ(aborted->detail, (archive / "2023").string());
}

} // namespace
} // namespace harbory
