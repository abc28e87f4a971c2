// How often the folder library reads a new file's bytes: its first listing takes the facts from
// what the metadata readers read, a copy takes the identity digest from the bytes it writes, and
// the lasting identifier is settled from those without reading the file again. Bytes read are
// the process's own count of everything that passed through read() (/proc/self/io).
#include "core/PlatformError.h"
#include "core/tests/MediaTestSupport.h"
#include "core/tests/RawDatabase.h"
#include "core/tests/TestSupport.h"
#include "engine/photos/ContentDigest.h"
#include "engine/photos/FolderLibrary.h"
#include "engine/photos/LibraryLocation.h"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// Bytes that make a file large without anything for a metadata reader to look at.
constexpr std::size_t bulk = 4 * 1024 * 1024;

std::int64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

fs::path fixture(const std::string& name) {
    return fs::path(HARBORY_MEDIA_FIXTURES_DIR) / name;
}

// An ISO base media "free" box of `size` bytes in all, which readers skip.
std::string freeBox(std::size_t size, const std::string& fill) {
    const auto length = static_cast<std::uint32_t>(size);
    std::string box = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                       static_cast<char>(length >> 8), static_cast<char>(length)};
    box += "free";
    box += fill;
    box.resize(size, '\0');
    return box;
}

// A photo folder in a temporary folder, its index beside it.
class Folder {
public:
    Folder() { fs::create_directories(root()); }

    fs::path root() const { return dir_.path() / "Pictures"; }
    fs::path indexFile() const { return dir_.path() / "index.sqlite"; }

    // A JPEG whose bytes are its own (`content`).
    fs::path jpeg(const std::string& relative, const std::string& content) {
        const fs::path file = prepare(relative);
        fs::copy_file(fixture("no-exif.jpg"), file);
        test::writeExif(file, {{"Exif.Image.ImageDescription", content}});
        return file;
    }

    // A movie or HEIF image fixture with a free box of `size` bytes at its end, whose bytes are
    // its own unless `content` is given.
    fs::path boxed(const std::string& relative, const std::string& fixtureName,
                   std::size_t size = 64, const std::string& content = {}) {
        const fs::path file = prepare(relative);
        test::writeFile(file, test::readFile(fixture(fixtureName)) +
                                  freeBox(size, content.empty() ? relative : content));
        return file;
    }

    std::unique_ptr<FolderLibrary> open(bool watch = false) const {
        FolderLibrary::Options options;
        options.indexFile = indexFile();
        options.confirmed = true;
        options.watchChanges = watch;
        return std::make_unique<FolderLibrary>(root(), options);
    }

    // The digests the index holds, by path.
    std::string indexedDigests() const {
        return test::RawDatabase(indexFile())
            .query("SELECT path, digest FROM files ORDER BY path;");
    }

private:
    fs::path prepare(const std::string& relative) const {
        const fs::path file = root() / relative;
        fs::create_directories(file.parent_path());
        return file;
    }

    test::TempDir dir_;
};

// Assets by their primary file's name.
std::map<std::string, AssetPtr> byPrimaryName(const FolderLibrary& library) {
    std::map<std::string, AssetPtr> assets;
    for (const auto& asset : library.fetchAssets(AssetSortOrder::creationDateAscending)) {
        assets[library.resources(*asset).at(0)->originalFilename] = asset;
    }
    return assets;
}

// The content identifier of files with these roles and bytes, as the ledger keeps it.
std::string contentIdentifier(const std::vector<std::pair<int, fs::path>>& files) {
    std::string recipe = "harbory folder asset\n";
    for (const auto& [role, path] : files) {
        recipe += std::to_string(role) + " " + ContentDigest::ofBytes(test::readFile(path)) + "\n";
    }
    return ContentDigest::ofBytes(recipe).substr(0, 32);
}

bool isIdentifierText(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Copies every resource of `asset` into `folder`; answers the bytes they hold.
std::int64_t copyAll(FolderLibrary& library, const PhotoAsset& asset, const fs::path& folder) {
    std::int64_t bytes = 0;
    int n = 0;
    for (const auto& resource : library.resources(asset)) {
        bytes +=
            library.writeDigestedResourceData(*resource, folder / std::to_string(n++), {}).bytes;
    }
    return bytes;
}

// Movies and images are read for their facts alone: a movie's header and index, an image's header
// and metadata blocks. Whether an image is complete is left to the check of its copy.
TEST(FolderLibraryReadingTest, AFirstListingReadsLittleOfLargeMoviesAndItsIdentifiersHold) {
    Folder folder;
    folder.boxed("b/clip.mov", "h264-faststart.mov", bulk);
    folder.boxed("b/index at end.mp4", "hevc-index-at-end.mp4", bulk + 1);
    const fs::path jpeg = folder.jpeg("a/IMG_1.JPG", "first");
    const fs::path heic = folder.boxed("a/IMG_2.HEIC", "grid-120x100.heic");

    std::map<std::string, std::string> first;
    {
        auto library = folder.open();
        const std::int64_t before = bytesReadSoFar();
        const auto assets = byPrimaryName(*library);
        const std::int64_t read = bytesReadSoFar() - before;
        EXPECT_LT(read, static_cast<std::int64_t>(bulk / 4)) << "of some 8 MB";
        EXPECT_EQ(library->lastListing().filesRead, 4u);
        ASSERT_EQ(assets.size(), 4u);
        std::set<std::string> identifiers;
        for (const auto& [name, asset] : assets) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(asset->provisionalIdentifier);
            EXPECT_TRUE(isIdentifierText(asset->localIdentifier)) << asset->localIdentifier;
            EXPECT_FALSE(asset->originalDamage) << *asset->originalDamage;
            EXPECT_EQ(asset->originalUnchecked, !asset->isVideo());
            identifiers.insert(asset->localIdentifier);
            first[name] = asset->localIdentifier;
        }
        EXPECT_EQ(identifiers.size(), 4u);
        EXPECT_NE(first.at("IMG_1.JPG"), contentIdentifier({{1, jpeg}}));
        EXPECT_NE(first.at("IMG_2.HEIC"), contentIdentifier({{1, heic}}));
        // The facts are those a whole read gave.
        EXPECT_EQ(assets.at("IMG_2.HEIC")->pixelWidth, 120);
        EXPECT_EQ(assets.at("clip.mov")->pixelWidth, 64);
        EXPECT_EQ(assets.at("index at end.mp4")->pixelWidth, 64);
    }

    // Another process, the files unchanged: the same identifiers, and nothing read.
    auto library = folder.open();
    const auto assets = byPrimaryName(*library);
    EXPECT_EQ(library->lastListing().filesRead, 0u);
    for (const auto& [name, asset] : assets) {
        EXPECT_EQ(asset->localIdentifier, first.at(name)) << name;
        EXPECT_TRUE(asset->provisionalIdentifier) << name;
    }
}

// Byte-identical files are one asset in every album that holds them, whether both are new or
// one of them was digested by an earlier listing; files of a size no other file has are not
// read whole.
TEST(FolderLibraryReadingTest, ByteIdenticalFilesStayOneAssetInEveryAlbum) {
    Folder folder;
    const fs::path original = folder.boxed("A/clip.mov", "h264-faststart.mov", 64, "same");
    folder.boxed("B/copy.mov", "h264-faststart.mov", 64, "same");
    folder.boxed("B/other.mov", "h264-faststart.mov", 65);
    {
        auto library = folder.open();
        const auto albums = library->fetchAlbums();
        ASSERT_EQ(albums.size(), 2u);
        EXPECT_EQ(albums[0]->localizedTitle, "A");
        const AssetPtr inA = library->fetchAssets(*albums[0]).first();
        const auto inB = library->fetchAssets(*albums[1]);
        ASSERT_EQ(inB.count(), 2u);
        EXPECT_EQ(inB.at(0), inA) << "the same asset object in both albums";
        EXPECT_FALSE(inA->provisionalIdentifier);
        EXPECT_EQ(inA->localIdentifier, contentIdentifier({{2, original}}));
        EXPECT_TRUE(inB.at(1)->provisionalIdentifier);
        EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 2u);
    }
    EXPECT_THAT(folder.indexedDigests(),
                testing::MatchesRegex("A/clip.mov\\|[0-9a-f]{64}\nB/copy.mov\\|[0-9a-f]{64}\n"
                                      "B/other.mov\\|"));

    // A new copy beside a file the index knows whole.
    folder.boxed("C/again.mov", "h264-faststart.mov", 64, "same");
    auto library = folder.open();
    const auto albums = library->fetchAlbums();
    ASSERT_EQ(albums.size(), 3u);
    const AssetPtr inC = library->fetchAssets(*albums[2]).first();
    EXPECT_EQ(library->fetchAssets(*albums[0]).first(), inC);
    EXPECT_FALSE(inC->provisionalIdentifier);
    EXPECT_EQ(library->lastListing().filesRead, 1u);
}

// The new files of a folder are read side by side: each asset must still get its own file's
// facts, the files the listing could not use stay out, and the index keeps what was read.
TEST(FolderLibraryReadingTest, ManyNewFilesOfAFolderEachKeepTheirOwnFacts) {
    const test::ScopedTimeZone utc("UTC0");
    Folder folder;
    constexpr int photos = 40;
    for (int i = 0; i < photos; ++i) {
        const fs::path file = folder.jpeg("Trip/IMG_" + std::to_string(1000 + i) + ".JPG",
                                          "photo " + std::to_string(i));
        char date[32];
        std::snprintf(date, sizeof date, "2023:07:%02d 10:00:%02d", 1 + i % 28, i);
        test::writeExif(file, {{"Exif.Photo.DateTimeOriginal", date}});
    }
    for (int i = 0; i < 3; ++i) {
        folder.boxed("Trip/MVI_" + std::to_string(i) + ".MOV", "h264-faststart.mov", 64 + i);
    }
    // Gone between the walk and its read would be the same: an empty "photo" is no image to
    // list facts of, yet stays an asset (a damaged original); a link is no file of the library.
    test::writeFile(folder.root() / "Trip/IMG_empty.JPG", "");
    fs::create_symlink("/etc/hostname", folder.root() / "Trip/IMG_link.JPG");

    auto library = folder.open();
    const std::map<std::string, AssetPtr> assets = byPrimaryName(*library);
    EXPECT_EQ(library->lastListing().filesRead, photos + 4u);
    ASSERT_EQ(assets.size(), photos + 4u);
    for (int i = 0; i < photos; ++i) {
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
        ASSERT_TRUE(assets.count(name)) << name;
        const AssetPtr& asset = assets.at(name);
        // 2023-07-01T10:00:00Z, then the day and second of this photo.
        const double expected = 1688205600.0 + 86400.0 * (i % 28) + i;
        EXPECT_EQ(asset->creationDate, expected) << name;
        EXPECT_EQ(asset->dateSource, DateSource::embedded) << name;
        EXPECT_EQ(asset->pixelWidth, 40) << name;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(assets.at("MVI_" + std::to_string(i) + ".MOV")->isVideo());
    }
    EXPECT_TRUE(assets.at("IMG_empty.JPG")->originalDamage);
    EXPECT_FALSE(assets.count("IMG_link.JPG"));

    // The index holds every file read: the next listing reads none.
    library.reset();
    library = folder.open();
    EXPECT_EQ(byPrimaryName(*library).size(), photos + 4u);
    EXPECT_EQ(library->lastListing().filesRead, 0u);
}

// A Live Photo (its movie not read whole by the listing) copied, then settled; a movie alone
// settled without a copy.
TEST(FolderLibraryReadingTest, CopiesTeachTheContentIdentifierWithoutAnotherRead) {
    Folder folder;
    const fs::path photo = folder.jpeg("Trip/IMG_1.JPG", "live");
    const fs::path movie = folder.boxed("Trip/IMG_1.MOV", "h264-faststart.mov", bulk);
    const fs::path single = folder.boxed("Trip/clip.mov", "h264-faststart.mov", bulk / 2);
    const std::string live = contentIdentifier({{1, photo}, {9, movie}});
    const std::string alone = contentIdentifier({{2, single}});
    test::TempDir out;
    {
        auto library = folder.open();
        const auto assets = byPrimaryName(*library);
        ASSERT_EQ(assets.size(), 2u);
        const PhotoAsset& livePhoto = *assets.at("IMG_1.JPG");
        ASSERT_TRUE(livePhoto.isLivePhoto());
        ASSERT_TRUE(livePhoto.provisionalIdentifier);

        const std::int64_t beforeCopy = bytesReadSoFar();
        const std::int64_t copied = copyAll(*library, livePhoto, out.path());
        EXPECT_LT(bytesReadSoFar() - beforeCopy, copied + 64 * 1024) << "one read per file";
        const std::int64_t beforeSettling = bytesReadSoFar();
        EXPECT_EQ(library->settledIdentifier(livePhoto), live);
        // Asking again, or of an asset with a lasting identifier, reads nothing either.
        EXPECT_EQ(library->settledIdentifier(livePhoto), live);
        PhotoAsset lasting = livePhoto;
        lasting.provisionalIdentifier = false;
        EXPECT_EQ(library->settledIdentifier(lasting), livePhoto.localIdentifier);
        EXPECT_LT(bytesReadSoFar() - beforeSettling, 4096) << "nothing read again";
        EXPECT_EQ(test::readFile(out.path() / "1"), test::readFile(movie));

        // Not copied: read now, that file alone.
        const std::int64_t beforeReading = bytesReadSoFar();
        EXPECT_EQ(library->settledIdentifier(*assets.at("clip.mov")), alone);
        const std::int64_t read = bytesReadSoFar() - beforeReading;
        EXPECT_GE(read, static_cast<std::int64_t>(fs::file_size(single)));
        EXPECT_LT(read, static_cast<std::int64_t>(fs::file_size(single)) + 4096);
    }

    // Another process on the same index: the content identifiers, nothing read.
    auto library = folder.open();
    const std::int64_t before = bytesReadSoFar();
    const auto assets = byPrimaryName(*library);
    EXPECT_LT(bytesReadSoFar() - before, 256 * 1024) << "the index alone";
    EXPECT_EQ(library->lastListing().filesRead, 0u);
    EXPECT_EQ(assets.at("IMG_1.JPG")->localIdentifier, live);
    EXPECT_FALSE(assets.at("IMG_1.JPG")->provisionalIdentifier);
    EXPECT_EQ(assets.at("clip.mov")->localIdentifier, alone);
    EXPECT_FALSE(assets.at("clip.mov")->provisionalIdentifier);
    // The ledger's digest comes with the content, as for a file the listing read.
    EXPECT_TRUE(library->resources(*assets.at("clip.mov")).at(0)->knownContent);
}

// Learning never changes a listing, watched or not (a run's albums and assets come from one):
// the asset settles from what was learned, reading nothing, and the next listing gives the
// content identifier from the index alone.
TEST(FolderLibraryReadingTest, LearningKeepsTheListingAndTheNextOneReadsNothing) {
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "listed once");
        Folder folder;
        const fs::path movie = folder.boxed("clip.mov", "h264-faststart.mov");
        auto library = folder.open(watched);
        const AssetPtr listed = library->fetchAssets(AssetSortOrder::creationDateAscending).first();
        ASSERT_TRUE(listed->provisionalIdentifier);
        test::TempDir out;
        copyAll(*library, *listed, out.path());

        const std::string expected = contentIdentifier({{2, movie}});
        const std::int64_t before = bytesReadSoFar();
        EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).first(), listed);
        EXPECT_EQ(library->settledIdentifier(*listed), expected);
        EXPECT_LT(bytesReadSoFar() - before, 1024) << "nothing read again";
    }
    // The next process lists it under its content identifier.
    Folder folder;
    const fs::path movie = folder.boxed("clip.mov", "h264-faststart.mov");
    auto library = folder.open(true);
    const AssetPtr listed = library->fetchAssets(AssetSortOrder::creationDateAscending).first();
    test::TempDir out;
    copyAll(*library, *listed, out.path());
    library.reset();
    auto next = folder.open();
    const AssetPtr again = next->fetchAssets(AssetSortOrder::creationDateAscending).first();
    EXPECT_EQ(again->localIdentifier, contentIdentifier({{2, movie}}));
    EXPECT_FALSE(again->provisionalIdentifier);
    EXPECT_EQ(next->lastListing().filesRead, 0u);
}

// What copies teach reaches the index while the library is open too, a few thousand files at a
// time, so a process that is killed loses little of it.
TEST(FolderLibraryReadingTest, LearnedDigestsReachTheIndexBeforeTheLibraryCloses) {
    Folder folder;
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) {
        folder.boxed("clips/" + std::to_string(i) + ".mov", "h264-faststart.mov", 64 + i);
    }
    auto library = folder.open();
    const auto assets = library->fetchAssets(AssetSortOrder::creationDateAscending);
    ASSERT_EQ(assets.count(), static_cast<std::size_t>(count));
    test::TempDir out;
    const auto digested = [&] {
        return test::RawDatabase(folder.indexFile())
            .query("SELECT count(*) FROM files WHERE digest <> '';");
    };
    EXPECT_EQ(digested(), "0");
    for (const auto& asset : assets) {
        copyAll(*library, *asset, out.path());
    }
    EXPECT_EQ(digested(), std::to_string(count));
}

// The copy of an image the listing read only the header of is the one read of it, so it says
// whether those bytes are a complete image; the check of the copy then reads its header alone.
// A photo cut short is no whole image, nor is an image whose completeness a listing proved.
TEST(FolderLibraryReadingTest, TheCopyOfAnImageListedByItsHeaderSaysWhetherItIsWhole) {
    Folder folder;
    folder.jpeg("whole.jpg", "a whole photo");
    const fs::path cut = folder.jpeg("cut.jpg", "a photo cut short");
    const std::string bytes = test::readFile(cut);
    test::writeFile(cut, bytes.substr(0, bytes.size() - 20));
    folder.boxed("clip.mov", "h264-faststart.mov");
    auto library = folder.open();
    test::TempDir out;
    std::map<std::string, bool> whole;
    for (const auto& [name, asset] : byPrimaryName(*library)) {
        const WrittenResource written = library->writeDigestedResourceData(
            *library->resources(*asset).at(0), out.path() / name, {});
        EXPECT_TRUE(written.digest) << name;
        whole[name] = written.wholeImage;
    }
    EXPECT_EQ(whole, (std::map<std::string, bool>{
                         {"clip.mov", false}, {"cut.jpg", false}, {"whole.jpg", true}}));
}

// A sync of a few photos learns fewer digests than make a write: they reach the index within
// seconds all the same, with the library still open and nothing more asked of it, for a desktop
// session ends the program with a signal that runs no destructor.
TEST(FolderLibraryReadingTest, AFewLearnedDigestsReachTheIndexWithinSeconds) {
    Folder folder;
    folder.boxed("a.mov", "h264-faststart.mov", 64);
    folder.boxed("b.mov", "h264-faststart.mov", 65);
    auto library = folder.open(true);
    const auto assets = library->fetchAssets(AssetSortOrder::creationDateAscending);
    ASSERT_EQ(assets.count(), 2u);
    test::TempDir out;
    const auto digested = [&] {
        return test::RawDatabase(folder.indexFile())
            .query("SELECT count(*) FROM files WHERE digest <> '';");
    };
    copyAll(*library, *assets.at(0), out.path());
    copyAll(*library, *assets.at(1), out.path());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (digested() != "2" && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(digested(), "2");
}

TEST(FolderLibraryReadingTest, AFileChangedSinceTheListingIsNotSettledNorLearned) {
    Folder folder;
    const fs::path movie = folder.boxed("a/clip.mov", "h264-faststart.mov");
    auto library = folder.open();
    const AssetPtr asset = library->fetchAssets(AssetSortOrder::creationDateAscending).first();
    ASSERT_TRUE(asset->provisionalIdentifier);
    test::writeFile(movie, test::readFile(movie) + freeBox(16, "more"));

    try {
        library->settledIdentifier(*asset);
        ADD_FAILURE() << "settled a changed file";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), ErrorDomain::library);
        EXPECT_THAT(error.what(), testing::HasSubstr("changed after the photo folder was read"));
    }
    test::TempDir out;
    const ResourcePtr resource = library->resources(*asset).at(0);
    EXPECT_THROW(library->writeDigestedResourceData(*resource, out.path() / "copy", {}),
                 PlatformError);
    library.reset();
    EXPECT_EQ(folder.indexedDigests(), "a/clip.mov|") << "nothing learned";

    // An asset of another folder library is refused.
    Folder other;
    other.boxed("elsewhere.mov", "h264-faststart.mov");
    auto otherLibrary = other.open();
    const AssetPtr foreign =
        otherLibrary->fetchAssets(AssetSortOrder::creationDateAscending).first();
    auto mine = folder.open();
    try {
        mine->settledIdentifier(*foreign);
        ADD_FAILURE() << "settled another library's asset";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), ErrorDomain::library);
    }
}

} // namespace
} // namespace harbory
