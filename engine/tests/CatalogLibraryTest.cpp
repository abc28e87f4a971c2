/*
 * Runs CatalogLibrary against real files: a test writes blobs and a JSON catalog into a
 * CatalogFolder, builds the library on that path, then checks sorting, copies, renders, errors and
 * reloads. OneResource packs this setup for the copy tests, and errorOf turns a thrown
 * PlatformError into a value to inspect. Render failures arrive through a completion handler
 * instead, so render() gathers them in a RenderOutcome. Because the catalog is read at
 * construction, tests that need a failure while writing alter the files after that. Source-side
 * failures are expected in the library domain, target-side ones in the posix domain.
 */
#include "engine/photos/CatalogLibrary.h"

#include "engine/photos/CatalogError.h"
#include "engine/tests/CatalogTestSupport.h"

#include <cerrno>
#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace harbory {
namespace {

using nlohmann::json;
using test::CatalogFolder;
using test::readFile;
using test::resourceJson;
using testing::ElementsAre;
using testing::HasSubstr;

// Keeps the order of the result, so a test can check sorting with ElementsAre on plain strings.
std::vector<std::string> identifiers(const AssetFetchResult& result) {
    std::vector<std::string> ids;
    for (const auto& asset : result) {
        ids.push_back(asset->localIdentifier);
    }
    return ids;
}

// Produces both ways a date can be missing: an absent creation date is written as an explicit
// null, while an absent modification date leaves its key out. For example, dated("b", nullopt,
// 300) has "creationDate": null, and dated("c", 100, nullopt) has no "modificationDate" at all.
json dated(const char* id, std::optional<double> created, std::optional<double> modified) {
    json asset = {{"id", id}};
    asset["creationDate"] = created ? json(*created) : json(nullptr);
    if (modified) {
        asset["modificationDate"] = *modified;
    }
    return asset;
}

// The PlatformError thrown by `action`; fails the test when nothing is thrown.
template <typename Action> PlatformError errorOf(Action action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return error;
    }
    // ADD_FAILURE marks the test as failed but doesn't stop it, which a function with a return
    // value needs. The placeholder error below gives the caller something to inspect. Exceptions
    // of other types pass through to the test framework.
    ADD_FAILURE() << "no error";
    return PlatformError("none", 0, "none");
}

// A library with one asset "A" whose single resource is `bytes`, behaving as `download` says.
struct OneResource {
    // The order matters: the blob is stored first, then the catalog that refers to it, and only
    // then is the library built, because it reads the catalog in its constructor. The asset and
    // resource are taken from the library itself, since it doesn't accept hand-made ones.
    explicit OneResource(const std::string& bytes, json download = json::object()) {
        auto entry = resourceJson(1, "IMG_1.JPG", folder.blob("IMG_1.JPG", bytes),
                                  static_cast<std::int64_t>(bytes.size()));
        // With no download settings the key is left out entirely, so the plain tests also cover a
        // catalog entry without it.
        if (!download.empty()) {
            entry["download"] = std::move(download);
        }
        folder.writeCatalog({{"assets", {{{"id", "A"}, {"resources", {entry}}}}}});
        library = std::make_unique<CatalogLibrary>(folder.catalogPath());
        asset = library->fetchAssets(AssetSortOrder::creationDateAscending).first();
        this->resource = library->resources(*asset).at(0);
    }
    // The default is an empty handler, so calls without progress check that the library copes with
    // having nobody to report to.
    void write(const std::filesystem::path& target, const ProgressHandler& progress = {}) {
        library->writeResourceData(*resource, target, progress);
    }

    // Declared first and therefore destroyed last: the library goes away while its catalog folder
    // still exists.
    CatalogFolder folder;
    std::unique_ptr<CatalogLibrary> library;
    AssetPtr asset;
    ResourcePtr resource;
};

// Missing dates sort as the earliest: first when ascending, last when descending. Ties keep file
// order in both directions, so descending is not simply ascending reversed: a and d share creation
// date 200 and come out as a, d, while b and d share modification date 300 and come out as b, d.
TEST(CatalogLibraryTest, SortsByDateWithMissingDatesAndTiesInFileOrder) {
    CatalogFolder folder;
    json hidden = dated("e", std::nullopt, std::nullopt);
    // A hidden asset is still fetched and merely carries the flag, so "e" has to appear in both
    // orders.
    hidden["hidden"] = true;
    folder.writeCatalog(
        {{"assets",
          {dated("a", 200, 50), dated("b", std::nullopt, 300), dated("c", 100, std::nullopt),
           dated("d", 200, 300), hidden, dated("f", 100.5, 50)}}});
    CatalogLibrary library(folder.catalogPath());

    auto byCreation = library.fetchAssets(AssetSortOrder::creationDateAscending);
    EXPECT_THAT(identifiers(byCreation), ElementsAre("b", "e", "c", "f", "a", "d"));
    auto byModification = library.fetchAssets(AssetSortOrder::modificationDateDescending);
    EXPECT_THAT(identifiers(byModification), ElementsAre("b", "d", "a", "f", "c", "e"));

    EXPECT_EQ(byCreation.count(), 6u);
    EXPECT_EQ(byCreation.first()->localIdentifier, "b");
    EXPECT_EQ(byCreation.at(4)->localIdentifier, "a");
    // One past the last of six assets: at() answers null here instead of throwing.
    EXPECT_EQ(byCreation.at(6), nullptr);
    EXPECT_TRUE(byCreation.at(1)->isHidden);
}

TEST(CatalogLibraryTest, EmptyLibraryAnswersEmptyResults) {
    CatalogFolder folder;
    folder.writeCatalog({{"name", "Nothing yet"}, {"assets", json::array()}});
    CatalogLibrary library(folder.catalogPath());
    EXPECT_EQ(library.displayName(), "Nothing yet");
    auto result = library.fetchAssets(AssetSortOrder::modificationDateDescending);
    EXPECT_EQ(result.count(), 0u);
    EXPECT_EQ(result.first(), nullptr);
    EXPECT_TRUE(library.fetchAlbums().empty());
}

TEST(CatalogLibraryTest, AuthorizationRequestAnswersOnceAndSticks) {
    CatalogFolder folder;
    folder.writeCatalog(
        {{"authorization", 0}, {"authorizationAfterRequest", 7}, {"assets", json::array()}});
    CatalogLibrary library(folder.catalogPath());
    EXPECT_EQ(library.authorizationStatus(), AuthorizationStatus::notDetermined);

    std::vector<long> answers;
    // The answer is checked right after this call, so the handler has to run before
    // requestAuthorization returns. The status then moves from 0 to the configured 7 and stays
    // there.
    library.requestAuthorization([&](long status) { answers.push_back(status); });
    EXPECT_THAT(answers, ElementsAre(7)) << "numbers outside 0-4 are reported as they are";
    EXPECT_EQ(library.authorizationStatus(), 7);
}

TEST(CatalogLibraryTest, ResourcesAreTheVerySameObjectsEachTime) {
    OneResource one("bytes");
    auto again = one.library->resources(*one.asset);
    ASSERT_EQ(again.size(), 1u);
    // Compares addresses, not contents: asking twice must give the identical object.
    EXPECT_EQ(again[0].get(), one.resource.get());

    // Has the same identifier as the real asset but was not handed out by the library. A matching
    // identifier is not enough to get resources.
    PhotoAsset foreign;
    foreign.localIdentifier = "A";
    EXPECT_TRUE(one.library->resources(foreign).empty());
}

TEST(CatalogLibraryTest, WritesTheResourceBytesExactlyWithProgressAtTheBandwidth) {
    const std::string bytes = test::patternBytes(300);
    // 2000 bytes per second arrive in chunks of 100 bytes: three steps, 150 ms in all.
    OneResource one(bytes, {{"latencyMs", 1}, {"bytesPerSecond", 2000}});
    auto target = one.folder.path() / "out.part";
    std::vector<double> progress;
    // Progress starts at 0 and grows by 100/300 with each chunk. The thirds can't be represented
    // exactly in binary, so they are compared with DoubleEq, while both end points must be exact.
    one.write(target, [&](double p) { progress.push_back(p); });
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_THAT(progress,
                ElementsAre(0.0, testing::DoubleEq(1.0 / 3), testing::DoubleEq(2.0 / 3), 1.0));
}

TEST(CatalogLibraryTest, WritingReplacesAnExistingTarget) {
    OneResource one("short");
    auto target = one.folder.path() / "out.part";
    // The leftover has 27 bytes and the new content 5, so a write that failed to truncate would
    // leave a visible tail.
    test::writeFile(target, "a much longer leftover file");
    one.write(target);
    EXPECT_EQ(readFile(target), "short");
}

// With zero bytes there is no fraction to compute, yet the caller still sees 0 and then 1, and an
// empty target file is created.
TEST(CatalogLibraryTest, EmptyResourceEndsWithFullProgress) {
    OneResource one("");
    auto target = one.folder.path() / "out.part";
    std::vector<double> progress;
    one.write(target, [&](double p) { progress.push_back(p); });
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    EXPECT_THAT(progress, ElementsAre(0.0, 1.0));
}

TEST(CatalogLibraryTest, DownloadFailsTwiceLeavingPartialFilesThenSucceeds) {
    const std::string bytes = test::patternBytes(1000);
    // Failures are counted across calls on the same library: the first two writes fail and the
    // third goes through.
    OneResource one(bytes, {{"failTimes", 2}});
    auto target = one.folder.path() / "out.part";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Clears the partial file of the previous attempt, so the 500 bytes found below were
        // written by this one. On the first pass there is nothing to remove, and the result is
        // ignored.
        std::remove(target.c_str());
        std::vector<double> progress;
        auto error = errorOf([&] { one.write(target, [&](double p) { progress.push_back(p); }); });
        EXPECT_EQ(error.domain(), ErrorDomain::library) << attempt;
        EXPECT_STREQ(error.what(), "The network connection was lost.");
        // An interrupted download: part of the bytes arrived, and stay behind.
        EXPECT_EQ(readFile(target), bytes.substr(0, 500)) << attempt;
        EXPECT_THAT(progress, ElementsAre(0.0, 0.5));
    }
    one.write(target);
    EXPECT_EQ(readFile(target), bytes);
    one.write(target);
    EXPECT_EQ(readFile(target), bytes) << "later requests keep succeeding";
}

TEST(CatalogLibraryTest, DownloadThatAlwaysFailsUsesItsMessage) {
    OneResource one("0123456789", {{"failAlways", true}, {"errorMessage", "Offline."}});
    auto target = one.folder.path() / "out.part";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        auto error = errorOf([&] { one.write(target); });
        EXPECT_EQ(error.domain(), ErrorDomain::library);
        EXPECT_STREQ(error.what(), "Offline.");
    }
    // Half of the ten bytes remain. The target is not removed between the three attempts, so this
    // also shows that each attempt starts the file afresh instead of appending to it.
    EXPECT_EQ(readFile(target), "01234");
}

TEST(CatalogLibraryTest, BlobMissingAtWriteTimeIsALibraryErrorNamingIt) {
    OneResource one("bytes");
    // Removed after the library has loaded the catalog, so the loss only shows when the resource
    // is written.
    std::filesystem::remove(one.folder.path() / "blobs/IMG_1.JPG");
    auto target = one.folder.path() / "out.part";
    auto error = errorOf([&] { one.write(target); });
    EXPECT_EQ(error.domain(), ErrorDomain::library);
    // The code is the same ENOENT that a missing target folder gives. Only the domain tells the
    // two apart: library for the source, posix for the target.
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_THAT(error.what(), HasSubstr("\"blobs/IMG_1.JPG\""));
    EXPECT_THAT(error.what(), HasSubstr("asset \"A\""));
    EXPECT_THAT(error.what(), HasSubstr("missing"));
    EXPECT_FALSE(std::filesystem::exists(target)) << "the target is not touched";
}

// The catalog was checked when it was read; a resource swapped for a link afterwards must not
// send the copy to whatever the link points at, inside the folder or out of it.
TEST(CatalogLibraryTest, ResourceSwappedForALinkAfterLoadingIsRefused) {
    for (const bool folderLink : {false, true}) {
        SCOPED_TRACE(folderLink ? "folder replaced by a link" : "file replaced by a link");
        OneResource one("bytes");
        const auto blobs = one.folder.path() / "blobs";
        if (folderLink) {
            // Here the file itself stays a regular file with its original bytes, and only its
            // parent folder becomes a link. Checking just the last part of the path would not
            // notice this.
            std::filesystem::rename(blobs, one.folder.path() / "moved");
            std::filesystem::create_symlink(one.folder.path() / "moved", blobs);
        } else {
            std::filesystem::remove(blobs / "IMG_1.JPG");
            std::filesystem::create_symlink("/etc/passwd", blobs / "IMG_1.JPG");
        }
        const auto target = one.folder.path() / "out.part";

        auto error = errorOf([&] { one.write(target); });

        EXPECT_EQ(error.domain(), ErrorDomain::library);
        EXPECT_THAT(error.what(), HasSubstr("link"));
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

TEST(CatalogLibraryTest, UnreadableBlobIsALibraryError) {
    OneResource one("bytes");
    auto blob = one.folder.path() / "blobs/IMG_1.JPG";
    std::filesystem::remove(blob);
    // A directory takes the place of the blob. Unlike removed permissions, this also makes the
    // source unusable when the tests run as root.
    std::filesystem::create_directory(blob);
    auto error = errorOf([&] { one.write(one.folder.path() / "out.part"); });
    EXPECT_EQ(error.domain(), ErrorDomain::library);
    EXPECT_THAT(error.what(), HasSubstr("not a regular file"));
}

TEST(CatalogLibraryTest, TargetErrorsKeepTheirErrno) {
    OneResource one("bytes");

    auto vanished = errorOf([&] { one.write(one.folder.path() / "gone" / "out.part"); });
    EXPECT_EQ(vanished.domain(), ErrorDomain::posix);
    EXPECT_EQ(vanished.code(), ENOENT);

    // On Linux this device can be opened but fails writes with ENOSPC, which covers an error after
    // the target was opened. Platforms without it skip this part.
    if (std::filesystem::exists("/dev/full")) {
        auto full = errorOf([&] { one.write("/dev/full"); });
        EXPECT_EQ(full.domain(), ErrorDomain::posix);
        EXPECT_EQ(full.code(), ENOSPC);
    }
}

TEST(CatalogLibraryTest, TargetInAReadOnlyFolderIsEACCES) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions don't bind root";
    }
    OneResource one("bytes");
    auto folder = one.folder.path() / "locked";
    std::filesystem::create_directory(folder);
    // Read and execute without write: the folder can be entered, but no file can be created in it.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    auto error = errorOf([&] { one.write(folder / "out.part"); });
    EXPECT_EQ(error.domain(), ErrorDomain::posix);
    EXPECT_EQ(error.code(), EACCES);
}

TEST(CatalogLibraryTest, ResourceOfAnotherLibraryIsRefused) {
    OneResource one("bytes");
    AssetResource foreign;
    foreign.originalFilename = "x.jpg";
    auto error =
        errorOf([&] { one.library->writeResourceData(foreign, one.folder.path() / "o", {}); });
    EXPECT_EQ(error.domain(), ErrorDomain::library);
}

// Collects what one render request delivers.
struct RenderOutcome {
    // Both callbacks are counted rather than flagged, so a handler that runs twice is caught as
    // well as one that never runs.
    int handlerCalls = 0;
    std::shared_ptr<VideoExportSession> session;
    std::optional<ExportSessionInfo> info;
    int completions = 0;
    ExportSessionStatus status = ExportSessionStatus::unknown;
    std::optional<PlatformError> error;
    std::vector<double> progress;
};

RenderOutcome render(PhotoLibrary& library, const PhotoAsset& asset,
                     const std::filesystem::path& output) {
    RenderOutcome outcome;
    // The callbacks write into the local outcome by reference, so both the request and the export
    // must finish their calls before returning. A callback that arrived later would write to an
    // object that no longer exists.
    library.requestExportSession(asset, [&](std::shared_ptr<VideoExportSession> session,
                                            std::optional<ExportSessionInfo> info) {
        ++outcome.handlerCalls;
        outcome.session = std::move(session);
        outcome.info = std::move(info);
    });
    if (outcome.session) {
        outcome.session->exportTo(
            output, [&](double p) { outcome.progress.push_back(p); },
            [&](ExportSessionStatus status, std::optional<PlatformError> error) {
                ++outcome.completions;
                outcome.status = status;
                outcome.error = std::move(error);
            });
    }
    return outcome;
}

TEST(CatalogLibraryTest, RenderDeliversItsSourceByteForByte) {
    CatalogFolder folder;
    const std::string movie = test::patternBytes(4096);
    auto source = folder.blob("render.mov", movie);
    // Differs from the render source in content, so comparing the output with the movie proves
    // that the render was copied and not the original resource.
    auto original = folder.blob("IMG_2.MOV", "original");
    folder.writeCatalog(
        {{"assets",
          {{{"id", "edited"},
            {"mediaType", 2},
            {"resources",
             {resourceJson(2, "IMG_2.MOV", original), resourceJson(7, "adj", original)}},
            {"render", {{"file", source}, {"latencyMs", 1}}}},
           {{"id", "plain"}, {"mediaType", 2}}}}});
    CatalogLibrary library(folder.catalogPath());
    auto assets = library.fetchAssets(AssetSortOrder::creationDateAscending);

    auto output = folder.path() / "edited.mov.part";
    // Neither asset has a creation date, so they keep file order: index 0 is "edited" and index 1
    // is "plain".
    auto rendered = render(library, *assets.at(0), output);
    EXPECT_EQ(rendered.handlerCalls, 1);
    EXPECT_FALSE(rendered.info);
    EXPECT_EQ(rendered.completions, 1);
    EXPECT_EQ(rendered.status, ExportSessionStatus::completed);
    EXPECT_FALSE(rendered.error);
    EXPECT_EQ(readFile(output), movie);
    ASSERT_FALSE(rendered.progress.empty());
    EXPECT_EQ(rendered.progress.back(), 1.0);

    // An asset without a render entry still gets its handler called once, with a null session, so
    // a caller is never left waiting.
    auto none = render(library, *assets.at(1), folder.path() / "plain.mov");
    EXPECT_EQ(none.handlerCalls, 1);
    EXPECT_EQ(none.session, nullptr);
    EXPECT_FALSE(none.info);
}

TEST(CatalogLibraryTest, FailingRenderCompletesOnceWithALibraryError) {
    CatalogFolder folder;
    auto source = folder.blob("render.mov", "movie bytes");
    folder.writeCatalog(
        {{"assets",
          {{{"id", "v"}, {"mediaType", 2}, {"render", {{"file", source}, {"failAlways", true}}}},
           {{"id", "w"}, {"mediaType", 2}, {"render", {{"file", source}}}}}}});
    CatalogLibrary library(folder.catalogPath());
    auto assets = library.fetchAssets(AssetSortOrder::creationDateAscending);

    auto failed = render(library, *assets.at(0), folder.path() / "v.mov");
    EXPECT_EQ(failed.completions, 1);
    EXPECT_EQ(failed.status, ExportSessionStatus::failed);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain(), ErrorDomain::library);
    EXPECT_STREQ(failed.error->what(), "The video could not be rendered.");

    // Done after loading, so the missing source surfaces during the export and reaches the
    // completion handler as a failed status.
    std::filesystem::remove(folder.path() / source);
    auto missing = render(library, *assets.at(1), folder.path() / "w.mov");
    EXPECT_EQ(missing.completions, 1);
    EXPECT_EQ(missing.status, ExportSessionStatus::failed);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->domain(), ErrorDomain::library);
    EXPECT_THAT(missing.error->what(), HasSubstr("render source \"blobs/render.mov\""));
}

TEST(CatalogLibraryTest, BadCatalogIsRefusedAtConstruction) {
    CatalogFolder folder;
    folder.writeCatalogText("{");
    EXPECT_THROW(CatalogLibrary library(folder.catalogPath()), CatalogError);
}

// Counts change notifications and lets a test wait for the next one.
class ChangeCounter {
public:
    void operator()() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Waits until at least `count` notifications arrived (or a generous safety limit passed,
    // so a broken watcher fails the test instead of hanging it) and answers the count.
    int waitFor(int count) {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and also notifications that arrived before the
        // wait began. The result can exceed the requested count, so comparing it for equality also
        // catches extra notifications.
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ >= count; });
        return count_;
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(CatalogLibraryTest, ReloadsWhenTheCatalogChangesAndNotifiesOncePerChange) {
    CatalogFolder folder;
    folder.writeCatalog({{"name", "Before"}, {"assets", {dated("a", 1, 1)}}});
    // The library looks for changes every 5 ms, so the 50 ms pauses below span roughly ten polls.
    CatalogLibrary library(folder.catalogPath(), {std::chrono::milliseconds(5)});
    auto counter = std::make_shared<ChangeCounter>();
    // The observer holds its own reference to the counter. The local counter pointer is destroyed
    // before the library, so a late notification would otherwise reach a dead object.
    library.registerChangeObserver([counter] { (*counter)(); });
    auto before = library.fetchAssets(AssetSortOrder::creationDateAscending);

    folder.writeCatalog({{"name", "After"}, {"assets", {dated("a", 1, 1), dated("b", 2, 2)}}});
    ASSERT_EQ(counter->waitFor(1), 1);
    // Read straight after the notification, which means the new catalog must already be in place
    // when observers are called.
    EXPECT_EQ(library.displayName(), "After");
    EXPECT_THAT(identifiers(library.fetchAssets(AssetSortOrder::creationDateAscending)),
                ElementsAre("a", "b"));
    EXPECT_THAT(identifiers(before), ElementsAre("a")) << "a fetch result never changes";

    // Several polls later there is still exactly one notification for the one change.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(counter->count(), 1);

    // A broken catalog is not taken; the next good one is.
    folder.writeCatalogText("{ broken");
    // A refused catalog sends no notification to wait for, so a fixed pause gives the library time
    // to see it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(counter->count(), 1);
    EXPECT_EQ(library.displayName(), "After");
    folder.writeCatalog({{"name", "Fixed"}, {"assets", json::array()}});
    // Exactly two: one for "After" and one for "Fixed", with none for the broken text in between.
    ASSERT_EQ(counter->waitFor(2), 2);
    EXPECT_EQ(library.displayName(), "Fixed");
    EXPECT_EQ(library.fetchAssets(AssetSortOrder::creationDateAscending).count(), 0u);
}

} // namespace
} // namespace harbory
