/*
 * Runs the generator in folder format and checks the tree it leaves on disk. The fixture generates
 * one demo library for its whole suite, and its four tests only read it, so a test that changed a
 * file could disturb the others. Three of them start from filesByFolder, which leaves out albums
 * and dot files; the byte comparison walks the raw tree because it needs the album copies as well.
 * The determinism test stands apart from the fixture and generates two smaller trees of its own to
 * compare.
 */
#include "LibgenTestSupport.h"
#include "tools/libgen/ExifWriter.h"

#include <ctime>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace harbory::libgen::test {
namespace {

namespace fs = std::filesystem;

struct ExifDate {
    std::string dateTime;
    std::string offset;
};

// Answers nothing when either tag is missing, so a date without its offset counts as no date. A
// file Exiv2 cannot open throws instead and fails the test.
std::optional<ExifDate> readExifDate(const fs::path& path) {
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    const auto& exif = image->exifData();
    auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    auto offset = exif.findKey(Exiv2::ExifKey("Exif.Photo.OffsetTimeOriginal"));
    if (date == exif.end() || offset == exif.end()) {
        return std::nullopt;
    }
    return ExifDate{date->toString(), offset->toString()};
}

// Seconds since 1970 of an EXIF wall-clock time at an offset like "+02:00".
long long exifSeconds(const ExifDate& date) {
    // Zeroed first, because strptime sets only the fields its format names.
    std::tm parts{};
    strptime(date.dateTime.c_str(), "%Y:%m:%d %H:%M:%S", &parts);
    // For "+02:00" the characters at 1 and 4 give 2 * 60 + 0 = 120 minutes; the sign is applied
    // separately below.
    int offsetMinutes =
        std::stoi(date.offset.substr(1, 2)) * 60 + std::stoi(date.offset.substr(4, 2));
    if (date.offset[0] == '-') {
        offsetMinutes = -offsetMinutes;
    }
    // timegm reads the wall clock as UTC whatever the test machine's time zone is. Taking off the
    // offset then gives the real instant: 12:00:00 at "+02:00" becomes 10:00:00 UTC.
    return static_cast<long long>(timegm(&parts)) - offsetMinutes * 60LL;
}

long long modificationTime(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    // Whole seconds only, since the EXIF time it is compared with has no finer part.
    return static_cast<long long>(info.st_mtim.tv_sec);
}

class FolderOutputTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test, so the library is
    // generated a single time.
    static void SetUpTestSuite() {
        library_ = new TempDir;
        generate(library_->path(), {"--preset", "demo", "--format", "folder", "--photo-size",
                                    "small", "--clips", clipsFolder().string()});
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    static fs::path root() { return library_->path(); }

    // Relative paths of the files outside Albums/, by folder.
    static std::map<std::string, std::set<std::string>> filesByFolder() {
        std::map<std::string, std::set<std::string>> files;
        for (const auto& [relative, bytes] : treeContents(root())) {
            fs::path path(relative);
            // rfind with position 0 matches only a leading "Albums/", so a folder of that name
            // deeper in the tree would still be listed.
            if (relative.rfind("Albums/", 0) != 0 && path.filename().string()[0] != '.') {
                // "2024/2024-06/IMG_0001.JPG" is filed as "IMG_0001.JPG" under "2024/2024-06"; a
                // file directly in the root goes under the empty key.
                files[path.parent_path().generic_string()].insert(path.filename().string());
            }
        }
        return files;
    }

    static TempDir* library_;
};

TempDir* FolderOutputTest::library_ = nullptr;

TEST_F(FolderOutputTest, PicturesCarryTheirDateAndFilesTheirTime) {
    int dated = 0;
    for (const auto& [folder, names] : filesByFolder()) {
        for (const auto& name : names) {
            auto extension = fs::path(name).extension().string();
            // The comparison is case-sensitive, and videos and sidecars are passed over.
            if (extension != ".JPG" && extension != ".PNG" && extension != ".DNG") {
                continue;
            }
            SCOPED_TRACE(folder + "/" + name);
            auto path = root() / folder / name;
            auto date = readExifDate(path);
            if (folder == "Unsorted") {
                EXPECT_FALSE(date);
                continue;
            }
            // Ends the test when the date is missing, so the dereferences below are valid.
            ASSERT_TRUE(date);
            EXPECT_EQ(folder.substr(0, 4), date->dateTime.substr(0, 4));
            // For folder "2024/2024-06" and date "2024:06:01 12:00:00" both sides are "2024-06".
            // Taking just seven characters lets a folder with a suffix, such as "2024/2024-06-2",
            // pass too.
            EXPECT_EQ(folder.substr(5, 7),
                      date->dateTime.substr(0, 4) + "-" + date->dateTime.substr(5, 2));
            EXPECT_EQ(exifSeconds(*date), modificationTime(path));
            ++dated;
        }
    }
    // Without a minimum, the test would pass on an empty tree, where the loops check nothing.
    EXPECT_GT(dated, 150);
}

TEST_F(FolderOutputTest, CompanionFilesShareTheirBaseName) {
    int livePairs = 0, rawPairs = 0, edited = 0, sidecars = 0;
    for (const auto& [folder, names] : filesByFolder()) {
        for (const auto& name : names) {
            auto stem = fs::path(name).stem().string();
            auto extension = fs::path(name).extension().string();
            if (extension == ".MOV" || extension == ".MP4") {
                // Adds one when the still lies in the same folder. A video without one is an
                // ordinary clip and no failure.
                livePairs += names.contains(stem + ".JPG");
            } else if (extension == ".DNG") {
                rawPairs += names.contains(stem + ".JPG");
            } else if (extension == ".AAE") {
                ++sidecars;
                // Unlike the pairs above, a sidecar without its picture is an error.
                EXPECT_TRUE(names.contains(stem + ".JPG")) << folder << "/" << name;
            } else if (stem.rfind("IMG_E", 0) == 0 && extension == ".JPG") {
                ++edited;
                // "IMG_E0012" loses its first five characters, so the picture it was edited from
                // must be "IMG_0012.JPG" in the same folder.
                EXPECT_TRUE(names.contains("IMG_" + stem.substr(5) + ".JPG"))
                    << folder << "/" << name;
            }
        }
    }
    EXPECT_GE(livePairs, 5);
    EXPECT_GE(rawPairs, 3);
    EXPECT_GE(edited, 3);
    EXPECT_EQ(sidecars, edited);
}

TEST_F(FolderOutputTest, OnlyAlbumCopiesRepeatBytes) {
    std::map<std::string, std::string> ownerOfBytes;
    std::vector<std::string> albumFiles;
    for (const auto& [relative, bytes] : treeContents(root())) {
        if (relative.rfind("Albums/", 0) == 0) {
            // Put aside until the map is complete: paths come in sorted order, so "Albums/" is
            // reached before "Unsorted/", whose bytes an album may repeat.
            albumFiles.push_back(relative);
            continue;
        }
        if (relative[0] == '.') {
            continue; // the generator's own marker file
        }
        // emplace keeps the first owner of the bytes, which lets the message name both files.
        auto [it, inserted] = ownerOfBytes.emplace(bytes, relative);
        EXPECT_TRUE(inserted) << relative << " repeats " << it->second;
    }
    ASSERT_FALSE(albumFiles.empty());
    for (const auto& relative : albumFiles) {
        EXPECT_TRUE(ownerOfBytes.contains(readBytes(root() / relative))) << relative;
    }
    EXPECT_TRUE(fs::is_directory(root() / "Albums" / "Family"));
    EXPECT_FALSE(fs::exists(root() / "Albums" / "Favourites")); // a smart album is no folder
}

TEST_F(FolderOutputTest, CollidingPairLandsInSiblingFolders) {
    auto files = filesByFolder();
    int siblings = 0;
    for (const auto& [folder, names] : files) {
        // "2024/2024-06-2" must have the sibling "2024/2024-06". The test then counts names
        // present in both, which shows that a clash moved a file to another folder and left its
        // name alone.
        if (folder.size() > 2 && folder.substr(folder.size() - 2) == "-2") {
            auto original = files.find(folder.substr(0, folder.size() - 2));
            ASSERT_NE(original, files.end());
            for (const auto& name : names) {
                siblings += original->second.contains(name);
            }
        }
    }
    EXPECT_GE(siblings, 1);
}

TEST(FolderOutputDeterminismTest, SameSeedGivesTheSameTree) {
    TempDir first;
    TempDir second;
    const std::vector<std::string> args = {
        "--format",     "folder",
        "--assets",     "25",
        "--photo-size", "small",
        "--clips",      clipsFolder().string(),
        "--mix",        "photos=40,videos=20,live=20,raw=10,edited=10"};
    generate(first.path(), args);
    generate(second.path(), args);
    auto contents = treeContents(first.path());
    // Ends the test on any difference in paths or bytes, so the loop below can look up each path
    // in both trees.
    ASSERT_EQ(contents, treeContents(second.path()));
    for (const auto& [relative, bytes] : contents) {
        // The generator's own marker file is dated when it is written, like any new file.
        if (std::filesystem::path(relative).filename().string().starts_with(".")) {
            continue;
        }
        EXPECT_EQ(modificationTime(first / relative), modificationTime(second / relative))
            << relative;
    }
}

} // namespace
} // namespace harbory::libgen::test
