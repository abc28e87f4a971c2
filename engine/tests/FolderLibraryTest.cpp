/*
 * Builds small photo folders on disk, opens a library on them and compares what it lists, copies
 * and reports with the files themselves. A PhotoFolder makes the files and opens the library, and
 * helpers such as byPrimaryName turn a listing into maps the tests can compare. The SQLite index
 * lies beside the photo folder and outlives a library object, so opening the same folder again
 * plays a later process, and lastListing().filesRead then tells how many files the index could not
 * answer for. That count belongs to a listing, so it is asked after a fetch. Later tests run the
 * export engine over such a library and compare the archive and its ledger with the sources, and
 * the last ones change files while a library is open.
 */
#include "engine/photos/FolderLibrary.h"

#include "core/ContentHash.h"
#include "core/DateSource.h"
#include "core/MediaFacts.h"
#include "core/SQLiteLedgerStore.h"
#include "core/tests/MediaTestSupport.h"
#include "core/tests/ScopedEnvironment.h"
#include "core/tests/TestSupport.h"
#include "engine/ArchiveFolder.h"
#include "engine/ExportEngine.h"
#include "engine/RemainingWork.h"
#include "engine/ResourceTransfer.h"
#include "engine/photos/LibraryLocation.h"
#include "engine/tests/CatalogTestSupport.h"
#include "engine/tests/ExportTestSupport.h"
#include "engine/tests/UnprivilegedAccess.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// 2023-07-15T14:30:12Z
constexpr double july15Utc = 1689431412;

fs::path fixture(const std::string& name) {
    return fs::path(HARBORY_MEDIA_FIXTURES_DIR) / name;
}

// Sets a file's modification time and leaves its bytes alone. The kernel still moves the inode's
// change time on this call, and that time cannot be put back the same way. The ASSERT leaves this
// function only: after a failure the calling test goes on.
void setModified(const fs::path& file, double seconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    // Tells the kernel to leave the access time as it is; tv_sec is ignored for this entry.
    times[0].tv_nsec = UTIME_OMIT;
    // The cast drops any fraction, so times come out as whole seconds and compare exactly with
    // constants such as july15Utc.
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    // With AT_SYMLINK_NOFOLLOW a link would get the time itself, not the file it points to.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

// A photo folder in a temporary folder, with its index beside it.
class PhotoFolder {
public:
    // Members are built before the constructor's body runs, so dir_ already has a path for root()
    // to build on. Only the photo folder is made here; subfolders come with the first file put
    // into them.
    PhotoFolder() { fs::create_directories(root()); }

    fs::path root() const { return dir_.path() / "Pictures"; }
    fs::path indexFile() const { return dir_.path() / "index.sqlite"; }
    // The parent of the photo folder. What a test puts here lies beyond what the library lists,
    // which makes it the place for link targets, copies written out and a second index.
    fs::path outside() const { return dir_.path(); }

    // A JPEG made from the fixture with `tags` and a description that makes its bytes its own
    // (`content` names the bytes: two photos with the same content are byte-identical).
    fs::path jpeg(const std::string& relative, test::ExifTags tags = {}, std::string content = {}) {
        // copy_file throws when its target exists, so one relative path can be given to jpeg()
        // only once in a folder.
        const fs::path file = prepare(relative);
        fs::copy_file(fixture("no-exif.jpg"), file);
        // Replaces a description given in `tags`, which is this function's own copy. By default
        // the path makes the bytes differ: "a/one.jpg" and "a/two.jpg" are different photos, while
        // two paths that both pass "same bytes" as content and the same tags give identical files.
        tags["Exif.Image.ImageDescription"] = content.empty() ? relative : content;
        test::writeExif(file, tags);
        return file;
    }

    // A copy of a fixture with a trailer that makes its bytes its own. For ISO base media files
    // (QuickTime, MPEG-4, CR3) the trailer is a complete "free" box, which readers skip.
    fs::path copy(const std::string& relative, const std::string& fixtureName) {
        const fs::path file = prepare(relative);
        std::string bytes = test::readFile(fixture(fixtureName));
        std::string payload = "harbory test " + relative;
        // The choice goes by the fixture's lower-case name, not by the name the new file gets.
        // "DSC_2001.NEF" made from "bayer-40x30.dng" matches none of the three, so its trailer is
        // plain text after the last byte.
        if (fixtureName.ends_with(".mov") || fixtureName.ends_with(".mp4") ||
            fixtureName.ends_with(".cr3")) {
            // A box's length counts its own header, four bytes of length and four of type, hence
            // the 8. For "clip.mp4" the payload "harbory test clip.mp4" has 21 bytes, so the
            // length is 29 and is stored big-endian as 00 00 00 1D.
            const auto size = static_cast<std::uint32_t>(payload.size() + 8);
            std::string box = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                               static_cast<char>(size >> 8), static_cast<char>(size)};
            payload = box + "free" + payload;
        }
        test::writeFile(file, bytes + payload);
        return file;
    }

    // Writes the bytes with no trailer, so two calls with equal bytes make identical files. It
    // serves for sidecars as well as for files that are photos by name alone.
    fs::path text(const std::string& relative, const std::string& bytes) {
        const fs::path file = prepare(relative);
        test::writeFile(file, bytes);
        return file;
    }

    // Each call makes a new library over the same root and the same index file, so what one
    // library stored there is what the next one starts from. Watching is off by default: a test
    // then sees changes only by opening again.
    std::unique_ptr<FolderLibrary> open(bool watch = false,
                                        FolderWatcher::Options watcher = {}) const {
        FolderLibrary::Options options;
        options.indexFile = indexFile();
        // An unconfirmed library answers notDetermined and lists nothing until
        // requestAuthorization is called; AccessFollowsConfirmationAndReadability covers that
        // state.
        options.confirmed = true;
        options.watchChanges = watch;
        options.watcher = watcher;
        return std::make_unique<FolderLibrary>(root(), options);
    }

private:
    fs::path prepare(const std::string& relative) const {
        // `relative` must not begin with a slash: joining an absolute path would drop root() and
        // write outside the temporary folder.
        const fs::path file = root() / relative;
        fs::create_directories(file.parent_path());
        return file;
    }

    test::TempDir dir_;
};

// A resource reduced to plain values, so that an expected list can be written down and compared as
// a whole. The defaulted comparison covers all five members: a wrong size or RAW flag fails just
// as a wrong name does.
struct ResourceView {
    ResourceType type;
    std::string name;
    std::string uti;
    std::int64_t size;
    bool raw;

    bool operator==(const ResourceView&) const = default;
    // GoogleTest prints values through this operator when a matcher fails; without it a mismatch
    // would be shown as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ResourceView& r) {
        return out << resourceTypeName(r.type) << " " << r.name << " " << r.uti << " " << r.size
                   << (r.raw ? " RAW" : "");
    }
};

std::vector<ResourceView> resourcesOf(const FolderLibrary& library, const PhotoAsset& asset) {
    std::vector<ResourceView> views;
    for (const auto& resource : library.resources(asset)) {
        // A resource without a size becomes -1, which no file on disk can have, so a missing size
        // fails the comparison with file() and does not slip through.
        views.push_back({resource->type, resource->originalFilename,
                         resource->uniformTypeIdentifier, resource->fileSize.value_or(-1),
                         resource->isRaw});
    }
    return views;
}

// The view a resource should have for the file at `path`. The size is taken from disk at the
// moment of the call, so call it after the last write to that file; it throws when the file does
// not exist.
ResourceView file(ResourceType type, const fs::path& path, const std::string& uti,
                  bool raw = false) {
    return {type, path.filename().string(), uti, static_cast<std::int64_t>(fs::file_size(path)),
            raw};
}

// Assets by their primary file's name.
std::map<std::string, AssetPtr> byPrimaryName(const FolderLibrary& library) {
    std::map<std::string, AssetPtr> assets;
    for (const auto& asset : library.fetchAssets(AssetSortOrder::creationDateAscending)) {
        // Names are compared exactly and the last asset with a name wins. "IMG_1.JPG" and
        // "IMG_1.jpg" stay apart, but two assets both led by "IMG_1.JPG" in different folders
        // leave one entry, so tests with such files count through fetchAssets. at(0) throws for an
        // asset without resources.
        assets[library.resources(*asset).at(0)->originalFilename] = asset;
    }
    return assets;
}

// The lasting identifiers of the assets, by their primary file's name: what a listing gives
// once their files are read.
std::map<std::string, std::string> settledByPrimaryName(FolderLibrary& library) {
    std::map<std::string, std::string> identifiers;
    for (const auto& [name, asset] : byPrimaryName(library)) {
        // An asset whose identifier is already lasting answers with that one, so maps taken from
        // two libraries can be compared whether or not the second had to read anything.
        identifiers[name] = library.settledIdentifier(*asset);
    }
    return identifiers;
}

// Gives the primary file names of each album in the order the library lists them. The map sorts
// albums by title, so expectations can name them in a fixed order; two albums of the same title
// would run into one entry.
std::map<std::string, std::vector<std::string>> albumContents(const FolderLibrary& library) {
    std::map<std::string, std::vector<std::string>> albums;
    for (const auto& album : library.fetchAlbums()) {
        EXPECT_EQ(album->subtype, AlbumSubtype::regular);
        // The entry is created before the album's assets are fetched, so an empty album still
        // shows up, with no names.
        auto& names = albums[album->localizedTitle.value_or("<none>")];
        for (const auto& asset : library.fetchAssets(*album)) {
            names.push_back(library.resources(*asset).at(0)->originalFilename);
        }
    }
    return albums;
}

// Runs the action and hands back the PlatformError it throws, copied because the exception object
// ends with its handler. Any other exception type passes through and fails the test. When nothing
// is thrown the failure is recorded here, and the error returned merely lets the caller carry on.
template <typename Action> PlatformError errorOf(Action action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return PlatformError("none", 0, "none");
}

// Counts observer calls and lets a test wait for the next one.
class ChangeCounter {
public:
    void attach(PhotoLibrary& library) {
        library.registerChangeObserver([this] {
            // waitBeyond blocks the test's thread, so the call that ends the wait comes from
            // another one; the mutex keeps the count consistent between the two.
            std::lock_guard lock(mutex_);
            ++count_;
            signal_.notify_all();
        });
    }
    // True when the count passes `seen` within a generous time (a hang guard, not a speed check).
    bool waitBeyond(int seen) {
        // The condition is looked at before the first wait, so a change reported early still
        // counts. With `seen` at 1 and the count already at 2 this returns at once. For that to
        // hold, the test must take `seen` before it makes its change.
        std::unique_lock lock(mutex_);
        return signal_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ > seen; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    int count_ = 0;
};

// The paths the folder's index holds, in order; empty (and a failure) when it cannot be read.
std::vector<std::string> indexedPaths(const PhotoFolder& folder) {
    std::vector<std::string> paths;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared only when the open succeeded. sqlite3_open creates a file that is
    // missing, so an absent index shows up as a failed prepare, for want of the table, and not as
    // a failed open.
    if (sqlite3_open(folder.indexFile().c_str(), &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT path FROM files ORDER BY path", -1, &stmt, nullptr) !=
            SQLITE_OK) {
        ADD_FAILURE() << "the index cannot be read: " << sqlite3_errmsg(db);
        // SQLite hands out a connection even when opening fails, so it is closed on this path too.
        // A failed prepare leaves `stmt` null, and there is nothing to finalize.
        sqlite3_close(db);
        return paths;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The text belongs to the statement and is gone after the next step, so it is copied into
        // a string here.
        paths.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    // The statement goes first: sqlite3_close refuses a connection that still has one open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return paths;
}

TEST(FolderLibraryTest, GroupsFilesIntoAssetsWithTheirFactsResourcesAndAlbums) {
    // Dates without an offset are read in the local zone, so it is fixed before the listing and
    // stays fixed while the assets are checked.
    test::ScopedTimeZone zone("UTC");
    PhotoFolder folder;
    // The values the test expects follow from these tags. 16:30:12 at +02:00 is 14:30:12 UTC,
    // which is july15Utc; 48 degrees 30 minutes north is 48.5; 2 degrees 15 minutes west is -2.25;
    // five stars make a favourite.
    const fs::path livePhoto = folder.jpeg("2023/Trip/IMG_1001.JPG",
                                           {{"Exif.Photo.DateTimeOriginal", "2023:07:15 16:30:12"},
                                            {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                                            {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                            {"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"},
                                            {"Exif.GPSInfo.GPSLongitudeRef", "W"},
                                            {"Exif.GPSInfo.GPSLongitude", "2/1 15/1 0/1"},
                                            {"Exif.Image.Rating", "5"}});
    const fs::path liveMovie = folder.copy("2023/Trip/IMG_1001.MOV", "h264-faststart.mov");
    // The E before the number ties this file to IMG_1001: it is expected as that asset's full-size
    // photo, not as an asset of its own.
    const fs::path edited = folder.jpeg("2023/Trip/IMG_E1001.JPG");
    const fs::path adjustments = folder.text("2023/Trip/IMG_1001.AAE", "<plist/>");
    const fs::path pairJpeg = folder.jpeg("2023/Trip/DSC_2001.JPG");
    // The bytes are those of a DNG. The type expected below is Nikon's, so it has to follow the
    // extension and not the content.
    const fs::path pairRaw = folder.copy("2023/Trip/DSC_2001.NEF", "bayer-40x30.dng");
    const fs::path clip = folder.copy("2023/Trip/clip.mp4", "hevc-index-at-end.mp4");
    test::setMovieCreationTime(clip, 1600000000);
    const fs::path loose = folder.copy("root.png", "gradient.png");
    folder.text("2023/Trip/notes.txt", "not a photo");
    folder.jpeg(".hidden/h.jpg");
    folder.jpeg("@eaDir/IMG_1001.JPG/SYNOFILE_THUMB_XL.jpg");
    folder.jpeg(".Trash-1000/files/old.jpg");
    folder.jpeg("2023/Trip/.thumb.jpg");
    // Times are set after the files are finished, because each write moves the modification time
    // again.
    for (const auto& path : {livePhoto, liveMovie, edited, pairJpeg, pairRaw, clip}) {
        setModified(path, 1650000000);
    }
    // Later than the 1650000000 of the asset's other files. The expected modification date of the
    // Live Photo is this value, so the asset must take the newest time among its files and not
    // that of its primary one.
    setModified(adjustments, 1700000000);
    setModified(loose, 1500000000);

    auto library = folder.open();
    auto assets = byPrimaryName(*library);
    // Eight files make four assets: IMG_1001 with four files, DSC_2001 with two, the clip and
    // root.png. The text file, the hidden names, the trash and the @eaDir thumbnail must add
    // nothing. It asserts, since at() below would throw on a missing name.
    ASSERT_THAT(assets, testing::SizeIs(4));

    const AssetPtr live = assets.at("IMG_1001.JPG");
    EXPECT_EQ(live->mediaType, MediaType::image);
    EXPECT_TRUE(live->isLivePhoto());
    EXPECT_EQ(live->creationDate, july15Utc);
    EXPECT_EQ(live->modificationDate, 1700000000);
    EXPECT_EQ(live->pixelWidth, 40);
    EXPECT_EQ(live->pixelHeight, 30);
    EXPECT_TRUE(live->isFavorite);
    EXPECT_FALSE(live->isHidden);
    ASSERT_TRUE(live->location);
    EXPECT_NEAR(live->location->latitude, 48.5, 1e-9);
    EXPECT_NEAR(live->location->longitude, -2.25, 1e-9);
    EXPECT_THAT(
        resourcesOf(*library, *live),
        ElementsAre(file(ResourceType::photo, livePhoto, "public.jpeg"),
                    file(ResourceType::fullSizePhoto, edited, "public.jpeg"),
                    file(ResourceType::adjustmentData, adjustments,
                         "com.apple.photos.apple-adjustment-envelope"),
                    file(ResourceType::pairedVideo, liveMovie, "com.apple.quicktime-movie")));

    const AssetPtr pair = assets.at("DSC_2001.JPG");
    EXPECT_FALSE(pair->isLivePhoto());
    EXPECT_FALSE(pair->isFavorite);
    // The NEF is this same fixture with text added at its end, so the instant read from the
    // fixture is the one the pair must carry.
    EXPECT_EQ(pair->creationDate, MediaFactsReader::readImage(fixture("bayer-40x30.dng"),
                                                              std::chrono::system_clock::now())
                                      .captureTime->instant())
        << "the JPEG has no date, the RAW beside it has";
    EXPECT_THAT(
        resourcesOf(*library, *pair),
        ElementsAre(file(ResourceType::photo, pairJpeg, "public.jpeg"),
                    file(ResourceType::alternatePhoto, pairRaw, "com.nikon.raw-image", true)));

    const AssetPtr video = assets.at("clip.mp4");
    EXPECT_EQ(video->mediaType, MediaType::video);
    EXPECT_EQ(video->creationDate, 1600000000);
    EXPECT_EQ(video->pixelWidth, 64);
    EXPECT_EQ(video->pixelHeight, 48);
    EXPECT_THAT(resourcesOf(*library, *video),
                ElementsAre(file(ResourceType::video, clip, "public.mpeg-4")));

    const AssetPtr png = assets.at("root.png");
    EXPECT_EQ(png->creationDate, 1500000000) << "no date inside: the file's modification time";
    EXPECT_EQ(png->modificationDate, 1500000000);

    // root.png lies directly in the photo folder and so belongs to no album. The order inside the
    // album is not by date: clip.mp4, of 2020, comes after IMG_1001.JPG, of 2023.
    EXPECT_THAT(albumContents(*library),
                ElementsAre(testing::Pair(
                    "2023/Trip", ElementsAre("DSC_2001.JPG", "IMG_1001.JPG", "clip.mp4"))));

    std::vector<double> created;
    for (const auto& asset : library->fetchAssets(AssetSortOrder::creationDateAscending)) {
        created.push_back(*asset->creationDate);
    }
    EXPECT_TRUE(std::is_sorted(created.begin(), created.end()));
    // The Live Photo leads because of its adjustment file's time, 1700000000, the newest in the
    // folder.
    EXPECT_EQ(library->fetchAssets(AssetSortOrder::modificationDateDescending).first(), live);
    EXPECT_EQ(library->resources(*live), library->resources(*live)) << "the same objects";
    EXPECT_EQ(library->displayName(), "Pictures");
}

// Builds an XMP packet with one date attribute. The text goes in unescaped, so it must hold no
// quote or angle bracket. The dates passed here have no offset: "2023-07-15T14:30:12" equals
// july15Utc only while the local zone is UTC.
std::string xmpSidecar(const std::string& date) {
    return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
           R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description )"
           R"(rdf:about="" xmlns:exif="http://ns.adobe.com/exif/1.0/" exif:DateTimeOriginal=")" +
           date + R"("/></rdf:RDF></x:xmpmeta>)";
}

// The timestamp is written as a JSON string of seconds since 1970, so unlike the XMP date it means
// the same instant in each time zone.
std::string takeoutJson(std::int64_t seconds) {
    return R"({"title":"x","photoTakenTime":{"timestamp":")" + std::to_string(seconds) +
           R"(","formatted":"x"}})";
}

TEST(FolderLibraryTest, DatesComeFromTheBestSourceAndSayWhichItWas) {
    test::ScopedTimeZone zone("UTC");
    PhotoFolder folder;
    // No other source in the cases gives this time, so a listing that falls back to the file's
    // time where it should not is told apart by its value.
    const double fileTime = 1500000000;
    struct Case {
        const char* label;
        std::string primary;
        std::function<void(PhotoFolder&, const std::string&)> make;
        double expected;
        DateSource source;
    };
    const auto jpegWithDate = [](const std::string& date) {
        // The date is captured by value, since the returned function runs long after this call has
        // ended.
        return [date](PhotoFolder& f, const std::string& name) {
            f.jpeg(name, {{"Exif.Photo.DateTimeOriginal", date}});
        };
    };
    const auto plain = [](PhotoFolder& f, const std::string& name) { f.jpeg(name); };
    // The cases share one folder, so their names must not pair up with each other. They cover the
    // order embedded date, XMP, Takeout, file name, file time. The last ones use names and dates
    // alone: 20230715_143012 reads as july15Utc, 20230230 names a 30th of February and falls to
    // the file time, and an embedded 30th of February falls to the file name.
    const std::vector<Case> cases{
        {"embedded beats everything", "IMG_20200101_000000.jpg",
         [&](PhotoFolder& f, const std::string& name) {
             // This photo has four candidate dates: 2023 inside, 2021 in the XMP, September 2020
             // in the Takeout file and January 2020 in its name. Just the first equals july15Utc,
             // so a wrong order of sources shows in the date as well as in dateSource.
             jpegWithDate("2023:07:15 14:30:12")(f, name);
             f.text("IMG_20200101_000000.xmp", xmpSidecar("2021-01-01T00:00:00"));
             f.text(name + ".json", takeoutJson(1600000000));
         },
         july15Utc, DateSource::embedded},
        {"xmp sidecar in the darktable form", "scan.png",
         [&](PhotoFolder& f, const std::string& name) {
             f.copy(name, "gradient.png");
             f.text("scan.png.xmp", xmpSidecar("2023-07-15T14:30:12"));
         },
         july15Utc, DateSource::sidecar},
        {"xmp sidecar beats takeout", "IMG_0002.jpg",
         [&](PhotoFolder& f, const std::string& name) {
             plain(f, name);
             // This sidecar replaces the photo's extension where the scan.png case adds to it;
             // both ways of naming must be found.
             f.text("IMG_0002.xmp", xmpSidecar("2023-07-15T14:30:12"));
             f.text(name + ".json", takeoutJson(1600000000));
         },
         july15Utc, DateSource::sidecar},
        {"unbelievable xmp: takeout", "IMG_0003.jpg",
         [&](PhotoFolder& f, const std::string& name) {
             plain(f, name);
             // A date in the future cannot be a capture time. The sidecar is found but its date is
             // passed over, and the next source, the Takeout file, decides.
             f.text("IMG_0003.jpg.xmp", xmpSidecar("2099-07-15T14:30:12"));
             f.text(name + ".supplemental-metadata.json", takeoutJson(1600000000));
         },
         1600000000, DateSource::sidecar},
        {"takeout with a cut name", "Screenshot_2017-07-05-10-05-26_a-long-app.png",
         [&](PhotoFolder& f, const std::string& name) {
             f.copy(name, "gradient.png");
             // The tail ".s.json" is ".supplemental-metadata.json" cut down to its first letter;
             // the file must still be recognised as this photo's. The digits in the photo's own
             // name look like a date of 2017, which the sidecar must beat.
             f.text("Screenshot_2017-07-05-10-05-26_a-long-app.png.s.json",
                    takeoutJson(1600000000));
         },
         1600000000, DateSource::sidecar},
        {"canon cr3: the EXIF in its boxes", "IMG_0005.CR3",
         [&](PhotoFolder& f, const std::string& name) { f.copy(name, "canon-exif.cr3"); },
         july15Utc, DateSource::embedded},
        {"file name", "IMG_20230715_143012.jpg", plain, july15Utc, DateSource::fileName},
        {"impossible name: file time", "IMG_20230230_143012.jpg", plain, fileTime,
         DateSource::fileTime},
        {"impossible embedded date: file name", "VID_20230715_143012.jpg",
         jpegWithDate("2023:02:30 14:30:12"), july15Utc, DateSource::fileName},
        {"nothing: file time", "IMG_0004.jpg", plain, fileTime, DateSource::fileTime},
    };
    for (const auto& c : cases) {
        c.make(folder, c.primary);
        // Comes after make(), whose writes would move the time again. Just the primary file gets
        // it; the sidecars keep the time they were written.
        setModified(folder.root() / c.primary, fileTime);
    }
    auto library = folder.open();
    const auto assets = byPrimaryName(*library);
    for (const auto& c : cases) {
        ASSERT_TRUE(assets.contains(c.primary)) << c.label;
        const AssetPtr& asset = assets.at(c.primary);
        EXPECT_EQ(asset->creationDate, c.expected) << c.label;
        EXPECT_EQ(asset->dateSource, c.source) << c.label;
    }

    // Sidecars are read once: an unchanged folder is answered by the index.
    auto again = folder.open();
    const auto second = byPrimaryName(*again);
    // The comparison below has to come from stored rows, so the index must keep the source of each
    // date along with the date.
    EXPECT_EQ(again->lastListing().filesRead, 0u);
    for (const auto& c : cases) {
        EXPECT_EQ(second.at(c.primary)->creationDate, assets.at(c.primary)->creationDate)
            << c.label;
        EXPECT_EQ(second.at(c.primary)->dateSource, assets.at(c.primary)->dateSource) << c.label;
    }
}

// Builds an XMP packet that holds nothing but a rating. For a single digit the length is the same
// whatever the rating, so tests that swap one rating for another change the bytes but not the
// size.
std::string ratedXmp(int stars) {
    return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
           R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description )"
           R"(rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating=")" +
           std::to_string(stars) + R"("/></rdf:RDF></x:xmpmeta>)";
}

// Each sidecar of the asset as "sidecar>described file".
std::vector<std::string> sidecarsOf(const FolderLibrary& library, const PhotoAsset& asset) {
    std::vector<std::string> lines;
    for (const auto& sidecar : library.sidecars(asset)) {
        lines.push_back(sidecar.file->originalFilename + ">" + sidecar.describes->originalFilename);
    }
    return lines;
}

TEST(FolderLibraryTest, SidecarsGoWithTheFileTheyDescribeInEveryForm) {
    PhotoFolder folder;
    folder.jpeg("IMG_1.JPG");
    folder.copy("IMG_1.CR2", "bayer-40x30.dng");
    folder.text("IMG_1.CR2.xmp", ratedXmp(2));
    folder.text("IMG_1.CR2.pp3", "[Version]\nAppVersion=5.9\n");
    // This name does not say which file of the pair it means, so it goes to the primary one, the
    // JPEG. The three sidecars named IMG_1.CR2.something go to the RAW.
    folder.text("IMG_1.xmp", ratedXmp(1));
    folder.text("IMG_1.CR2.dop", "Sidecar = { }");
    folder.copy("IMG_2.HEIC", "plain-40x30.heic");
    folder.text("IMG_2.AAE", "<plist/>");
    folder.jpeg("photo.jpg");
    folder.text("photo.jpg.json", takeoutJson(1689431412));
    folder.text("photo.jpg.supplemental-metadata.json", takeoutJson(1689431412));
    folder.copy("clip.mov", "h264-faststart.mov");
    folder.text("clip.AAE", "<plist/>");
    folder.jpeg("bare.jpg");
    // No photo or movie has this stem, so the sidecar makes no asset and is listed with none.
    folder.text("lonely.xmp", ratedXmp(5));
    folder.text("notes.txt", "x");
    // Sidecars in another folder describe that folder's files only.
    folder.jpeg("other/IMG_1.jpg", {}, "another");

    const auto library = folder.open();
    const auto assets = byPrimaryName(*library);
    // Two files named IMG_1 lead assets here. The one in "other" ends in lower-case .jpg, which
    // keeps it a separate key in the map.
    ASSERT_EQ(assets.size(), 6U);
    EXPECT_THAT(sidecarsOf(*library, *assets.at("IMG_1.JPG")),
                ElementsAre("IMG_1.xmp>IMG_1.JPG", "IMG_1.CR2.xmp>IMG_1.CR2",
                            "IMG_1.CR2.pp3>IMG_1.CR2", "IMG_1.CR2.dop>IMG_1.CR2"));
    // Adjustment data is the photo's resource and travels as its sidecar as well.
    EXPECT_THAT(sidecarsOf(*library, *assets.at("IMG_2.HEIC")),
                ElementsAre("IMG_2.AAE>IMG_2.HEIC"));
    // Both Takeout files describe the same photo and both are kept, the one with the long name
    // first, whatever order they were written in.
    EXPECT_THAT(
        sidecarsOf(*library, *assets.at("photo.jpg")),
        ElementsAre("photo.jpg.supplemental-metadata.json>photo.jpg", "photo.jpg.json>photo.jpg"));
    EXPECT_THAT(sidecarsOf(*library, *assets.at("clip.mov")), ElementsAre("clip.AAE>clip.mov"));
    EXPECT_THAT(sidecarsOf(*library, *assets.at("bare.jpg")), ElementsAre());
    EXPECT_THAT(sidecarsOf(*library, *assets.at("IMG_1.jpg")), ElementsAre());
    for (const auto& [name, asset] : assets) {
        // A sidecar's describing resource is one of the asset's very own.
        for (const auto& sidecar : library->sidecars(*asset)) {
            const auto resources = library->resources(*asset);
            EXPECT_NE(std::find(resources.begin(), resources.end(), sidecar.describes),
                      resources.end())
                << name;
            // Joining the bare name to the root works because the assets with sidecars lie
            // directly in it; the photo in "other" has none.
            EXPECT_EQ(sidecar.file->fileSize, static_cast<std::int64_t>(fs::file_size(
                                                  folder.root() / sidecar.file->originalFilename)));
        }
    }
    // Asked again while held, the very same objects.
    const SidecarList held = library->sidecars(*assets.at("IMG_1.JPG"));
    const SidecarList again = library->sidecars(*assets.at("IMG_1.JPG"));
    ASSERT_EQ(held.size(), again.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].file, again[i].file);
        EXPECT_EQ(held[i].describes, again[i].describes);
    }
    // Its bytes are written like a resource's.
    const auto xmp = library->sidecars(*assets.at("IMG_1.JPG")).at(1).file;
    const fs::path target = folder.outside() / "copy.xmp";
    const std::int64_t written = library->writeResourceData(*xmp, target, {});
    EXPECT_EQ(written, static_cast<std::int64_t>(fs::file_size(target)));
    // The sidecar taken is the second in the order checked above, IMG_1.CR2.xmp, the one written
    // with two stars. A change of that order would make this compare the wrong file.
    EXPECT_EQ(test::readFile(target), ratedXmp(2));
}

TEST(FolderLibraryTest, EditingASidecarChangesItsVersionButNotTheAsset) {
    PhotoFolder folder;
    folder.copy("IMG_1.CR2", "bayer-40x30.dng");
    const fs::path xmp = folder.text("IMG_1.CR2.xmp", ratedXmp(2));
    // ratedXmp(2) and ratedXmp(5) have the same length, so the size cannot show the edit. With the
    // first version dated 2020, the rewrite below is sure to have another modification time.
    setModified(xmp, 1600000000);
    std::string identifier;
    std::string version;
    {
        const auto library = folder.open();
        const auto asset = byPrimaryName(*library).at("IMG_1.CR2");
        identifier = asset->localIdentifier;
        version = library->sidecars(*asset).at(0).version;
        EXPECT_FALSE(asset->isFavorite);
    }
    test::writeFile(xmp, ratedXmp(5));
    const auto library = folder.open();
    const auto asset = byPrimaryName(*library).at("IMG_1.CR2");
    // An XMP sidecar is no part of what the identifier is made from. Adjustment data differs: it
    // is a resource of the asset and does enter it, as IdentifiersKeepTheirRecipe shows.
    EXPECT_EQ(asset->localIdentifier, identifier);
    EXPECT_NE(library->sidecars(*asset).at(0).version, version);
    // The edited rating counts at once.
    EXPECT_TRUE(asset->isFavorite);
}

TEST(FolderLibraryTest, FiveStarsInAnXmpSidecarMakeAFavouriteForEveryFormat) {
    PhotoFolder folder;
    struct Case {
        const char* primary;
        std::function<void(PhotoFolder&)> make;
        bool favourite;
    };
    const std::vector<Case> cases{
        {"a.heic",
         [](PhotoFolder& f) {
             f.copy("a.heic", "plain-40x30.heic");
             f.text("a.heic.xmp", ratedXmp(5));
         },
         true},
        {"b.mov",
         [](PhotoFolder& f) {
             f.copy("b.mov", "h264-faststart.mov");
             // Named by the stem alone, where a.heic.xmp carries the whole file name; both forms
             // must count for the rating.
             f.text("b.xmp", ratedXmp(5));
         },
         true},
        {"c.JPG",
         [](PhotoFolder& f) {
             // The RAW's sidecar speaks for the pair.
             f.jpeg("c.JPG");
             f.copy("c.NEF", "bayer-40x30.dng");
             f.text("c.NEF.xmp", ratedXmp(5));
         },
         true},
        {"d.png",
         [](PhotoFolder& f) {
             f.copy("d.png", "gradient.png");
             // Four stars are not enough: a favourite needs five.
             f.text("d.png.xmp", ratedXmp(4));
         },
         false},
        {"e.jpg",
         [](PhotoFolder& f) {
             f.jpeg("e.jpg", {{"Exif.Image.Rating", "5"}});
             // A sidecar rating of zero does not take away the five stars inside the photo, so the
             // asset stays a favourite.
             f.text("e.jpg.xmp", ratedXmp(0));
         },
         true},
        {"f.jpg",
         [](PhotoFolder& f) {
             f.jpeg("f.jpg", {{"Exif.Image.Rating", "3"}});
         },
         false},
    };
    for (const auto& c : cases) {
        c.make(folder);
    }
    // The library lives only until the end of this statement. The assets are shared pointers and
    // stay valid after it is gone.
    const auto assets = byPrimaryName(*folder.open());
    for (const auto& c : cases) {
        ASSERT_TRUE(assets.contains(c.primary)) << c.primary;
        EXPECT_EQ(assets.at(c.primary)->isFavorite, c.favourite) << c.primary;
    }
}

TEST(FolderLibraryTest, ACachedListingUnderAnotherZoneEqualsAFreshOne) {
    PhotoFolder folder;
    folder.jpeg("local.jpg", {{"Exif.Photo.DateTimeOriginal", "2023:07:15 14:30:12"}});
    folder.jpeg("zoned.jpg", {{"Exif.Photo.DateTimeOriginal", "2023:07:15 14:30:12"},
                              {"Exif.Photo.OffsetTimeOriginal", "+09:00"}});
    folder.jpeg("IMG_20230715_143012.jpg");
    folder.jpeg("sidecar.jpg");
    folder.text("sidecar.xmp", xmpSidecar("2023-07-15T14:30:12"));
    const fs::path clip = folder.copy("clip.mp4", "hevc-index-at-end.mp4");
    test::setMovieCreationTime(clip, 1600000000);
    const auto datesOf = [](const FolderLibrary& library) {
        std::map<std::string, double> dates;
        for (const auto& [name, asset] : byPrimaryName(library)) {
            dates[name] = *asset->creationDate;
        }
        return dates;
    };

    std::map<std::string, double> cachedInTokyo;
    {
        // The zone has to be set before the library is opened and must last until its dates have
        // been read, so the library is declared inside the same block.
        test::ScopedTimeZone zone("Asia/Tokyo");
        auto first = folder.open(); // fills the index under +09:00
        // The dates are dropped; the call is made for the listing, which stores the facts in the
        // index.
        datesOf(*first);
    }
    {
        test::ScopedTimeZone zone("America/Los_Angeles");
        auto cached = folder.open();
        const auto fromIndex = datesOf(*cached);
        EXPECT_EQ(cached->lastListing().filesRead, 0u);

        FolderLibrary::Options options;
        // An index of its own, so this library finds no stored facts and reads each file under the
        // zone now set. The two listings can then differ only where the stored facts depend on the
        // zone they were read in.
        options.indexFile = folder.outside() / "fresh-index.sqlite";
        options.confirmed = true;
        options.watchChanges = false;
        FolderLibrary fresh(folder.root(), options);
        EXPECT_EQ(fromIndex, datesOf(fresh));

        // Readings without an offset are Los Angeles time now; the others keep their instant.
        EXPECT_EQ(fromIndex.at("local.jpg"), july15Utc + 7 * 3600);
        // Los Angeles is seven hours behind UTC in July, so 14:30:12 there is 21:30:12 UTC, 25200
        // seconds after july15Utc. Had the index stored the instant worked out in Tokyo, this
        // would be nine hours before july15Utc.
        EXPECT_EQ(fromIndex.at("IMG_20230715_143012.jpg"), july15Utc + 7 * 3600);
        EXPECT_EQ(fromIndex.at("sidecar.jpg"), july15Utc + 7 * 3600);
        // 14:30:12 at +09:00 is 05:30:12 UTC, nine hours before july15Utc, whatever the local zone
        // is.
        EXPECT_EQ(fromIndex.at("zoned.jpg"), july15Utc - 9 * 3600);
        EXPECT_EQ(fromIndex.at("clip.mp4"), 1600000000);
    }
}

// Identifiers are the ledger's keys: the recipe they are made from (each file's role number and
// the SHA-256 of its bytes) must never change, or every archived asset would be copied again.
TEST(FolderLibraryTest, IdentifiersKeepTheirRecipe) {
    PhotoFolder folder;
    // The contents are plain words, not images. Files are grouped by name and extension alone, and
    // short known bytes let the expected digest be worked out by hand.
    folder.text("IMG_7.JPG", "jpeg");
    folder.text("IMG_7.DNG", "raw");
    folder.text("IMG_E7.JPG", "edited");
    folder.text("IMG_7.AAE", "adjustments");
    auto library = folder.open();
    const auto assets = library->fetchAssets(AssetSortOrder::creationDateAscending);
    ASSERT_EQ(assets.count(), 1u);
    EXPECT_THAT(resourcesOf(*library, *assets.first()),
                ElementsAre(testing::Field(&ResourceView::type, ResourceType::photo),
                            testing::Field(&ResourceView::type, ResourceType::alternatePhoto),
                            testing::Field(&ResourceView::type, ResourceType::fullSizePhoto),
                            testing::Field(&ResourceView::type, ResourceType::adjustmentData)));
    // SHA-256 of "harbory folder asset\n1 <jpeg>\n4 <raw>\n5 <edited>\n7 <adjustments>\n", each
    // <file> the SHA-256 of its bytes, cut to 32 digits: settled from the files, and what the
    // listing of another process gives once they were read.
    constexpr const char* identifier = "0f3dba6dad345dd60a5e1f02beb4a207";
    EXPECT_EQ(library->settledIdentifier(*assets.first()), identifier);
    // Closed before the folder is opened again, so that the digests settling took are in the index
    // when the next library lists.
    library.reset();
    const auto again = folder.open()->fetchAssets(AssetSortOrder::creationDateAscending);
    ASSERT_EQ(again.count(), 1u);
    EXPECT_EQ(again.first()->localIdentifier, identifier);
    EXPECT_FALSE(again.first()->provisionalIdentifier);
}

TEST(FolderLibraryTest, IdentifiersSurviveMovingFoldersAndUnchangedFilesAreNotReadAgain) {
    PhotoFolder folder;
    folder.jpeg("2023/Trip/IMG_1.JPG");
    folder.copy("2023/Trip/IMG_1.MOV", "h264-faststart.mov");
    folder.jpeg("2023/Trip/IMG_2.JPG");
    folder.jpeg("2023/Home/IMG_3.JPG");

    std::map<std::string, std::string> before;
    {
        auto library = folder.open();
        before = settledByPrimaryName(*library);
        // Four files for three assets, since IMG_1.JPG and IMG_1.MOV are one. The count is that of
        // the listing; what settling reads afterwards is not added to it.
        EXPECT_EQ(library->lastListing().filesRead, 4u);
    }
    ASSERT_EQ(before.size(), 3u);

    {
        auto library = folder.open();
        library->fetchAssets(AssetSortOrder::creationDateAscending);
        EXPECT_EQ(library->lastListing().filesRead, 0u) << "an unchanged folder reads no file";
        EXPECT_EQ(library->lastListing().files, 4u);
    }

    fs::rename(folder.root() / "2023" / "Trip", folder.root() / "Italy 2023");
    fs::rename(folder.root() / "2023" / "Home" / "IMG_3.JPG",
               folder.root() / "2023" / "Home" / "renamed.jpg");
    auto library = folder.open();
    const auto listed = byPrimaryName(*library);
    EXPECT_EQ(library->lastListing().filesRead, 1u);
    EXPECT_FALSE(listed.at("IMG_1.JPG")->provisionalIdentifier) << "known by its inode";
    const std::map<std::string, std::string> after = settledByPrimaryName(*library);
    // Files of a moved folder are known by their inode; the renamed file is read again (its
    // rename moved its change time, as an edit in place would) and is still the same asset.
    EXPECT_EQ(after.at("IMG_1.JPG"), before.at("IMG_1.JPG"));
    EXPECT_EQ(after.at("IMG_2.JPG"), before.at("IMG_2.JPG"));
    EXPECT_EQ(after.at("renamed.jpg"), before.at("IMG_3.JPG"));
    EXPECT_THAT(albumContents(*library),
                ElementsAre(testing::Pair("2023/Home", ElementsAre("renamed.jpg")),
                            testing::Pair("Italy 2023", ElementsAre("IMG_1.JPG", "IMG_2.JPG"))));

    // A copy made elsewhere (new inode) is read once and still is the same asset.
    fs::remove_all(folder.indexFile());
    // With the index gone nothing can be matched by path or inode, so the four files are read
    // again and the identifier has to come out the same from the bytes alone.
    auto fresh = folder.open();
    EXPECT_EQ(settledByPrimaryName(*fresh).at("IMG_1.JPG"), before.at("IMG_1.JPG"));
    EXPECT_EQ(fresh->lastListing().filesRead, 4u);
}

TEST(FolderLibraryTest, ByteIdenticalAssetsInTwoFoldersAreOneAssetInBothAlbums) {
    PhotoFolder folder;
    folder.jpeg("A/IMG_1.JPG", {}, "same bytes");
    folder.jpeg("B/copy of IMG_1.JPG", {}, "same bytes");
    folder.jpeg("B/other.jpg");
    // The same photo as a Live Photo is another asset: it has more to it.
    folder.jpeg("C/IMG_1.JPG", {}, "same bytes");
    folder.copy("C/IMG_1.MOV", "h264-faststart.mov");

    auto library = folder.open();
    const auto all = library->fetchAssets(AssetSortOrder::creationDateAscending);
    // Five files form four groups, and two of those are byte-identical. That leaves the photo
    // shared by A and B, other.jpg, and the Live Photo in C.
    ASSERT_EQ(all.count(), 3u);
    std::set<std::string> identifiers;
    for (const auto& asset : all) {
        identifiers.insert(asset->localIdentifier);
    }
    EXPECT_EQ(identifiers.size(), 3u);

    const auto albums = library->fetchAlbums();
    // The lookups below take albums by position and rely on the order A, B, C.
    ASSERT_EQ(albums.size(), 3u);
    const AssetPtr inA = library->fetchAssets(*albums[0]).first();
    const auto inB = library->fetchAssets(*albums[1]);
    ASSERT_EQ(inB.count(), 2u);
    EXPECT_EQ(inB.at(0), inA) << "the same asset object in both albums";
    EXPECT_FALSE(library->fetchAssets(*albums[2]).first()->localIdentifier == inA->localIdentifier);
}

TEST(FolderLibraryTest, ChangedFilesAreReadAgainAndVanishedOnesLeaveTheIndex) {
    PhotoFolder folder;
    const fs::path kept = folder.jpeg("a/kept.jpg");
    const fs::path changed = folder.jpeg("a/changed.jpg");
    const fs::path removed = folder.jpeg("b/removed.jpg");
    std::string changedId;
    {
        auto library = folder.open();
        changedId = byPrimaryName(*library).at("changed.jpg")->localIdentifier;
    }
    test::writeExif(changed, {{"Exif.Image.Rating", "5"}});
    fs::remove(removed);

    auto library = folder.open();
    auto assets = byPrimaryName(*library);
    EXPECT_EQ(library->lastListing().filesRead, 1u);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_TRUE(assets.at("changed.jpg")->isFavorite);
    // Compared without settling: even the identifier a first listing gives must change when the
    // bytes do.
    EXPECT_NE(assets.at("changed.jpg")->localIdentifier, changedId) << "new bytes, new asset";

    // Read straight from the database while the library is still open, so the listing itself must
    // have dropped the row of b/removed.jpg, not the closing of the library.
    EXPECT_THAT(indexedPaths(folder), ElementsAre("a/changed.jpg", "a/kept.jpg"));
}

// The index keeps exactly the files the last complete listing met, whether it found them by
// path, by inode after a move, or by reading them.
TEST(FolderLibraryTest, IndexFollowsMovesAndListingsAfterThemReadNothing) {
    PhotoFolder folder;
    folder.jpeg("a/one.jpg");
    folder.jpeg("a/two.jpg");
    folder.jpeg("b/three.jpg");
    folder.open()->fetchAssets(AssetSortOrder::creationDateAscending);

    fs::rename(folder.root() / "a", folder.root() / "moved");
    folder.jpeg("b/new.jpg");
    {
        auto library = folder.open();
        library->fetchAssets(AssetSortOrder::creationDateAscending);
        EXPECT_EQ(library->lastListing().filesRead, 1u) << "only the new file is read";
    }
    // The first round proves that the moved files were stored under their new paths. The second
    // proves that a listing which read nothing left those rows in place.
    for (int round = 0; round < 2; ++round) {
        auto library = folder.open();
        EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 4u);
        EXPECT_EQ(library->lastListing().filesRead, 0u) << "round " << round;
    }

    EXPECT_THAT(indexedPaths(folder),
                ElementsAre("b/new.jpg", "b/three.jpg", "moved/one.jpg", "moved/two.jpg"));
}

// A folder's index rows are found by their names' bytes: names that are not UTF-8, and bytes
// above 0x7F among ASCII ones, are each found again, and the one file removed is the only row
// dropped.
TEST(FolderLibraryTest, NamesThatAreNotUtf8AreFoundInTheIndexByTheirBytes) {
    PhotoFolder folder;
    // The second and third names are the same word in Latin-1 and in UTF-8 and must stay two
    // files. When adding a name, mind that a hex escape takes in hex digits that follow it: a
    // letter from a to f straight after one would become part of it.
    const std::vector<std::string> names = {
        "d/a.jpg", "d/\xe9t\xe9.jpg", "d/\xc3\xa9t\xc3\xa9.jpg", "d/\x7f.jpg",
        "d/z.jpg", "d/sub/\xff.jpg",  "\xe9/\xe9.jpg",           "top.jpg"};
    for (const std::string& name : names) {
        folder.jpeg(name);
    }
    for (int round = 0; round < 2; ++round) {
        auto library = folder.open();
        EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(),
                  names.size());
        // The first round reads the eight files; the second must find each row again by its name
        // and read none.
        EXPECT_EQ(library->lastListing().filesRead, round == 0 ? names.size() : 0u)
            << "round " << round;
    }

    // The Latin-1 name goes while its UTF-8 twin stays, so a library that confused the two would
    // drop the wrong row or read a file again.
    fs::remove(folder.root() / "d/\xe9t\xe9.jpg");
    {
        auto library = folder.open();
        EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(),
                  names.size() - 1);
        EXPECT_EQ(library->lastListing().filesRead, 0u);
    }
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        if (name != "d/\xe9t\xe9.jpg") {
            expected.push_back(name);
        }
    }
    // std::string compares characters as unsigned bytes, so 0xE9 sorts after "z" and the expected
    // order is by bytes, as in the index.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(indexedPaths(folder), expected);
}

TEST(FolderLibraryTest, FollowsNoLinkAndNeverLoops) {
    PhotoFolder folder;
    folder.jpeg("a/inside.jpg");
    const fs::path outsidePhoto = folder.outside() / "elsewhere" / "outside.jpg";
    fs::create_directories(outsidePhoto.parent_path());
    fs::copy_file(fixture("no-exif.jpg"), outsidePhoto);
    // Points back to the photo folder from inside it: a walk that followed it would go
    // a/loop/a/loop without end.
    fs::create_directory_symlink(folder.root(), folder.root() / "a" / "loop");
    // Following this one would bring in a photo from beyond the folder and, with it, an album
    // called "out".
    fs::create_directory_symlink(outsidePhoto.parent_path(), folder.root() / "out");
    fs::create_symlink(outsidePhoto, folder.root() / "a" / "link-out.jpg");
    fs::create_symlink(folder.root() / "a" / "inside.jpg", folder.root() / "link-in.jpg");

    auto library = folder.open();
    EXPECT_THAT(albumContents(*library),
                ElementsAre(testing::Pair("a", ElementsAre("inside.jpg"))));
    EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 1u);
}

TEST(FolderLibraryTest, AccessFollowsConfirmationAndReadability) {
    PhotoFolder folder;
    folder.jpeg("IMG_1.JPG");

    FolderLibrary::Options options;
    options.indexFile = folder.indexFile();
    options.watchChanges = false;
    FolderLibrary unconfirmed(folder.root(), options);
    EXPECT_EQ(unconfirmed.authorizationStatus(), AuthorizationStatus::notDetermined);
    // Without confirmation a fetch answers with an empty list and does not fail, so a caller has
    // to look at the status to tell this from an empty folder.
    EXPECT_TRUE(unconfirmed.fetchAssets(AssetSortOrder::creationDateAscending).empty());
    // A value the handler must replace before requestAuthorization returns, since the next check
    // reads it at once.
    long answered = -1;
    unconfirmed.requestAuthorization([&](long status) { answered = status; });
    EXPECT_EQ(answered, AuthorizationStatus::authorized);
    EXPECT_EQ(unconfirmed.authorizationStatus(), AuthorizationStatus::authorized);
    // The same object lists the folder once access is given; the empty answer from before is not
    // kept.
    EXPECT_EQ(unconfirmed.fetchAssets(AssetSortOrder::creationDateAscending).count(), 1u);

    options.confirmed = true;
    // Confirmation does not help where there is no folder: the library can be built, reports
    // denied and lists nothing. A path that leads to a file is treated the same way below.
    FolderLibrary missing(folder.root() / "nowhere", options);
    EXPECT_EQ(missing.authorizationStatus(), AuthorizationStatus::denied);
    EXPECT_TRUE(missing.fetchAlbums().empty());
    FolderLibrary notAFolder(folder.root() / "IMG_1.JPG", options);
    EXPECT_EQ(notAFolder.authorizationStatus(), AuthorizationStatus::denied);
}

// Whatever cannot be read is named with the system's reason, and the rest is listed as usual.
TEST(FolderLibraryTest, UnreadableFoldersAndFilesAreNamedAndMakeAccessLimited) {
    // Permission bits do not stop root, so the refusals below are real only while the test runs
    // without its privileges. Where that cannot be arranged there is nothing to test.
    ASSERT_TRUE(test::UnprivilegedAccess::works());
    PhotoFolder folder;
    folder.jpeg("open/IMG_1.JPG");
    folder.jpeg("closed/IMG_2.JPG");
    const fs::path secret = folder.jpeg("open/IMG_3.JPG");
    // Read once while it could be, so the index knows it: taking the permission away must still
    // be noticed.
    const fs::path known = folder.jpeg("open/IMG_4.JPG");
    folder.open()->fetchAssets(AssetSortOrder::creationDateAscending);
    fs::permissions(folder.root() / "closed", fs::perms::none);
    fs::permissions(secret, fs::perms::none);
    fs::permissions(known, fs::perms::none);

    // The text is taken from the system and not written out, since its wording depends on the
    // platform and its language.
    const std::string denied = std::generic_category().message(EACCES);
    {
        test::UnprivilegedAccess nobody;
        // Opened after the privileges were dropped and closed before they return, as objects in a
        // block are destroyed in reverse order.
        auto library = folder.open();
        EXPECT_EQ(library->authorizationStatus(), AuthorizationStatus::limited);
        EXPECT_TRUE(library->unreadableItems().empty()) << "nothing is said before a listing";
        EXPECT_THAT(byPrimaryName(*library), ElementsAre(testing::Key("IMG_1.JPG")));
        // Each entry holds the path, whether it is a folder, and the reason. The closed folder
        // stands for what is in it: closed/IMG_2.JPG could not be seen and is not named.
        EXPECT_THAT(library->unreadableItems(),
                    ElementsAre(UnreadableItem{(folder.root() / "closed").string(), true, denied},
                                UnreadableItem{secret.string(), false, denied},
                                UnreadableItem{known.string(), false, denied}));
    }

    // The permissions go back so that the last listing can show the library recovering: no entry
    // stays behind from the time the files were closed.
    fs::permissions(folder.root() / "closed", fs::perms::owner_all);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(known, fs::perms::owner_read | fs::perms::owner_write);
    auto library = folder.open();
    EXPECT_EQ(library->authorizationStatus(), AuthorizationStatus::authorized);
    EXPECT_EQ(byPrimaryName(*library).size(), 4u);
    EXPECT_TRUE(library->unreadableItems().empty());
}

// A photo manager that rewrites a photo in place and puts back its size and modification time
// leaves only the inode's change time moved; that is enough to read the photo again. A change
// of permissions moves it too, but the same bytes stay the same asset.
TEST(FolderLibraryTest, AnEditInPlaceThatKeepsSizeAndTimeIsNoticed) {
    PhotoFolder folder;
    const fs::path photo = folder.jpeg("IMG_1.JPG", {}, "first version");
    const fs::path movie = folder.copy("IMG_1.MOV", "h264-faststart.mov");
    setModified(photo, july15Utc);
    std::string before;
    {
        auto library = folder.open();
        before = settledByPrimaryName(*library).at("IMG_1.JPG");
    }

    // Changing the mode touches neither size nor modification time. Just the change time moves, so
    // the photo is read once more and the movie is not.
    fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        auto library = folder.open();
        EXPECT_EQ(settledByPrimaryName(*library).at("IMG_1.JPG"), before);
        EXPECT_EQ(library->lastListing().filesRead, 1u) << "read again, found the same";
    }

    // Same length, other bytes: the description's text is overwritten where it stands.
    std::string bytes = test::readFile(photo);
    const auto at = bytes.find("first version");
    ASSERT_NE(at, std::string::npos);
    // Both texts have 13 characters, so no offset in the file moves and it stays a readable JPEG
    // of the same length.
    bytes.replace(at, 13, "other version");
    const auto size = fs::file_size(photo);
    test::writeFile(photo, bytes);
    // The write has just set a new modification time. Putting the old one back leaves the change
    // time as the sole trace of the edit, and no call in this test can undo that one.
    setModified(photo, july15Utc);
    ASSERT_EQ(fs::file_size(photo), size);

    auto library = folder.open();
    const auto assets = byPrimaryName(*library);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(library->lastListing().filesRead, 1u) << "the unchanged movie is not read again";
    EXPECT_NE(library->settledIdentifier(*assets.at("IMG_1.JPG")), before)
        << "new bytes, new asset";
    const ResourceList resources = library->resources(*assets.at("IMG_1.JPG"));
    ASSERT_EQ(resources.size(), 2u);
    test::TempDir out;
    library->writeResourceData(*resources[0], out / "photo", {});
    // The listing took in the edited file, so a copy must succeed and hold the new bytes; a
    // library still expecting the old state would refuse it as changed.
    EXPECT_EQ(test::readFile(out / "photo"), bytes);
    library->writeResourceData(*resources[1], out / "movie", {});
    EXPECT_EQ(test::readFile(out / "movie"), test::readFile(movie));
}

// A file renamed and also rewritten in place with its size and modification time put back
// cannot be taken over by its inode: it is read again, and only its bytes decide. A renamed
// file with the same bytes stays the same asset.
TEST(FolderLibraryTest, ARenamedFileIsReadAgainAndKeepsItsIdentityOnlyWhenItsBytesDo) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "renamed and edited" : "renamed");
        PhotoFolder folder;
        const fs::path photo = folder.jpeg("a/IMG_1.JPG", {}, "first version");
        folder.jpeg("b/IMG_2.JPG");
        setModified(photo, july15Utc);
        std::string before;
        {
            auto library = folder.open();
            before = settledByPrimaryName(*library).at("IMG_1.JPG");
        }

        const fs::path renamed = folder.root() / "a" / "renamed.jpg";
        fs::rename(photo, renamed);
        if (edited) {
            std::string bytes = test::readFile(renamed);
            const auto at = bytes.find("first version");
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, 13, "other version");
            test::writeFile(renamed, bytes);
            // Size and modification time are again those the index holds for the old path, so a
            // match on the inode with these two would wrongly take the edited file for the old
            // one.
            setModified(renamed, july15Utc);
        }
        // Moving a folder alone keeps its files' change times: nothing is read for it.
        fs::rename(folder.root() / "b", folder.root() / "c");

        auto library = folder.open();
        const auto assets = byPrimaryName(*library);
        ASSERT_EQ(assets.size(), 2u);
        EXPECT_EQ(library->lastListing().filesRead, 1u) << "only the renamed file";
        // Both passes in one line: a plain rename must give the old identifier, so the comparison
        // is false like `edited`; an edit must give another, so it is true.
        EXPECT_EQ(library->settledIdentifier(*assets.at("renamed.jpg")) != before, edited);
    }
}

// Each adapter finds its own data through the handles it issued: objects of another library
// (here a catalog's, which look just as real) answer nothing and write nothing.
TEST(FolderLibraryTest, ObjectsOfAnotherLibraryAreRefusedBothWays) {
    PhotoFolder folder;
    folder.jpeg("Trip/IMG_1.JPG");
    folder.text("Trip/IMG_1.JPG.xmp", "<x:xmpmeta/>");
    auto library = folder.open();
    const AssetPtr own = library->fetchAssets(AssetSortOrder::creationDateAscending).first();
    ASSERT_TRUE(own);
    const auto ownAlbums = library->fetchAlbums();
    ASSERT_EQ(ownAlbums.size(), 1u);
    ASSERT_EQ(library->resources(*own).size(), 1u);
    // These assertions make sure the library's own objects do have resources and sidecars. The
    // empty answers below then mean a refusal and not just missing data.
    ASSERT_EQ(library->sidecars(*own).size(), 1u);

    test::CatalogFolder catalogFolder;
    // The catalog repeats the folder's names, IMG_1.JPG in an album called Trip, so a library that
    // looked objects up by name would find a match and answer.
    catalogFolder.writeCatalog(
        {{"assets",
          {{{"id", "c1"},
            {"resources", {catalogFolder.resource(1, "IMG_1.JPG", "catalog bytes")}},
            {"render", {{"file", catalogFolder.blob("r.mov", "render")}}}}}},
         {"albums", {{{"title", "Trip"}, {"assets", {"c1"}}}}}});
    CatalogLibrary catalog(catalogFolder.catalogPath());
    const AssetPtr theirs = catalog.fetchAssets(AssetSortOrder::creationDateAscending).first();
    ASSERT_TRUE(theirs);
    const auto theirAlbums = catalog.fetchAlbums();
    ASSERT_EQ(theirAlbums.size(), 1u);
    ASSERT_EQ(catalog.resources(*theirs).size(), 1u);

    EXPECT_TRUE(library->resources(*theirs).empty());
    EXPECT_TRUE(library->sidecars(*theirs).empty());
    EXPECT_TRUE(library->fetchAssets(*theirAlbums[0]).empty());
    EXPECT_TRUE(catalog.resources(*own).empty());
    EXPECT_TRUE(catalog.fetchAssets(*ownAlbums[0]).empty());

    const fs::path out = folder.outside() / "out.part";
    EXPECT_EQ(errorOf([&] {
                  library->writeResourceData(*catalog.resources(*theirs)[0], out, {});
              }).domain(),
              ErrorDomain::library);
    EXPECT_EQ(
        errorOf([&] { catalog.writeResourceData(*library->resources(*own)[0], out, {}); }).domain(),
        ErrorDomain::library);
    EXPECT_EQ(errorOf([&] {
                  catalog.writeResourceData(*library->sidecars(*own)[0].file, out, {});
              }).domain(),
              ErrorDomain::library);
    // The same target served the three refused writes, so none of them may create the file before
    // it has looked at the resource.
    EXPECT_FALSE(fs::exists(out)) << "a refused resource writes nothing";

    bool offered = false;
    // The result is read right after the call, so the handler has to run before
    // requestExportSession returns.
    catalog.requestExportSession(
        *own, [&](std::shared_ptr<VideoExportSession> session, std::optional<ExportSessionInfo>) {
            offered = session != nullptr;
        });
    EXPECT_FALSE(offered) << "only the catalog's own asset names a render source";
    catalog.requestExportSession(
        *theirs, [&](std::shared_ptr<VideoExportSession> session,
                     std::optional<ExportSessionInfo>) { offered = session != nullptr; });
    // The counterpart to the refusal: for its own asset, which names a render file, the same
    // catalog does offer a session.
    EXPECT_TRUE(offered);
}

TEST(FolderLibraryTest, WritesResourceDataAndFailsOnTheLibrarySideWhenFilesChanged) {
    PhotoFolder folder;
    const fs::path movie = folder.copy("IMG_1.MOV", "h264-faststart.mov");
    const fs::path photo = folder.jpeg("IMG_1.JPG");
    const fs::path other = folder.jpeg("IMG_2.JPG");
    auto library = folder.open();
    auto assets = byPrimaryName(*library);
    const ResourceList live = library->resources(*assets.at("IMG_1.JPG"));
    ASSERT_EQ(live.size(), 2u);

    test::TempDir out;
    std::vector<double> fractions;
    // The second resource is the paired movie. Progress must begin at exactly 0.0 and end at
    // exactly 1.0, so a caller can rely on both ends being reported.
    library->writeResourceData(*live[1], out / "movie.part",
                               [&](double fraction) { fractions.push_back(fraction); });
    EXPECT_EQ(test::readFile(out / "movie.part"), test::readFile(movie));
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);

    // Edited after the listing: the bytes are not the ones listed.
    test::writeExif(photo, {{"Exif.Image.Rating", "3"}});
    PlatformError changed =
        errorOf([&] { library->writeResourceData(*live[0], out / "photo.part", {}); });
    EXPECT_EQ(changed.domain(), ErrorDomain::library);
    EXPECT_THAT(changed.what(), HasSubstr("changed after the photo folder was read"));

    fs::remove(other);
    PlatformError vanished = errorOf([&] {
        // The library still answers for the resource after its file is gone, because resources
        // come from the listing; the loss is noticed when the bytes are asked for.
        library->writeResourceData(*library->resources(*assets.at("IMG_2.JPG"))[0],
                                   out / "other.part", {});
    });
    EXPECT_EQ(vanished.domain(), ErrorDomain::library);
    EXPECT_THAT(vanished.what(), HasSubstr("is missing"));

    // A resource built by hand, which no library issued. It must be refused as a library error
    // even though its name looks ordinary.
    AssetResource foreign;
    foreign.originalFilename = "x.jpg";
    EXPECT_EQ(errorOf([&] { library->writeResourceData(foreign, out / "x.part", {}); }).domain(),
              ErrorDomain::library);

    // A folder library has no render to offer, but the handler must still be called, with neither
    // session nor info, or a caller waiting for it would hang.
    bool called = false;
    library->requestExportSession(
        *assets.at("IMG_1.JPG"),
        [&](std::shared_ptr<VideoExportSession> session, std::optional<ExportSessionInfo> info) {
            called = true;
            EXPECT_EQ(session, nullptr);
            EXPECT_FALSE(info);
        });
    EXPECT_TRUE(called);
}

// Bytes of `count` that repeat no short pattern, so a digest over a misplaced or repeated
// buffer cannot come out right by chance.
std::string varyingBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // The generator must not start at zero, since shifting and XOR would keep it there. A fixed
    // start gives the same bytes in each run.
    std::uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        // The three shifts work on an unsigned 32-bit value, so bits pushed out at the top are
        // dropped by rule; a signed type would not be well defined here. Each turn yields one
        // byte, the lowest eight bits.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// A copy of the QuickTime fixture grown past the copy's 8 MB steps by a trailing "free" box.
fs::path largeMovie(PhotoFolder& folder, const std::string& relative) {
    // Nine megabytes take the copy past one full 8 MB step, so it has a second, shorter one and
    // reports a progress strictly between 0 and 1.
    const std::string payload = varyingBytes(9 * 1024 * 1024);
    // 9437184 bytes of payload and 8 of header make 9437192, or 0x00900008, stored as 00 90 00 08.
    const auto size = static_cast<std::uint32_t>(payload.size() + 8);
    const std::string box = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                             static_cast<char>(size >> 8), static_cast<char>(size)};
    const fs::path file = folder.text(relative, test::readFile(fixture("h264-faststart.mov")) +
                                                    box + "free" + payload);
    return file;
}

// The ledger keeps the digest the copy took of the bytes it wrote: it must be the digest of the
// file in the archive, for photos, movies, a movie larger than every copy buffer and a sidecar.
TEST(FolderLibraryTest, EveryRecordedDigestIsThatOfTheArchivedFile) {
    test::ScopedTimeZone zone("UTC");
    PhotoFolder folder;
    folder.jpeg("IMG_1001.JPG", {{"Exif.Photo.DateTimeOriginal", "2023:07:15 16:30:12"}});
    folder.copy("IMG_1001.MOV", "h264-faststart.mov");
    folder.text("IMG_1001.JPG.xmp", xmpSidecar("2023-07-15T14:30:12"));
    fs::copy_file(fixture("plain-40x30.heic"), folder.root() / "IMG_2001.HEIC");
    largeMovie(folder, "clip.mov");
    std::shared_ptr<PhotoLibrary> library = folder.open();
    test::TempDir archive;

    ExportEngine engine;
    engine.prepareRun(library, ResourcePolicy::both, {}, {});
    engine.run(1, archive.path(), 3, 0, {});

    auto ledger = SQLiteLedgerStore::openIn(archive.path(), true);
    const std::vector<ArchivedFile> files = ledger->archivedFiles();
    // Gathers the extensions seen. The loop by itself would pass over an empty ledger or a missing
    // kind of file without a word; the comparison after it does not.
    std::set<std::string> names;
    for (const ArchivedFile& file : files) {
        SCOPED_TRACE(file.relativePath);
        const std::string bytes = test::readFile(archive.path() / file.relativePath);
        EXPECT_EQ(file.bytes, static_cast<std::int64_t>(bytes.size()));
        // The digest is worked out from the file read back out of the archive, not from the
        // source, so bytes lost or swapped on the way would show.
        EXPECT_EQ(file.digest, ContentHash::of(bytes));
        names.insert(fs::path(file.relativePath).extension().string());
    }
    // The sidecar's copy is among the archived files.
    EXPECT_EQ(names, (std::set<std::string>{".HEIC", ".JPG", ".MOV", ".mov", ".xmp"}));
}

// The activity rows a run reported, by file name.
std::map<std::string, ActivityItem> itemsOf(const std::vector<ExportEvent>& events) {
    std::map<std::string, ActivityItem> items;
    for (const ExportEvent& event : events) {
        // get_if gives null for other kinds of event, and an Advanced event may carry no item;
        // both are passed over. A later row for the same file name replaces an earlier one.
        if (const auto* advanced = std::get_if<ExportEvents::Advanced>(&event);
            advanced && advanced->item) {
            items[advanced->item->filename] = *advanced->item;
        }
    }
    return items;
}

// Sidecars of an asset in the archive follow on their own, and the activity log says what became
// of them: one row per asset whose sidecars were copied or could not be, none when nothing
// changed.
TEST(FolderLibraryTest, SidecarsOfAnArchivedAssetFollowAloneAndTheActivityLogSaysSo) {
    test::ScopedTimeZone zone("UTC");
    PhotoFolder folder;
    folder.jpeg("IMG_1.JPG", {{"Exif.Photo.DateTimeOriginal", "2023:07:15 14:30:12"}});
    const fs::path xmp = folder.text("IMG_1.JPG.xmp", ratedXmp(2));
    test::TempDir archive;
    ExportEngine engine;
    // One run as a new process would do it: a fresh library on the same folder and index, against
    // the same archive. It answers with the events in the order they came.
    const auto sync = [&](bool archived) {
        std::shared_ptr<FolderLibrary> library = folder.open();
        std::vector<ExportEvent> events;
        std::mutex mutex;
        // With the identifiers of what the archive already holds, the photo is not copied again,
        // and what is left for the run is its sidecars. The first run passes an empty set, so the
        // photo itself is copied.
        engine.prepareRun(library, ResourcePolicy::both, {},
                          archived ? loadDoneOnDiskIDs(archive.path()) : IdentifierSet{});
        engine.run(1, archive.path(), 1, 0, [&](const ExportEvent& event) {
            // The lock lets the callback be called from more than one thread without mixing up the
            // list.
            std::lock_guard lock(mutex);
            events.push_back(event);
        });
        return events;
    };
    // The closing event must be the last one; std::get throws when another kind stands there.
    const auto finished = [](const std::vector<ExportEvent>& events) {
        return std::get<ExportEvents::Finished>(events.back());
    };

    const auto first = sync(false);
    ASSERT_EQ(itemsOf(first).count("IMG_1.JPG"), 1u);
    EXPECT_FALSE(itemsOf(first).at("IMG_1.JPG").note) << "the asset and its sidecar copied";
    // The first listing's identifier was provisional; the ledger keeps the one its contents give.
    const std::vector<LedgerRow> rows = SQLiteLedgerStore::openIn(archive.path(), true)->rows();
    ASSERT_EQ(rows.size(), 1u);
    const LedgerRow& row = rows.front();
    // IMG_1.JPG.xmp carries the photo's whole name, so in the archive its name is the photo's path
    // with ".xmp" added.
    const std::string copy = row.relativePath + ".xmp";

    test::writeFile(xmp, ratedXmp(3));
    // Two and three stars give files of equal length, so the size does not show the edit. This
    // gives the sidecar a modification time other than the one the first run saw.
    setModified(xmp, 1700000000);
    const auto edited = sync(true);
    const auto items = itemsOf(edited);
    ASSERT_EQ(items.size(), 1u);
    const ActivityItem& updated = items.begin()->second;
    // The row for an updated sidecar carries the sidecar's own name, path and size, while its date
    // is the photo's capture time.
    EXPECT_EQ(updated.filename, fs::path(copy).filename().string());
    EXPECT_EQ(updated.relativePath, copy);
    EXPECT_EQ(updated.note, "sidecar updated");
    EXPECT_EQ(updated.bytes, static_cast<std::int64_t>(ratedXmp(3).size()));
    EXPECT_EQ(updated.date, timestampFromSeconds(july15Utc));
    EXPECT_EQ(test::readFile(archive.path() / copy), ratedXmp(3));
    EXPECT_EQ(finished(edited).sidecarFailures, 0);

    EXPECT_TRUE(itemsOf(sync(true)).empty()) << "nothing changed, nothing said";

    // A new sidecar whose name in the archive holds a file no sync wrote.
    folder.text("IMG_1.xmp", ratedXmp(4));
    // IMG_1.xmp drops the photo's extension, so its name in the archive does too. For a path
    // ending in IMG_1.JPG the earlier sidecar went to IMG_1.JPG.xmp and this one wants IMG_1.xmp,
    // which the next line fills with a strange file.
    const std::string blocked = row.relativePath.substr(0, row.relativePath.rfind('.')) + ".xmp";
    test::writeFile(archive.path() / blocked, "someone else's notes");
    const auto refused = sync(true);
    const auto refusedItems = itemsOf(refused);
    ASSERT_EQ(refusedItems.size(), 1u);
    const ActivityItem& failed = refusedItems.begin()->second;
    // A failure is reported under the photo's name and path, unlike an update, and the sidecar is
    // named in the detail text.
    EXPECT_EQ(failed.filename, "IMG_1.JPG");
    EXPECT_EQ(failed.relativePath, row.relativePath);
    EXPECT_EQ(failed.note, "sidecar not copied — will retry");
    EXPECT_THAT(failed.errorDetail.value_or(""), HasSubstr("IMG_1.xmp"));
    EXPECT_EQ(finished(refused).sidecarFailures, 1);
    // The file that was there first is left untouched; giving up on the sidecar is the price of
    // never overwriting it.
    EXPECT_EQ(test::readFile(archive.path() / blocked), "someone else's notes");
}

// Writes every resource cut short by its last bytes, and says it wrote what it wrote.
class CuttingLibrary final : public test::ForwardingLibrary {
public:
    using ForwardingLibrary::ForwardingLibrary;

    std::int64_t writeResourceData(const AssetResource& resource, const fs::path& target,
                                   const ProgressHandler& progress) override {
        ForwardingLibrary::writeResourceData(resource, target, progress);
        const std::string bytes = test::readFile(target);
        // The file is written whole first and then put back without its last 16 bytes, so it must
        // be longer than that. The count returned fits the short file: the length alone looks
        // right, and the damage has to be found in the image data.
        test::writeFile(target, bytes.substr(0, bytes.size() - 16));
        return static_cast<std::int64_t>(bytes.size() - 16);
    }
};

// Only a copy whose bytes are those the listing read as a whole image is spared the walk through
// its compressed data: one cut short in the middle of it fails its check.
TEST(FolderLibraryTest, ACopyThatIsNotTheListedImageIsCheckedThroughToItsEnd) {
    PhotoFolder folder;
    folder.jpeg("IMG_1.JPG");
    std::shared_ptr<FolderLibrary> inner = folder.open();
    auto library = std::make_shared<CuttingLibrary>(*inner);
    test::TempDir archive;

    ExportEngine engine;
    // The failure repeats with each attempt, so a short delay between attempts keeps the test
    // quick.
    engine.setRetryBaseDelay(std::chrono::milliseconds(1));
    engine.prepareRun(library, ResourcePolicy::both, {}, {});
    engine.run(1, archive.path(), 1, 0, {});

    const auto rows = SQLiteLedgerStore::openIn(archive.path(), true)->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, "failed");
    EXPECT_THAT(test::archiveFiles(archive.path()), testing::IsEmpty());
}

// A source that changes while it is copied fails on the library's side, and the archive keeps
// neither the copy nor its ".part" file.
TEST(FolderLibraryTest, ASourceChangedInTheMiddleOfItsCopyLeavesNothingInTheArchive) {
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> change;
        const char* message;
    };
    // The change comes after 8 MB of a movie of a little over 9 MB have been copied. Cut to 4 MB,
    // the file has nothing left to give, so the copy ends early and says so. Grown or rewritten,
    // it can be read to the end, and the difference from the listed file is what stops it.
    const std::vector<Case> cases = {
        {"grows",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::app) << "more";
         },
         "changed after the photo folder was read"},
        {"shrinks", [](const fs::path& file) { fs::resize_file(file, 4 * 1024 * 1024); },
         "ended after"},
        {"is rewritten at the same size",
         [](const fs::path& file) {
             std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
             stream.seekp(-1, std::ios::end);
             stream.put('x');
         },
         "changed after the photo folder was read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PhotoFolder folder;
        const fs::path movie = largeMovie(folder, "clip.mov");
        // An old time, set before the listing, makes sure that the rewrite of one byte moves the
        // modification time even though the size stays.
        setModified(movie, 1650000000);
        auto library = folder.open();
        const ResourceList resources = library->resources(*byPrimaryName(*library).at("clip.mov"));
        ASSERT_EQ(resources.size(), 1u);
        test::TempDir archive;
        bool changed = false;
        // The first step past 0 comes after the copy's first 8 MB.
        const EmitCallback emit = [&](const ExportEvent& event) {
            const auto* progress = std::get_if<ExportEvents::AssetProgress>(&event);
            // Events at 0 and 1 are left out because the copy has then not begun or is already
            // through. The flag makes the change happen once, however many steps follow.
            if (progress != nullptr && progress->fraction > 0 && progress->fraction < 1 &&
                !changed) {
                changed = true;
                c.change(movie);
            }
        };

        const PlatformError error = errorOf([&] {
            fetchResource(*library, *resources[0], ArchiveFolder::openRoot(archive.path()),
                          "clip.mov", ExistingFile::none, emit);
        });

        // Without this a copy that never reported a middle step would leave the source unchanged
        // and the test would have nothing to show.
        EXPECT_TRUE(changed);
        EXPECT_EQ(error.domain(), ErrorDomain::library);
        EXPECT_THAT(error.what(), HasSubstr(c.message));
        EXPECT_TRUE(fs::is_empty(archive.path()));
    }
}

TEST(FolderLibraryTest, NotifiesChangesIncludingInsideNewFolders) {
    PhotoFolder folder;
    folder.jpeg("a/IMG_1.JPG");
    auto library = folder.open(/*watch=*/true);
    ChangeCounter changes;
    changes.attach(*library);
    EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 1u);

    int seen = changes.count();
    folder.jpeg("a/IMG_2.JPG");
    ASSERT_TRUE(changes.waitBeyond(seen));
    EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 2u);

    seen = changes.count();
    // The folder is made and its notice awaited before a file goes in, so the next notice can come
    // only from the new folder's own content.
    fs::create_directories(folder.root() / "new");
    ASSERT_TRUE(changes.waitBeyond(seen));
    seen = changes.count();
    folder.jpeg("new/IMG_3.JPG");
    ASSERT_TRUE(changes.waitBeyond(seen)) << "a folder that appeared is watched";
    EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 3u);

    // Hidden names (a download in progress, a thumbnail cache) are not part of the library.
    seen = changes.count();
    // The photo written after this gives the wait something to end on. A count of four then shows
    // that the partial file was not taken in.
    folder.text("a/.IMG_4.JPG.part", "partial");
    folder.jpeg("new/IMG_5.JPG");
    ASSERT_TRUE(changes.waitBeyond(seen));
    EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 4u);
}

TEST(FolderLibraryTest, FallsBackToPeriodicChecksWhenFoldersCannotAllBeWatched) {
    PhotoFolder folder;
    folder.jpeg("a/IMG_1.JPG");
    folder.jpeg("b/IMG_2.JPG");
    FolderWatcher::Options watcher;
    watcher.watchLimit = 2; // the root and one folder
    // A short interval lets the periodic check come round many times within the loop below.
    watcher.pollInterval = std::chrono::milliseconds(50);

    // Capturing starts before the library is opened, since the message may be written while the
    // watches are being set up.
    testing::internal::CaptureStderr();
    auto library = folder.open(/*watch=*/true, watcher);
    ChangeCounter changes;
    changes.attach(*library);
    // The first check may run after a new file appeared; new files keep coming until one is seen.
    bool noticed = false;
    // At least 50 ms in each of at most 200 rounds gives the check some ten seconds or more; the
    // loop ends as soon as one change is reported.
    for (int i = 0; i < 200 && !noticed; ++i) {
        folder.jpeg("b/new-" + std::to_string(i) + ".jpg");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        noticed = changes.count() > 0;
    }
    // The capture is ended before the first check, and nothing above can leave the test early, so
    // later tests get their error output back.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(noticed);
    EXPECT_THAT(log, HasSubstr("checking it every"));
}

TEST(FolderLibraryTest, LocationsOtherThanCatalogsOpenFolders) {
    PhotoFolder folder;
    folder.jpeg("IMG_1.JPG");
    test::TempDir dataHome;
    // Set before the library is opened, so that its index is made in the temporary data folder and
    // not among the data of whoever runs the tests.
    test::ScopedEnvironment environment("XDG_DATA_HOME", dataHome.path().string());
    auto library = openPhotoLibrary(folder.root().string());
    ASSERT_NE(dynamic_cast<FolderLibrary*>(library.get()), nullptr);
    EXPECT_EQ(library->authorizationStatus(), AuthorizationStatus::authorized);
    EXPECT_EQ(library->fetchAssets(AssetSortOrder::creationDateAscending).count(), 1u);
    EXPECT_TRUE(fs::exists(dataHome / "Harbory" / "folder-index.sqlite"));
    // Opening by location refuses a path to a photo outright, where a FolderLibrary built directly
    // on one merely reports that access is denied.
    EXPECT_THROW(openPhotoLibrary((folder.root() / "IMG_1.JPG").string()), std::runtime_error);
}

// A headless run's library answers every fetch from its one listing; the next run's sees
// what was added.
TEST(FolderLibraryTest, ALibraryListedOnceKeepsItsListingUntilOpenedAgain) {
    PhotoFolder folder;
    folder.jpeg("a/IMG_1.JPG");
    test::TempDir dataHome;
    test::ScopedEnvironment environment("XDG_DATA_HOME", dataHome.path().string());
    auto run = openPhotoLibrary(folder.root().string(), FolderChanges::listedOnce);
    ASSERT_EQ(run->fetchAssets(AssetSortOrder::creationDateAscending).count(), 1u);
    folder.jpeg("a/IMG_2.JPG");
    // Time for a change to be noticed if this library were watching. Without the pause the
    // unchanged count could be mere luck.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run->fetchAssets(AssetSortOrder::creationDateAscending).count(), 1u);
    EXPECT_EQ(openPhotoLibrary(folder.root().string(), FolderChanges::listedOnce)
                  ->fetchAssets(AssetSortOrder::creationDateAscending)
                  .count(),
              2u);
}

} // namespace
} // namespace harbory
