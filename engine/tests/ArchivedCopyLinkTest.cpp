// Linking an archived file under a new name instead of copying its bytes again: only a regular
// file that still holds exactly the recorded bytes is linked, a name already taken is left as it
// is, and wherever a link cannot be made (another disk) the caller is told to copy.
#include "engine/ArchivedCopyLink.h"

#include "core/ContentHash.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

const std::string movie = "the movie's bytes, unchanged since they were archived";

AssetResource::KnownContent contentOf(const std::string& bytes) {
    return {static_cast<std::int64_t>(bytes.size()), ContentHash::of(bytes)};
}

ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

class ArchivedCopyLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root() / "2023/01");
        test::writeFile(root() / "2023/01/old_IMG_1.MOV", movie);
        test::writeFile(root() / "2023/01/other.MOV", std::string(movie.size(), 'x'));
        test::writeFile(root() / "2023/01/short.MOV", "short");
        fs::create_directories(root() / "2023/02");
    }
    fs::path root() const { return dir_.path() / "archive"; }

    test::TempDir dir_;
};

TEST_F(ArchivedCopyLinkTest, OnlyAFileStillHoldingTheRecordedBytesIsLinked) {
    const struct {
        const char* name;
        std::vector<std::string> candidates;
        bool linked;
    } cases[] = {
        {"the archived file", {"2023/01/old_IMG_1.MOV"}, true},
        {"gone, then the archived file", {"2023/01/gone.MOV", "2023/01/old_IMG_1.MOV"}, true},
        {"same size, other bytes", {"2023/01/other.MOV"}, false},
        {"other size", {"2023/01/short.MOV"}, false},
        {"a path out of the archive", {"../archive/2023/01/old_IMG_1.MOV"}, false},
        {"a folder", {"2023/01"}, false},
        {"nothing recorded", {}, false},
    };
    const ArchiveFolder folder = ArchiveFolder::openBeneath(root(), "2023/02");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "IMG_1.MOV");
        const auto placed =
            linkArchivedCopy(root(), c.candidates, contentOf(movie), folder, "IMG_1.MOV");
        ASSERT_EQ(placed.has_value(), c.linked);
        if (c.linked) {
            EXPECT_EQ(placed->location, folder / "IMG_1.MOV");
            EXPECT_EQ(placed->bytes, static_cast<std::int64_t>(movie.size()));
            EXPECT_EQ(placed->digest, ContentHash::of(movie));
            EXPECT_EQ(inodeOf(folder / "IMG_1.MOV"), inodeOf(root() / "2023/01/old_IMG_1.MOV"));
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "IMG_1.MOV")));
        }
        // The archived files are never changed.
        EXPECT_EQ(test::readFile(root() / "2023/01/old_IMG_1.MOV"), movie);
        EXPECT_EQ(test::readFile(root() / "2023/01/other.MOV"), std::string(movie.size(), 'x'));
    }
}

TEST_F(ArchivedCopyLinkTest, ANameAlreadyTakenIsLeftAsItIs) {
    const ArchiveFolder folder = ArchiveFolder::openBeneath(root(), "2023/02");
    test::writeFile(folder / "IMG_1.MOV", "someone else's");
    EXPECT_FALSE(
        linkArchivedCopy(root(), {"2023/01/old_IMG_1.MOV"}, contentOf(movie), folder, "IMG_1.MOV"));
    EXPECT_EQ(test::readFile(folder / "IMG_1.MOV"), "someone else's");
}

// A recorded path whose folder was replaced by a link leads out of the archive: linking the file
// found there would make the archived copy one file with whatever lies outside, so that editing
// that file in place would change the archive too.
TEST_F(ArchivedCopyLinkTest, AFolderReplacedByALinkIsNotFollowedOutOfTheArchive) {
    const fs::path outside = dir_.path() / "outside";
    fs::create_directories(outside / "01");
    test::writeFile(outside / "01/old_IMG_1.MOV", movie);
    fs::create_directory_symlink(outside, root() / "2022");
    const ArchiveFolder folder = ArchiveFolder::openBeneath(root(), "2023/02");

    EXPECT_FALSE(
        linkArchivedCopy(root(), {"2022/01/old_IMG_1.MOV"}, contentOf(movie), folder, "IMG_1.MOV"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "IMG_1.MOV")));
    EXPECT_EQ(fs::hard_link_count(outside / "01/old_IMG_1.MOV"), 1U);
}

// A date folder on another disk than the archived file: no link can join them, and the caller
// copies instead.
TEST_F(ArchivedCopyLinkTest, AcrossDisksNothingIsLinkedAndNothingIsLeft) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const fs::path other = root() / "2023/03";
    fs::create_directories(other);
    if (::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{other};
    const ArchiveFolder folder = ArchiveFolder::openRoot(other);
    EXPECT_FALSE(
        linkArchivedCopy(root(), {"2023/01/old_IMG_1.MOV"}, contentOf(movie), folder, "IMG_1.MOV"));
    EXPECT_TRUE(fs::is_empty(other));
}

} // namespace
} // namespace harbory
