/*
 * Runs resource downloads and edited video renders into temporary archive folders and checks the
 * resulting files, digests, progress events and errors. Bytes first go to a sibling with the
 * suffix .part and then move to the final name, so most tests end by listing the folder to prove
 * that no partial file stayed behind. Two kinds of source feed the engine: a catalog library
 * reading real files, and ScriptedLibrary, which plays back chosen progress values, failures and
 * render handler calls. Render tests may run those calls on another thread, so they must join the
 * library's threads before they read its counters. The last tests cover the single-claim guard,
 * sizes on disk and file dates.
 */
#include "engine/ResourceTransfer.h"

#include "core/ContentHash.h"
#include "engine/ExportError.h"
#include "engine/photos/CatalogLibrary.h"
#include "engine/tests/CatalogTestSupport.h"
#include "engine/tests/ExportTestSupport.h"

#include <atomic>
#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::CatalogFolder;
using test::readFile;
using test::resourceJson;
using test::TempDir;
using test::writeFile;
using testing::ElementsAre;
using testing::IsEmpty;

// Collects the assetProgress events of a download as (file name, fraction) pairs.
struct ProgressLog {
    // Guards the events while callbacks run. Tests read the vector directly once the transfer has
    // returned.
    std::mutex lock;
    std::vector<std::pair<std::string, double>> events;

    // The returned callback points back at this log, so the log has to outlive the transfer that
    // uses it.
    EmitCallback callback() {
        return [this](const ExportEvent& event) {
            const auto* progress = std::get_if<ExportEvents::AssetProgress>(&event);
            // A fatal assertion returns from the lambda, so an event of another type is reported
            // as a failure and not dereferenced below.
            ASSERT_NE(progress, nullptr);
            std::lock_guard guard(lock);
            events.emplace_back(progress->filename, progress->fraction);
        };
    }
    std::vector<double> fractions() {
        std::lock_guard guard(lock);
        std::vector<double> values;
        for (const auto& event : events) {
            values.push_back(event.second);
        }
        return values;
    }
};

// The error `action` throws as T; fails the test when it throws nothing or something else.
template <typename T, typename Action> std::optional<T> errorOf(Action action) {
    try {
        action();
    } catch (const T& error) {
        // Returns a copy, so the caller can check the error after the handler has ended.
        return error;
    } catch (const std::exception& other) {
        // Records the failure without leaving the test. The empty result then stops the caller at
        // its ASSERT_TRUE.
        ADD_FAILURE() << "unexpected error: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "no error";
    return std::nullopt;
}

std::string describe(const std::exception_ptr& failure) {
    // Rethrowing a null exception_ptr is undefined, so the case without an error has to be
    // answered first.
    if (!failure) {
        return "no error";
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Lists names of any kind, including .part files and links, which lets one comparison prove both
// what is there and what is not. Directory order is unspecified, so the names are sorted before
// tests compare them in sequence.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A photo library whose resource writes and render requests do exactly what a test scripts:
// the progress values to report, whether the write then fails, and the sequence of render
// handler calls (possibly from another thread after the request has returned).
class ScriptedLibrary final : public PhotoLibrary {
public:
    // One call of the render handler. The two members are independent, so a script can also send a
    // session together with an error, or neither of them.
    struct RenderCall {
        bool withSession = false;
        std::optional<ExportSessionInfo> info;
    };

    // The delivery threads use this object's members, and destroying a std::thread that is still
    // joinable ends the program, so they are joined first.
    ~ScriptedLibrary() override { joinDeliveries(); }

    // Waits until every scripted handler call and export has run.
    void joinDeliveries() {
        for (auto& thread : threads_) {
            thread.join();
        }
        // Lets the destructor call this again after a test already has: a thread can be joined
        // only once.
        threads_.clear();
    }

    std::string displayName() const override { return "Scripted"; }
    long authorizationStatus() const override { return AuthorizationStatus::authorized; }
    void requestAuthorization(std::function<void(long)> handler) override {
        handler(AuthorizationStatus::authorized);
    }
    void registerChangeObserver(std::function<void()>) override {}
    AssetFetchResult fetchAssets(AssetSortOrder) const override { return {}; }
    std::vector<CollectionPtr> fetchAlbums() const override { return {}; }
    AssetFetchResult fetchAssets(const AssetCollection&) const override { return {}; }
    ResourceList resources(const PhotoAsset&) const override { return {}; }

    // Plays a write in the order a real one could fail: some bytes reach the target, progress is
    // reported, and then it either throws or finishes with the full contents.
    std::int64_t writeResourceData(const AssetResource&, const fs::path& target,
                                   const ProgressHandler& progress) override {
        ++writes;
        // Tells whether the target already held bytes; a new, empty file gives false. The size
        // query throws when the path does not exist, so the engine has to have created the target
        // before this call.
        targetExistedAtWrite = fs::file_size(target) > 0;
        // Leaves something on disk before a possible failure, so that a test can see whether the
        // engine cleans it up.
        writeFile(target, "partial");
        for (double value : progressValues) {
            if (progress) {
                progress(value);
            }
        }
        if (writeError) {
            throw *writeError;
        }
        writeFile(target, contents);
        // The claim may differ from what was written. With contents of 8 bytes and a claim of 12,
        // the engine gets a count that the file does not match.
        return claimedBytes.value_or(static_cast<std::int64_t>(contents.size()));
    }

    void requestExportSession(const PhotoAsset&, ExportSessionResultHandler handler) override {
        ++renderRequests;
        // The handler is captured by value because the delivery may run after this function has
        // returned.
        auto deliver = [this, handler] {
            for (const auto& call : renderCalls) {
                std::shared_ptr<VideoExportSession> session;
                if (call.withSession) {
                    // Each session is created for one call and this function drops its reference
                    // after it. From then on it lives only as long as the receiver holds on to it.
                    session = std::make_shared<Session>(*this);
                }
                handler(session, call.info);
            }
            // Deferred exports finish only after the handler has heard everything, as a
            // slow render would.
            std::vector<std::function<void()>> pending;
            {
                // The queue is taken over under the lock but run outside it. A completion that led
                // to another deferred export would otherwise lock the same mutex twice.
                std::lock_guard guard(pendingLock_);
                pending.swap(pendingExports_);
            }
            for (auto& finishExport : pending) {
                finishExport();
            }
        };
        if (renderOnOtherThread) {
            // The request returns at once and the handler runs concurrently with the caller.
            // Without this flag the whole script has run before the request returns, including
            // deferred exports.
            threads_.emplace_back(deliver);
        } else {
            deliver();
        }
    }

    // Written by a successful write or render.
    std::string contents = "complete";
    // What the write says it copied, when not the size of `contents` (a short write).
    std::optional<std::int64_t> claimedBytes;
    std::vector<double> progressValues;
    std::optional<PlatformError> writeError;
    // Played in order, one handler call per entry. An empty list means that the handler is never
    // called.
    std::vector<RenderCall> renderCalls;
    bool renderOnOtherThread = false;
    // Queues the work of exportTo until the last handler call has been made, so that exportTo
    // returns before its completion runs.
    bool deferExports = false;
    ExportSessionStatus exportStatus = ExportSessionStatus::completed;
    std::optional<PlatformError> exportError;

    // The counters are atomic because the delivery thread may raise them while the test thread is
    // still in the engine.
    std::atomic<int> writes{0};
    std::atomic<int> renderRequests{0};
    std::atomic<int> exports{0};
    bool targetExistedAtWrite = false;

private:
    // Like the platform's session, it counts on its caller to keep it alive until the export
    // completes.
    class Session final : public VideoExportSession {
    public:
        explicit Session(ScriptedLibrary& owner) : owner_(owner) {}
        void exportTo(const fs::path& output, ProgressHandler,
                      ExportCompletion completion) override {
            ++owner_.exports;
            // Holds a bare pointer to the session, not a shared one, so a deferred export works
            // only if the caller still owns the session by then. Output and completion are copied
            // because exportTo may have returned already.
            auto finish = [this, output, completion] {
                // An unsuccessful export also leaves a file, so the tests can tell whether the
                // engine removes it.
                writeFile(output, owner_.exportStatus == ExportSessionStatus::completed
                                      ? owner_.contents
                                      : "half a movie");
                completion(owner_.exportStatus, owner_.exportError);
            };
            if (owner_.deferExports) {
                // exportTo may run on a delivery thread, so the shared queue is only touched under
                // its lock.
                std::lock_guard guard(owner_.pendingLock_);
                owner_.pendingExports_.push_back(finish);
            } else {
                finish();
            }
        }

    private:
        // A reference, so the library has to outlive its sessions.
        ScriptedLibrary& owner_;
    };

    std::vector<std::thread> threads_;
    std::mutex pendingLock_;
    std::vector<std::function<void()>> pendingExports_;
};

// Forwards to a library and runs a hook after each write, before the engine moves the file.
class HookLibrary final : public test::ForwardingLibrary {
public:
    HookLibrary(PhotoLibrary& inner, std::function<void()> hook)
        : ForwardingLibrary(inner), hook_(std::move(hook)) {}
    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        // A write that throws skips the hook. The count goes back unchanged, so the engine's own
        // checks behave as they would without this wrapper.
        const std::int64_t count = ForwardingLibrary::writeResourceData(resource, target, progress);
        hook_();
        return count;
    }

private:
    std::function<void()> hook_;
};

// Builds a resource for ScriptedLibrary, which ignores it when writing. The size therefore only
// matters to the engine and may disagree with the contents.
AssetResource resourceOfSize(std::optional<std::int64_t> size) {
    AssetResource resource;
    resource.originalFilename = "IMG_1.HEIC";
    resource.fileSize = size;
    return resource;
}

// --- fetchResource and downloads through a catalog library ---------------------------------

// A catalog with one asset whose only resource holds `bytes` and reports `reportedSize`.
struct CatalogResource {
    // The blob and the catalog have to be on disk before the library opens them. The reported size
    // is stored as given and need not match the bytes, which lets tests separate the two.
    CatalogResource(const std::string& bytes, std::optional<std::int64_t> reportedSize,
                    json download = json::object()) {
        auto entry = resourceJson(1, "IMG_1.HEIC", folder.blob("IMG_1.HEIC", bytes), reportedSize);
        // An empty object leaves the key out, so the catalog entry carries no download script.
        if (!download.empty()) {
            entry["download"] = std::move(download);
        }
        folder.writeCatalog({{"assets", {{{"id", "A"}, {"resources", {entry}}}}}});
        library = std::make_unique<CatalogLibrary>(folder.catalogPath());
        asset = library->fetchAssets(AssetSortOrder::creationDateAscending).first();
        resource = library->resources(*asset).at(0);
    }

    // Declared first and so destroyed last: the folder is still there while the library and its
    // objects go away.
    CatalogFolder folder;
    std::unique_ptr<CatalogLibrary> library;
    AssetPtr asset;
    ResourcePtr resource;
};

TEST(ResourceTransferTest, KeepsOnlyItsOwnFileWhoseSizeMatchesTheReportedSize) {
    const std::string bytes = test::patternBytes(4000);
    // In a case, no reported size means unknown, and no existing value means that the name is
    // free.
    struct Case {
        const char* name;
        std::optional<std::int64_t> reportedSize;
        std::optional<std::string> existing;
        bool downloaded;
    };
    // The reported size decides, not the source, which holds 4000 bytes in each case. A size of 0
    // does not count as a match even for an empty file, so that case is downloaded again, just
    // like the one with an unknown size.
    const Case cases[] = {
        // Same size, different bytes: proves the file was kept and not fetched again.
        {"same size", 4000, std::string(4000, 'x'), false},
        {"one byte short", 4000, std::string(3999, 'x'), true},
        {"one byte long", 4000, std::string(4001, 'x'), true},
        {"size unknown", std::nullopt, std::string(4000, 'x'), true},
        {"empty file, size zero", 0, std::string(), true},
        {"no file", 4000, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogResource source(bytes, c.reportedSize);
        TempDir archive;
        const ArchiveFolder folder = ArchiveFolder::openRoot(archive.path());
        const std::string name = "20230715_143012_IMG_1.HEIC";
        if (c.existing) {
            writeFile(archive / name, *c.existing);
        }
        ProgressLog log;

        auto placed = fetchResource(*source.library, *source.resource, folder, name,
                                    ExistingFile::ownFile, log.callback());

        ASSERT_TRUE(placed);
        // A kept file is judged by its own bytes. In the first case the digest is that of 4000 x
        // characters and not that of the source.
        const std::string expected = c.downloaded ? bytes : *c.existing;
        EXPECT_EQ(readFile(archive / name), expected);
        EXPECT_EQ(placed->location, archive / name);
        EXPECT_EQ(placed->bytes, static_cast<std::int64_t>(expected.size()));
        EXPECT_EQ(placed->digest, ContentHash::of(expected));
        if (c.downloaded) {
            EXPECT_EQ(placed->origin, PlacedFile::Origin::written);
            ASSERT_FALSE(log.events.empty());
            // The last event carries the name in the archive, not the resource's original
            // filename.
            EXPECT_EQ(log.events.back(), std::make_pair(name, 1.0));
        } else {
            EXPECT_EQ(placed->origin, PlacedFile::Origin::kept);
            // Keeping a file transfers nothing and so reports no progress.
            EXPECT_THAT(log.events, IsEmpty());
        }
        EXPECT_THAT(entries(archive.path()), ElementsAre(name));
    }
}

// A file the ledger does not attribute to the asset is never removed or replaced, whatever its
// size: only identical bytes are taken as the asset's own.
TEST(ResourceTransferTest, UnattributedFileIsAdoptedOnlyWhenItHoldsTheResourcesBytes) {
    const std::string bytes = test::patternBytes(4000);
    std::string oneByteFlipped = bytes;
    // Changes one bit and keeps the length at 4000, so only a comparison of the contents can tell
    // the two files apart.
    oneByteFlipped[1234] ^= 0x20;
    struct Case {
        const char* name;
        std::string existing;
        bool adopted;
    };
    const Case cases[] = {
        {"identical", bytes, true},
        {"same size, one byte differs", oneByteFlipped, false},
        {"shorter", bytes.substr(0, 3999), false},
        {"empty", std::string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogResource source(bytes, 4000);
        TempDir archive;
        const ArchiveFolder folder = ArchiveFolder::openRoot(archive.path());
        writeFile(archive / "IMG_1.HEIC", c.existing);

        // The empty callback also shows that a fetch works without anyone listening to progress.
        auto placed = fetchResource(*source.library, *source.resource, folder, "IMG_1.HEIC",
                                    ExistingFile::foreignFile, {});

        // A refusal is an empty result and not an exception, which leaves it to the caller to
        // decide what happens next.
        EXPECT_EQ(placed.has_value(), c.adopted);
        if (placed) {
            EXPECT_EQ(placed->origin, PlacedFile::Origin::adopted);
            EXPECT_EQ(placed->bytes, 4000);
            EXPECT_EQ(placed->digest, ContentHash::of(bytes));
        }
        // Holds for both outcomes: adopting takes the file as it is, and refusing leaves it alone.
        EXPECT_EQ(readFile(archive / "IMG_1.HEIC"), c.existing);
        EXPECT_THAT(entries(archive.path()), ElementsAre("IMG_1.HEIC")) << "no .part left";
    }
}

// A file that appears under a free name between planning and the move is not replaced either.
TEST(ResourceTransferTest, FileAppearingUnderAFreeNameIsJudgedAsUnattributed) {
    CatalogResource source("resource bytes", 14);
    TempDir archive;
    const ArchiveFolder folder = ArchiveFolder::openRoot(archive.path());
    // The hook runs after the resource has been written to its .part file, so the name is taken at
    // the last moment before the move although the call below says that nothing exists.
    HookLibrary library(*source.library, [&] { writeFile(archive / "IMG_1.HEIC", "someone's"); });

    auto placed =
        fetchResource(library, *source.resource, folder, "IMG_1.HEIC", ExistingFile::none, {});

    EXPECT_FALSE(placed);
    EXPECT_EQ(readFile(archive / "IMG_1.HEIC"), "someone's");
    EXPECT_THAT(entries(archive.path()), ElementsAre("IMG_1.HEIC"));
}

TEST(ResourceTransferTest, LinkOrFolderUnderAnArchiveNameIsNeverKeptOrWrittenThrough) {
    const std::string bytes = test::patternBytes(300);
    // The refusal must not depend on what the caller believes about the name, so the three values
    // have to give the same error.
    for (const ExistingFile existing :
         {ExistingFile::none, ExistingFile::ownFile, ExistingFile::foreignFile}) {
        SCOPED_TRACE(static_cast<int>(existing));
        CatalogResource source(bytes, 300);
        TempDir archive;
        TempDir outside;
        // The right size and even the right bytes: a link is still not an archived file.
        writeFile(outside / "target", bytes);
        fs::create_symlink(outside / "target", archive / "IMG_1.HEIC");
        const ArchiveFolder folder = ArchiveFolder::openRoot(archive.path());

        auto error = errorOf<PlatformError>([&] {
            fetchResource(*source.library, *source.resource, folder, "IMG_1.HEIC", existing, {});
        });

        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), ELOOP);
        EXPECT_THAT(error->what(), testing::HasSubstr("symbolic link"));
        // Neither end of the link may change: it is not replaced by a file, and its target is not
        // written through it.
        EXPECT_TRUE(fs::is_symlink(archive / "IMG_1.HEIC"));
        EXPECT_EQ(readFile(outside / "target"), bytes);
        EXPECT_THAT(entries(archive.path()), ElementsAre("IMG_1.HEIC"));
    }
}

TEST(ResourceTransferTest, FailedDownloadLeavesNothingAndTheRetrySucceeds) {
    const std::string bytes = test::patternBytes(3000);
    // The first attempt fails and the second succeeds, both against the same library object, so
    // the retry below needs no new setup.
    CatalogResource source(bytes, 3000, {{"failTimes", 1}, {"errorMessage", "Link dropped."}});
    TempDir archive;
    const ArchiveFolder folder = ArchiveFolder::openRoot(archive.path());
    ProgressLog log;

    auto error = errorOf<PlatformError>([&] {
        fetchResource(*source.library, *source.resource, folder, "IMG_1.HEIC", ExistingFile::none,
                      log.callback());
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ErrorDomain::library);
    EXPECT_STREQ(error->what(), "Link dropped.");
    EXPECT_THAT(entries(archive.path()), IsEmpty()) << "no .part and no final file";
    // A failed download still closes its progress with a full fraction, so a listener is not left
    // with an unfinished bar.
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), std::make_pair(std::string("IMG_1.HEIC"), 1.0));

    auto placed = fetchResource(*source.library, *source.resource, folder, "IMG_1.HEIC",
                                ExistingFile::none, {});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->origin, PlacedFile::Origin::written);
    EXPECT_EQ(readFile(archive / "IMG_1.HEIC"), bytes);
    EXPECT_THAT(entries(archive.path()), ElementsAre("IMG_1.HEIC"));
}

TEST(ResourceTransferTest, VanishedTargetFolderFailsWithThePosixErrorKept) {
    CatalogResource source("bytes", 5);
    TempDir archive;
    fs::create_directory(archive / "day");
    // The folder is opened while it still exists and removed afterwards, so the error has to come
    // from the fetch and not from opening.
    const ArchiveFolder folder = ArchiveFolder::openBeneath(archive.path(), "day");
    fs::remove(archive / "day");
    ProgressLog log;

    auto error = errorOf<PlatformError>([&] {
        fetchResource(*source.library, *source.resource, folder, "IMG_1.HEIC", ExistingFile::none,
                      log.callback());
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ErrorDomain::posix);
    EXPECT_EQ(error->code(), ENOENT);
}

// --- downloads with exact progress values ---------------------------------------------------

TEST(ResourceTransferTest, ThinsProgressAndEndsWithOneMoreFullFraction) {
    ScriptedLibrary library;
    // After 0.0 is reported, 0.01 and 0.019 are too close to it and are dropped, while 0.02
    // passes. The 1.0 from the library passes too, and the engine adds its own closing 1.0, which
    // makes five events from six values.
    library.progressValues = {0.0, 0.01, 0.019, 0.02, 0.5, 1.0};
    TempDir archive;
    ProgressLog log;

    downloadResource(library, resourceOfSize(8), ArchiveFolder::openRoot(archive.path()),
                     "IMG_1.HEIC", false, log.callback());

    using Event = std::pair<std::string, double>;
    EXPECT_THAT(log.events, ElementsAre(Event{"IMG_1.HEIC", 0.0}, Event{"IMG_1.HEIC", 0.02},
                                        Event{"IMG_1.HEIC", 0.5}, Event{"IMG_1.HEIC", 1.0},
                                        Event{"IMG_1.HEIC", 1.0}));
    EXPECT_EQ(readFile(archive / "IMG_1.HEIC"), "complete");
}

TEST(ResourceTransferTest, FailureAfterProgressEndsWithFullFractionAndPassesTheErrorOn) {
    ScriptedLibrary library;
    // Both values lie far enough apart to be reported, so the log shows 0.1 and 0.3 followed by
    // the closing 1.0 that comes with the failure.
    library.progressValues = {0.1, 0.3};
    library.writeError = PlatformError(ErrorDomain::posix, ENOSPC, "Disk full here.");
    TempDir archive;
    ProgressLog log;

    auto error = errorOf<PlatformError>([&] {
        downloadResource(library, resourceOfSize(8), ArchiveFolder::openRoot(archive.path()),
                         "IMG_1.HEIC", false, log.callback());
    });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ErrorDomain::posix);
    EXPECT_EQ(error->code(), ENOSPC);
    EXPECT_STREQ(error->what(), "Disk full here.");
    EXPECT_THAT(log.fractions(), ElementsAre(0.1, 0.3, 1.0));
    EXPECT_THAT(entries(archive.path()), IsEmpty()) << "the partial .part file is removed";
}

TEST(ResourceTransferTest, DownloadsWithoutAnEmitCallback) {
    ScriptedLibrary library;
    // Progress values are scripted even though nobody listens, so the path that would emit them
    // runs with an empty callback.
    library.progressValues = {0.5, 1.0};
    TempDir archive;

    downloadResource(library, resourceOfSize(8), ArchiveFolder::openRoot(archive.path()),
                     "IMG_1.HEIC", false, {});

    EXPECT_EQ(readFile(archive / "IMG_1.HEIC"), "complete");
}

TEST(ResourceTransferTest, LeftoverPartFileIsRemovedBeforeTheNextDownload) {
    ScriptedLibrary library;
    TempDir archive;
    // Longer than the new contents, so overwriting without truncating would leave a visible tail.
    writeFile(archive / "IMG_1.HEIC.part", "left by a crash, longer than the real file");

    fetchResource(library, resourceOfSize(8), ArchiveFolder::openRoot(archive.path()), "IMG_1.HEIC",
                  ExistingFile::none, {});

    // The target was empty when the write began, so the old bytes were gone before the library saw
    // the file and not merely replaced by it.
    EXPECT_FALSE(library.targetExistedAtWrite);
    EXPECT_EQ(readFile(archive / "IMG_1.HEIC"), "complete");
    EXPECT_THAT(entries(archive.path()), ElementsAre("IMG_1.HEIC"));
}

// --- writeViaPartFile -----------------------------------------------------------------------

TEST(ResourceTransferTest, ProducerWritesTheDotPartSiblingAndTheResultReplacesTheFinalFile) {
    TempDir archive;
    const auto location = archive / "IMG.HEIC";
    writeFile(location, "old");
    fs::path seenTarget;

    // The producer gets the path to fill and returns how many bytes it meant to write. Here that
    // is 9, the length of the new bytes, so the check against the file passes and the move may
    // replace the old one.
    auto placed = writeViaPartFile(ArchiveFolder::openRoot(archive.path()), "IMG.HEIC", true,
                                   [&](const fs::path& target) -> std::optional<std::int64_t> {
                                       seenTarget = target;
                                       writeFile(target, "new bytes");
                                       return 9;
                                   });

    EXPECT_EQ(seenTarget, archive / "IMG.HEIC.part");
    EXPECT_EQ(readFile(location), "new bytes");
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->bytes, 9);
    EXPECT_EQ(placed->digest, ContentHash::of("new bytes"));
    EXPECT_THAT(entries(archive.path()), ElementsAre("IMG.HEIC"));
}

TEST(ResourceTransferTest, WithoutReplaceAnExistingFileStaysAndThePartGoes) {
    TempDir archive;
    writeFile(archive / "IMG.HEIC", "old");

    auto placed = writeViaPartFile(ArchiveFolder::openRoot(archive.path()), "IMG.HEIC", false,
                                   [&](const fs::path& target) -> std::optional<std::int64_t> {
                                       writeFile(target, "new bytes");
                                       return 9;
                                   });

    // The producer has run and succeeded, yet the result is empty: without the permission to
    // replace, the name being taken is an expected outcome and not an error.
    EXPECT_FALSE(placed);
    EXPECT_EQ(readFile(archive / "IMG.HEIC"), "old");
    EXPECT_THAT(entries(archive.path()), ElementsAre("IMG.HEIC"));
}

// The file under its final name must hold exactly what the writer read from the source.
TEST(ResourceTransferTest, WriteShorterThanTheBytesReadFailsAndLeavesNothing) {
    ScriptedLibrary library;
    library.contents = "complete";
    // The file ends up with 8 bytes while the writer claims 12. The mismatch has to be found
    // before the move, since nothing may appear under the final name.
    library.claimedBytes = 12;
    TempDir archive;

    auto error = errorOf<PlatformError>([&] {
        fetchResource(library, resourceOfSize(12), ArchiveFolder::openRoot(archive.path()),
                      "IMG_1.CR2", ExistingFile::none, {});
    });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ErrorDomain::posix);
    EXPECT_EQ(error->code(), EIO);
    EXPECT_THAT(error->what(), testing::HasSubstr("holds 8 of the 12 bytes"));
    EXPECT_THAT(entries(archive.path()), IsEmpty());
}

TEST(ResourceTransferTest, PartSwappedForALinkWhileWrittenIsRefused) {
    TempDir archive;
    TempDir outside;
    // Empty on purpose: the producer below returns 0, so a size check that followed the link would
    // find a match. The link itself has to be the reason for the refusal.
    writeFile(outside / "elsewhere", "");

    auto error = errorOf<PlatformError>([&] {
        writeViaPartFile(ArchiveFolder::openRoot(archive.path()), "IMG.HEIC", false,
                         [&](const fs::path& target) -> std::optional<std::int64_t> {
                             // Takes the place of the .part file that the engine prepared, so the
                             // path is the same but no longer leads to that file.
                             fs::remove(target);
                             fs::create_symlink(outside / "elsewhere", target);
                             return 0;
                         });
    });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), EIO);
    EXPECT_THAT(entries(archive.path()), IsEmpty());
}

TEST(ResourceTransferTest, FailingMoveKeepsItsErrnoAndRemovesThePartFile) {
    TempDir archive;
    // A non-empty folder under the final name cannot be removed or replaced by a file.
    const auto location = archive / "IMG.HEIC";
    fs::create_directory(location);
    writeFile(location / "inside", "x");

    auto error = errorOf<PlatformError>([&] {
        // Replacing is allowed here, so the failure comes from the folder in the way and not from
        // the rule that keeps existing files.
        writeViaPartFile(ArchiveFolder::openRoot(archive.path()), "IMG.HEIC", true,
                         [](const fs::path& target) -> std::optional<std::int64_t> {
                             writeFile(target, "data");
                             return 4;
                         });
    });

    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ErrorDomain::posix);
    EXPECT_EQ(error->code(), EISDIR);
    // The folder under the final name is the one entry left; the .part file is gone.
    EXPECT_THAT(entries(archive.path()), ElementsAre("IMG.HEIC"));
}

TEST(ResourceTransferTest, FailingProducerLeavesNoPartAndNoFinalFile) {
    TempDir archive;
    auto error = errorOf<ExportError>([&] {
        writeViaPartFile(ArchiveFolder::openRoot(archive.path()), "IMG.MOV", false,
                         [](const fs::path& target) -> std::optional<std::int64_t> {
                             writeFile(target, "half");
                             // Thrown after bytes were written, so there is a partial file to
                             // remove. The error has to arrive with its own type, not wrapped as a
                             // platform error.
                             throw ExportError(ExportError::Case::renderFailed);
                         });
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->which(), ExportError::Case::renderFailed);
    EXPECT_THAT(entries(archive.path()), IsEmpty());
}

// --- rendering ------------------------------------------------------------------------------

struct RenderCase {
    // One script for the render handler and the export, with the outcome expected from it. The
    // same case is run under different timings, so nothing in it may depend on which thread
    // answers.
    const char* name;
    std::vector<ScriptedLibrary::RenderCall> calls;
    ExportSessionStatus exportStatus = ExportSessionStatus::completed;
    std::optional<PlatformError> exportError;
    // Expected outcome: nothing (success), or the error's domain and code, or renderFailed.
    enum class Outcome { success, libraryError, posixError, cancelled, renderFailed } outcome;
    // How many times exportTo may be called, counting calls that arrive after the outcome is
    // settled.
    int exports;
};

ExportSessionInfo infoWithError(PlatformError error) {
    ExportSessionInfo info;
    info.error = std::move(error);
    return info;
}

ExportSessionInfo cancelledInfo() {
    ExportSessionInfo info;
    info.cancelled = true;
    return info;
}

// The first handler call settles a request and later ones are ignored: a session followed by an
// error succeeds, while an error followed by a session fails with 0 exports. Within one call an
// error outranks a session. An export that ends unsuccessfully passes on its own error if it has
// one, is reported as cancelled if it was, and otherwise becomes renderFailed, also for an unknown
// status.
std::vector<RenderCase> renderCases() {
    using Outcome = RenderCase::Outcome;
    // The code and the message are compared again in the test below, so they have to be changed
    // together.
    const auto prepareFailure = PlatformError::library("Asset unavailable.", 7);
    return {
        {"session",
         {{true, std::nullopt}},
         ExportSessionStatus::completed,
         {},
         Outcome::success,
         1},
        {"error after a session does not complete twice",
         {{true, std::nullopt}, {false, infoWithError(prepareFailure)}},
         ExportSessionStatus::completed,
         {},
         Outcome::success,
         1},
        {"second session is ignored",
         {{true, std::nullopt}, {true, std::nullopt}},
         ExportSessionStatus::completed,
         {},
         Outcome::success,
         1},
        {"error before a session wins",
         {{false, infoWithError(prepareFailure)}, {true, std::nullopt}},
         ExportSessionStatus::completed,
         {},
         Outcome::libraryError,
         0},
        {"error with a session",
         {{true, infoWithError(prepareFailure)}},
         ExportSessionStatus::completed,
         {},
         Outcome::libraryError,
         0},
        {"cancelled request",
         {{false, cancelledInfo()}},
         ExportSessionStatus::completed,
         {},
         Outcome::cancelled,
         0},
        {"no session",
         {{false, std::nullopt}},
         ExportSessionStatus::completed,
         {},
         Outcome::renderFailed,
         0},
        {"no session, empty info",
         {{false, ExportSessionInfo{}}},
         ExportSessionStatus::completed,
         {},
         Outcome::renderFailed,
         0},
        {"export cancelled",
         {{true, std::nullopt}},
         ExportSessionStatus::cancelled,
         {},
         Outcome::cancelled,
         1},
        {"export failed with its error",
         {{true, std::nullopt}},
         ExportSessionStatus::failed,
         PlatformError::posix(ENOSPC, "Couldn't write movie"),
         Outcome::posixError,
         1},
        {"export failed without an error",
         {{true, std::nullopt}},
         ExportSessionStatus::failed,
         {},
         Outcome::renderFailed,
         1},
        {"export ended in an unknown status",
         {{true, std::nullopt}},
         ExportSessionStatus::unknown,
         {},
         Outcome::renderFailed,
         1},
    };
}

TEST(ResourceTransferTest, RenderCompletesExactlyOnceWhateverTheHandlerReports) {
    // The two low bits choose the timing: 0 is neither, 1 another thread, 2 a late export, 3 both.
    // With 12 cases that makes 48 runs.
    for (int mode = 0; mode < 4; ++mode) {
        const bool otherThread = (mode & 1) != 0;
        const bool deferExports = (mode & 2) != 0;
        for (const auto& c : renderCases()) {
            SCOPED_TRACE(std::string(c.name) + (otherThread ? ", other thread" : "") +
                         (deferExports ? ", export finishing late" : ""));
            TempDir archive;
            const auto location = archive / "IMG_1_edited.MOV";
            {
                // Declared after the archive, so it is destroyed first and its threads have ended
                // before the folder is removed.
                ScriptedLibrary library;
                library.contents = "rendered movie";
                library.renderCalls = c.calls;
                library.renderOnOtherThread = otherThread;
                library.deferExports = deferExports;
                library.exportStatus = c.exportStatus;
                library.exportError = c.exportError;
                PhotoAsset asset;

                std::exception_ptr failure;
                bool rendered = false;
                // The error is stored and examined below, outside this handler, so a success and a
                // failure can be compared with the expected outcome in the same place.
                try {
                    rendered = renderEditedVideoIfNeeded(library, asset,
                                                         ArchiveFolder::openRoot(archive.path()),
                                                         "IMG_1_edited.MOV", ExistingFile::none)
                                   .has_value();
                } catch (...) {
                    failure = std::current_exception();
                }

                using Outcome = RenderCase::Outcome;
                if (c.outcome == Outcome::success) {
                    EXPECT_FALSE(failure) << describe(failure);
                    EXPECT_TRUE(rendered);
                    EXPECT_EQ(readFile(location), "rendered movie");
                    EXPECT_THAT(entries(archive.path()), ElementsAre("IMG_1_edited.MOV"));
                } else {
                    ASSERT_TRUE(failure);
                    try {
                        std::rethrow_exception(failure);
                    } catch (const PlatformError& error) {
                        switch (c.outcome) {
                        case Outcome::libraryError:
                            EXPECT_EQ(error.domain(), ErrorDomain::library);
                            EXPECT_EQ(error.code(), 7);
                            EXPECT_STREQ(error.what(), "Asset unavailable.");
                            break;
                        case Outcome::posixError:
                            EXPECT_EQ(error.domain(), ErrorDomain::posix);
                            EXPECT_EQ(error.code(), ENOSPC);
                            break;
                        case Outcome::cancelled:
                            // Must fail the asset, never read as destination trouble.
                            EXPECT_EQ(error.domain(), ErrorDomain::library);
                            EXPECT_EQ(error.code(), ECANCELED);
                            EXPECT_THAT(error.what(), testing::HasSubstr("cancelled"));
                            break;
                        // Reached when a platform error arrives for a case that expects
                        // renderFailed.
                        default:
                            ADD_FAILURE() << "unexpected PlatformError " << error.what();
                        }
                    } catch (const ExportError& error) {
                        // The type alone is not enough: a case expecting a platform error must not
                        // end up here either.
                        EXPECT_EQ(c.outcome, Outcome::renderFailed);
                        EXPECT_EQ(error.which(), ExportError::Case::renderFailed);
                    }
                    EXPECT_THAT(entries(archive.path()), IsEmpty())
                        << "no .part and no final file after a failed render";
                }
                // With another thread the render may return while later handler calls are still to
                // come. The counters and the folder are final only after the join.
                library.joinDeliveries();
                EXPECT_EQ(library.renderRequests.load(), 1);
                EXPECT_EQ(library.exports.load(), c.exports);
                // Checked a second time because a late call could have created a file after the
                // first look.
                EXPECT_THAT(entries(archive.path()),
                            c.outcome == RenderCase::Outcome::success
                                ? std::vector<std::string>{"IMG_1_edited.MOV"}
                                : std::vector<std::string>{})
                    << "a late handler call or export must not leave files behind";
            }
        }
    }
}

TEST(ResourceTransferTest, EarlierRenderOfTheAssetIsReusedAndAnUnattributedOneTakesTheName) {
    ScriptedLibrary library;
    library.renderCalls = {{true, std::nullopt}};
    TempDir archive;
    // An empty file is enough here. A render has no reported size to compare with, so the caller's
    // word that the file belongs to the asset decides, unlike for a downloaded resource.
    writeFile(archive / "IMG_1_edited.MOV", "");
    const ArchiveFolder folder = ArchiveFolder::openRoot(archive.path());
    PhotoAsset asset;

    auto kept = renderEditedVideoIfNeeded(library, asset, folder, "IMG_1_edited.MOV",
                                          ExistingFile::ownFile);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->origin, PlacedFile::Origin::kept);
    // A render cannot be compared with anything: a file nobody recorded is never taken for one.
    EXPECT_FALSE(renderEditedVideoIfNeeded(library, asset, folder, "IMG_1_edited.MOV",
                                           ExistingFile::foreignFile));

    // Both answers came from what is on disk; neither call asked the library for a render.
    EXPECT_EQ(library.renderRequests.load(), 0);
    EXPECT_EQ(readFile(archive / "IMG_1_edited.MOV"), "");
}

TEST(ResourceTransferTest, RendersACatalogAssetsMovieThroughThePartFile) {
    CatalogFolder folder;
    const std::string movie = test::patternBytes(5000);
    // V has a rendered movie and N has none, so one catalog covers the successful render and the
    // request that yields no movie.
    folder.writeCatalog(
        {{"assets",
          {{{"id", "V"}, {"mediaType", 2}, {"render", {{"file", folder.blob("r.mov", movie)}}}},
           {{"id", "N"}, {"mediaType", 2}}}}});
    CatalogLibrary library(folder.catalogPath());
    auto assets = library.fetchAssets(AssetSortOrder::creationDateAscending);
    TempDir archive;

    const ArchiveFolder into = ArchiveFolder::openRoot(archive.path());
    EXPECT_TRUE(renderEditedVideoIfNeeded(library, *assets.at(0), into, "V_edited.MOV",
                                          ExistingFile::none));
    EXPECT_EQ(readFile(archive / "V_edited.MOV"), movie);

    auto error = errorOf<ExportError>([&] {
        renderEditedVideoIfNeeded(library, *assets.at(1), into, "N_edited.MOV", ExistingFile::none);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->which(), ExportError::Case::renderFailed);
    // The failed second render leaves neither a file of its own nor any change to the first one's
    // entry.
    EXPECT_THAT(entries(archive.path()), ElementsAre("V_edited.MOV"));
}

TEST(ResourceTransferTest, ResumeOnceLetsExactlyOneClaimThrough) {
    ResumeOnce once;
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    // Eight threads make 800 claims in total on one object, so many of them can overlap. Exactly
    // one may return true.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 100; ++j) {
                if (once.claim()) {
                    ++winners;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(winners.load(), 1);
    // The claim stays used up after the race; there is no second round.
    EXPECT_FALSE(once.claim());
}

// --- sizes and dates ------------------------------------------------------------------------

TEST(ResourceTransferTest, SizesOnDiskFallBackWhenNothingCanBeRead) {
    TempDir archive;
    writeFile(archive / "a", "12345");
    writeFile(archive / "b", "123");
    writeFile(archive / "empty", "");

    EXPECT_EQ(fileSizeOnDisk(archive / "a"), 5);
    EXPECT_EQ(fileSizeOnDisk(archive / "missing"), 0);
    // A missing file adds 0, so the sum is 5 + 0 + 3 = 8 and the fallback of 99 is not used.
    EXPECT_EQ(bytesOnDisk({archive / "a", archive / "missing", archive / "b"}, 99), 8);
    EXPECT_EQ(bytesOnDisk({archive / "missing", archive / "gone"}, 99), 99);
    // The fallback depends on the sum being 0, not on files being missing: an empty file that
    // exists also gives 42.
    EXPECT_EQ(bytesOnDisk({archive / "empty"}, 42), 42);
    EXPECT_EQ(bytesOnDisk({}, 7), 7);
}

TEST(ResourceTransferTest, StampsAccessAndModificationTimesAndSkipsFailures) {
    TempDir archive;
    writeFile(archive / "a", "x");
    writeFile(archive / "b", "y");
    struct Case {
        double seconds;
        time_t sec;
        long nsec;
    };
    // The fractions are exact in binary, so nanoseconds can be compared for equality. The
    // nanosecond part is never negative, so times before 1970 round the seconds down: -1.5 becomes
    // -2 seconds plus 500000000 nanoseconds.
    const Case cases[] = {
        {1689431412.25, 1689431412, 250000000},
        {0.5, 0, 500000000},
        {-1.5, -2, 500000000}, // before 1970
        {1000000000.0, 1000000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The missing file stands between the two real ones, so stamping has to go on after a
        // failure for b to get its date.
        stampFileDates({archive / "a", archive / "missing", archive / "b"},
                       timestampFromSeconds(c.seconds));
        for (const char* name : {"a", "b"}) {
            struct stat status {};
            ASSERT_EQ(::stat((archive / name).c_str(), &status), 0);
            EXPECT_EQ(status.st_mtim.tv_sec, c.sec);
            EXPECT_EQ(status.st_mtim.tv_nsec, c.nsec);
            EXPECT_EQ(status.st_atim.tv_sec, c.sec);
            EXPECT_EQ(status.st_atim.tv_nsec, c.nsec);
        }
    }
}

} // namespace
} // namespace harbory
