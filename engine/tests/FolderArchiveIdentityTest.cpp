// A photo folder's new files are read whole once, by their copy: the first listing knows them
// only by provisional identifiers, and the archive must still end up with each asset once, under
// the identifier its contents give, however the files are found again later (a lost index, a
// copy of an archived photo under another name).
#include "core/ArchiveLayout.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/MediaTestSupport.h"
#include "core/tests/ScopedEnvironment.h"
#include "core/tests/TestSupport.h"
#include "engine/AlbumMap.h"
#include "engine/ArchivedSizes.h"
#include "engine/ExportEngine.h"
#include "engine/RemainingWork.h"
#include "engine/photos/FolderLibrary.h"
#include "engine/tests/ExportTestSupport.h"

#include <algorithm>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <variant>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

class FolderArchiveIdentityTest : public ::testing::Test {
protected:
    fs::path root() const { return dir_.path() / "Pictures"; }
    fs::path index() const { return dir_.path() / "index.sqlite"; }
    fs::path archive() const { return dir_.path() / "Archive"; }

    void SetUp() override {
        fs::create_directories(root());
        fs::create_directories(archive());
    }

    // A JPEG whose description makes its bytes its own; photos with descriptions of one length
    // have one size.
    fs::path photo(const std::string& relative, const std::string& description) {
        const fs::path file = root() / relative;
        fs::create_directories(file.parent_path());
        fs::copy_file(fs::path(HARBORY_MEDIA_FIXTURES_DIR) / "no-exif.jpg", file);
        test::writeExif(file, {{"Exif.Image.ImageDescription", description},
                               {"Exif.Photo.DateTimeOriginal", "2023:07:15 14:30:12"}});
        return file;
    }

    std::shared_ptr<FolderLibrary> open() const {
        FolderLibrary::Options options;
        options.indexFile = index();
        options.confirmed = true;
        // As the command line opens it: listed once, no watcher.
        options.watchChanges = false;
        return std::make_shared<FolderLibrary>(root(), options);
    }

    struct Run {
        ExportEvents::Finished finished;
        // The files the run reported, by name.
        std::set<std::string> reported;
    };

    // A sync as the command line makes one: what the archive holds is skipped, the rest copied.
    Run sync(const std::shared_ptr<FolderLibrary>& library) {
        const IdentifierSet done = loadDoneOnDiskIDs(archive());
        const RemainingWork remaining =
            estimateRemaining(*library, ResourcePolicy::both, done, ArchivedSizes(archive()));
        ExportEngine engine;
        engine.setRetryBaseDelay(std::chrono::milliseconds(1));
        engine.prepareRun(library, ResourcePolicy::both, buildAlbumMap(*library, done), done);
        Run run;
        std::mutex mutex;
        engine.run(1, archive(), remaining.count, remaining.bytes, [&](const ExportEvent& event) {
            std::lock_guard lock(mutex);
            if (const auto* advanced = std::get_if<ExportEvents::Advanced>(&event);
                advanced && advanced->item) {
                run.reported.insert(advanced->item->filename);
            } else if (const auto* finished = std::get_if<ExportEvents::Finished>(&event)) {
                run.finished = *finished;
            }
        });
        return run;
    }

    std::map<std::string, LedgerRow> rowsByFilename() const {
        std::map<std::string, LedgerRow> rows;
        for (LedgerRow& row : SQLiteLedgerStore::openIn(archive(), true)->rows()) {
            rows.emplace(row.filename, std::move(row));
        }
        return rows;
    }

    static std::map<std::string, std::string> identifiersByFilename(FolderLibrary& library) {
        std::map<std::string, std::string> ids;
        for (const AssetPtr& asset : library.fetchAssets(AssetSortOrder::creationDateAscending)) {
            ids[library.resources(*asset).front()->originalFilename] = asset->localIdentifier;
        }
        return ids;
    }

    test::TempDir dir_;
};

TEST_F(FolderArchiveIdentityTest, AFirstSyncRecordsEachAssetUnderTheIdentifierItsContentsGive) {
    test::ScopedTimeZone zone("UTC");
    photo("IMG_1.JPG", "first photo");
    photo("IMG_2.JPG", "the second photo");
    photo("Trip/IMG_3.JPG", "a photo of the trip");
    std::map<std::string, std::string> provisional;
    {
        const std::shared_ptr<FolderLibrary> library = open();
        for (const AssetPtr& asset : library->fetchAssets(AssetSortOrder::creationDateAscending)) {
            EXPECT_TRUE(asset->provisionalIdentifier) << "a new file is not read whole to list it";
        }
        provisional = identifiersByFilename(*library);
        // A failure an earlier run recorded under the provisional identifier.
        SQLiteLedgerStore::openIn(archive(), false)
            ->markFailed(provisional.at("IMG_2.JPG"), "IMG_2.JPG", std::nullopt, 0,
                         "The disk was busy.", 1);
        const Run first = sync(library);
        EXPECT_EQ(first.finished.failed, 0);
        EXPECT_EQ(first.reported, (std::set<std::string>{"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"}));
    }

    // The next process lists the files under the identifiers the ledger has, reading nothing.
    const std::shared_ptr<FolderLibrary> library = open();
    const std::map<std::string, std::string> lasting = identifiersByFilename(*library);
    EXPECT_EQ(library->lastListing().filesRead, 0u);
    const std::map<std::string, LedgerRow> rows = rowsByFilename();
    ASSERT_EQ(rows.size(), 3u) << "the provisional failure row is gone";
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(row.status, "done");
        EXPECT_EQ(row.id, lasting.at(name));
        EXPECT_NE(row.id, provisional.at(name));
    }
    EXPECT_THAT(rows.at("IMG_3.JPG").albums, ElementsAre("Trip"));
    for (const AssetPtr& asset : library->fetchAssets(AssetSortOrder::creationDateAscending)) {
        EXPECT_FALSE(asset->provisionalIdentifier);
    }

    const std::vector<std::string> files = test::archiveFiles(archive());
    const Run again = sync(library);
    EXPECT_THAT(again.reported, IsEmpty());
    EXPECT_EQ(test::archiveFiles(archive()), files);
}

// An index lost with the computer, a photo moved to another folder: the files are new to the
// listing, but their contents may be archived already. Only files of an archived file's size are
// read before they are copied; an archived asset is not copied again, and a new photo of an
// archived photo's size is.
TEST_F(FolderArchiveIdentityTest, ArchivedContentsFoundUnderNewNamesAreNotCopiedAgain) {
    test::ScopedTimeZone zone("UTC");
    const fs::path first = photo("IMG_1.JPG", "first photo");
    const fs::path second = photo("IMG_2.JPG", "the second photo");
    sync(open());
    ASSERT_EQ(test::archiveFiles(archive()).size(), 2u);

    fs::remove(index());
    fs::create_directories(root() / "Dump");
    fs::rename(first, root() / "Dump" / "copy of IMG_1.JPG");
    fs::remove(second);
    const fs::path sameSize = photo("IMG_4.JPG", "the second phot0");
    ASSERT_EQ(fs::file_size(sameSize),
              fs::file_size(archive() / rowsByFilename().at("IMG_2.JPG").relativePath));
    const fs::path ownSize = photo("IMG_5.JPG", "a photo with a longer description of its own");

    std::shared_ptr<FolderLibrary> library = open();
    const IdentifierSet done = loadDoneOnDiskIDs(archive());
    EXPECT_EQ(estimateRemaining(*library, ResourcePolicy::both, done, ArchivedSizes(archive())),
              (RemainingWork{
                  2, static_cast<std::int64_t>(fs::file_size(sameSize) + fs::file_size(ownSize))}));
    for (const AssetPtr& asset : library->fetchAssets(AssetSortOrder::creationDateAscending)) {
        EXPECT_TRUE(asset->provisionalIdentifier) << "no two files of one size in the folder";
    }

    const Run run = sync(library);
    EXPECT_EQ(run.finished.failed, 0);
    EXPECT_EQ(run.reported, (std::set<std::string>{"IMG_4.JPG", "IMG_5.JPG"}));
    const std::map<std::string, LedgerRow> rows = rowsByFilename();
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.count("copy of IMG_1.JPG"), 0u) << "the archived asset, not a new one";
    EXPECT_EQ(test::archiveFiles(archive()).size(), 4u);

    // Each under the identifier the next process's listing gives it.
    library.reset();
    const std::shared_ptr<FolderLibrary> later = open();
    const auto lasting = identifiersByFilename(*later);
    EXPECT_EQ(rows.at("IMG_4.JPG").id, lasting.at("IMG_4.JPG"));
    EXPECT_EQ(rows.at("IMG_5.JPG").id, lasting.at("IMG_5.JPG"));
    EXPECT_EQ(rows.at("IMG_1.JPG").id, lasting.at("copy of IMG_1.JPG"));
}

// Two new photos of one name and one day: the second one's name carries its token. The token
// must be the one its contents give, for a run that ended before its ledger rows were written
// leaves the files without rows, and the next run finds a file with a token made of a
// provisional identifier nowhere: it would copy the photo a second time.
TEST_F(FolderArchiveIdentityTest, APhotoWhoseNameCarriesItsTokenIsFoundAgainWithoutItsLedgerRow) {
    test::ScopedTimeZone zone("UTC");
    photo("A/IMG_1.JPG", "first photo");
    photo("B/IMG_1.JPG", "another photo of the same name");
    const Run first = sync(open());
    ASSERT_EQ(first.finished.failed, 0);
    const std::vector<LedgerRow> rows = SQLiteLedgerStore::openIn(archive(), true)->rows();
    ASSERT_EQ(rows.size(), 2u);
    // The longer name is the one with the token.
    const auto tokened =
        std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.relativePath.size() < b.relativePath.size();
        });
    const LedgerRow& plain = *(tokened == rows.begin() ? rows.begin() + 1 : rows.begin());
    ASSERT_LT(plain.relativePath.size(), tokened->relativePath.size());
    EXPECT_NE(tokened->relativePath.find(ArchiveLayout::stableToken(tokened->id)),
              std::string::npos)
        << tokened->relativePath;

    // The rows are lost (the run was stopped before it wrote them); the photo that holds the
    // plain name is gone from the library, so nothing else races for that name.
    ASSERT_EQ(plain.albums.size(), 1u);
    fs::remove_all(root() / plain.albums.front());
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(archive() / (std::string(SQLiteLedgerStore::fileName) + suffix));
    }
    const std::vector<std::string> files = test::archiveFiles(archive());
    const Run again = sync(open());
    EXPECT_EQ(again.finished.failed, 0);
    EXPECT_EQ(test::archiveFiles(archive()), files) << "the archived copy is taken, not made again";
}

// A photo touched between its listing and its copy fails that sync ("changed after the photo
// folder was read"); the next sync copies it, and the failure goes with it rather than being
// counted at every later sync.
TEST_F(FolderArchiveIdentityTest, APhotoTouchedAfterItsListingFailsOnceAndIsThenArchived) {
    test::ScopedTimeZone zone("UTC");
    const fs::path file = photo("IMG_1.JPG", "a photo touched");
    {
        const std::shared_ptr<FolderLibrary> library = open();
        ASSERT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 1u);
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
        EXPECT_EQ(sync(library).finished.failed, 1);
    }
    const Run again = sync(open());
    EXPECT_EQ(again.finished.failed, 0);
    const std::map<std::string, LedgerRow> rows = rowsByFilename();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("IMG_1.JPG").status, "done");
}

// A photo cut short (a card pulled out while it was written): the listing read its header only,
// so the check of its copy, the very bytes the library holds, finds it damaged; it is archived
// as it is, byte for byte, with the note saying so, instead of failing at every sync.
TEST_F(FolderArchiveIdentityTest, APhotoCutShortIsArchivedAsItIsWithItsNote) {
    test::ScopedTimeZone zone("UTC");
    const fs::path whole = photo("IMG_1.JPG", "a photo cut short");
    const std::string bytes = test::readFile(whole);
    const std::string cut = bytes.substr(0, bytes.size() - 20);
    test::writeFile(whole, cut);
    photo("IMG_2.JPG", "a whole photo");

    const Run run = sync(open());
    EXPECT_EQ(run.finished.failed, 0);
    EXPECT_EQ(run.finished.damaged, 1);
    const std::map<std::string, LedgerRow> rows = rowsByFilename();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(test::readFile(archive() / rows.at("IMG_1.JPG").relativePath), cut);
    const auto facts = SQLiteLedgerStore::openIn(archive(), true)->assetFacts();
    EXPECT_EQ(facts.at(rows.at("IMG_1.JPG").id).warning, std::string(incompleteImageNote));
    EXPECT_EQ(facts.at(rows.at("IMG_2.JPG").id).warning, std::nullopt);
}

// An asset that fails at every sync (its edited version is cut short) is one failure in the
// ledger, whatever identifier it was listed under: the one before its files were read, or the
// one its contents give once the next process knows them.
TEST_F(FolderArchiveIdentityTest, AnAssetThatKeepsFailingIsOneFailureRow) {
    test::ScopedTimeZone zone("UTC");
    photo("IMG_1.JPG", "the original");
    const fs::path edited = photo("IMG_E1.JPG", "its edited version");
    const std::string bytes = test::readFile(edited);
    test::writeFile(edited, bytes.substr(0, bytes.size() - 20));

    EXPECT_EQ(sync(open()).finished.failed, 1);
    EXPECT_EQ(sync(open()).finished.failed, 1);
    const std::vector<LedgerRow> rows = SQLiteLedgerStore::openIn(archive(), true)->rows();
    for (const LedgerRow& row : rows) {
        SCOPED_TRACE(row.id + " " + row.filename + ": " + row.error.value_or(""));
        EXPECT_EQ(row.status, "failed");
    }
    EXPECT_EQ(rows.size(), 1u);
}

} // namespace
} // namespace harbory
