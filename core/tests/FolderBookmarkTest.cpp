/*
 * Checks that a bookmark finds its folder again after the disk has been mounted somewhere else.
 * Creating one stores the absolute path, the file system's UUID if there is one, and the path
 * within that file system; resolving looks the UUID up in the current mount table and falls back
 * to the stored path. The fixture's by-uuid link and rewritable table play the system, while the
 * tests of malformed bytes and of encoding need neither.
 */
#include "core/FolderBookmark.h"

#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A fake system: a device node stand-in, its by-uuid link and a mount table that can be
// rewritten to move the disk to another mount point.
class FolderBookmarkTest : public ::testing::Test {
protected:
    FolderBookmarkTest() {
        fs::create_directories(root / "dev");
        fs::create_directories(root / "by-uuid");
        test::writeFile(root / "dev" / "sdb1", "");
        fs::create_symlink("../dev/sdb1", root / "by-uuid" / "1234-ABCD");
        roots.mountInfo = root / "mountinfo";
        roots.diskByUUID = root / "by-uuid";
    }

    // Replaces the whole table, so the disk has one mount point at a time. The "/" line also
    // covers the folder, so the longer mount point has to win. The path is written as it is, while
    // real tables escape spaces, so it must not contain one.
    void mountAt(const fs::path& mountPoint) {
        fs::create_directories(mountPoint);
        test::writeFile(roots.mountInfo, "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                         "90 27 8:17 / " +
                                             mountPoint.string() + " rw - exfat " +
                                             (root / "dev/sdb1").string() + " rw\n");
    }

    test::TempDir dir;
    // Has to follow dir, which it reads, and is canonical so that expected paths and table entries
    // match resolved ones.
    fs::path root = fs::canonical(dir.path());
    FolderBookmark::SystemRoots roots;
};

TEST_F(FolderBookmarkTest, FindsTheFolderOnADiskMountedElsewhere) {
    mountAt(root / "media" / "Trip");
    fs::create_directories(root / "media" / "Trip" / "Photos" / "Archive");
    const auto bookmark = FolderBookmark::create(root / "media/Trip/Photos/Archive", roots);
    ASSERT_TRUE(bookmark);
    const auto record = FolderBookmark::decode(*bookmark);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fileSystemUUID, "1234-ABCD");
    EXPECT_EQ(record->pathInFileSystem, "Photos/Archive");

    // Still where it was.
    EXPECT_EQ(FolderBookmark::resolve(*bookmark, roots), root / "media/Trip/Photos/Archive");

    // The disk comes back at another mount point.
    fs::rename(root / "media" / "Trip", root / "media" / "Trip1");
    // The rename has carried Photos/Archive along, so the new mount point media/Trip1 joined with
    // the stored Photos/Archive names a folder that exists.
    mountAt(root / "media" / "Trip1");
    EXPECT_EQ(FolderBookmark::resolve(*bookmark, roots), root / "media/Trip1/Photos/Archive");

    // Unplugged: the recorded path, which the caller reports unreachable.
    test::writeFile(roots.mountInfo, "27 1 254:0 / / rw - ext4 /dev/vda rw\n");
    // That folder was renamed away above, so resolve returns the recorded path without requiring
    // it to exist.
    EXPECT_EQ(FolderBookmark::resolve(*bookmark, roots), root / "media/Trip/Photos/Archive");
}

TEST_F(FolderBookmarkTest, AFolderWithoutUUIDKeepsItsPath) {
    test::writeFile(roots.mountInfo, "25 1 0:23 / / rw - tmpfs tmpfs rw\n");
    fs::create_directories(root / "plain");
    // The trailing "." must be gone from the stored path, as the record check below shows.
    const auto bookmark = FolderBookmark::create(root / "plain" / ".", roots);
    ASSERT_TRUE(bookmark);
    const auto record = FolderBookmark::decode(*bookmark);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fileSystemUUID, std::nullopt);
    EXPECT_EQ(record->path, root / "plain");
    EXPECT_EQ(FolderBookmark::resolve(*bookmark, roots), root / "plain");
}

TEST_F(FolderBookmarkTest, MissingLocationsMakeNoBookmark) {
    EXPECT_EQ(FolderBookmark::create(root / "missing", roots), std::nullopt);
}

TEST(FolderBookmark, RejectsBytesThatAreNoBookmark) {
    // Beyond valid JSON, an object needs an absolute path given as a string. pathInFileSystem must
    // be relative and must not climb with "..", since it is joined to a mount point.
    // fileSystemUUID must be a string and a plain file name, because it is looked up as an entry
    // of the by-uuid folder.
    const char* cases[] = {
        "",
        "not json",
        "[]",
        R"({"pathInFileSystem":"a"})",
        R"({"path":"relative/path"})",
        R"({"path":42})",
        R"({"path":"/a","pathInFileSystem":"../../etc"})",
        R"({"path":"/a","pathInFileSystem":"/etc"})",
        R"({"path":"/a","fileSystemUUID":"../sda"})",
        R"({"path":"/a","fileSystemUUID":".."})",
        R"({"path":"/a","fileSystemUUID":7})",
    };
    for (const char* text : cases) {
        EXPECT_EQ(FolderBookmark::resolve(bytesOf(text)), std::nullopt) << text;
    }
}

// A missing UUID must come back as missing, not as an empty string, and the root folder keeps its
// empty pathInFileSystem.
TEST(FolderBookmark, RecordsRoundTrip) {
    const FolderBookmark::Record records[] = {
        {"/media/anna/My Disk/Photos", "1234-ABCD", "Photos"},
        {"/home/anna", std::nullopt, "home/anna"},
        {"/", std::nullopt, ""},
    };
    for (const auto& record : records) {
        EXPECT_EQ(FolderBookmark::decode(FolderBookmark::encode(record)), record) << record.path;
    }
}

} // namespace
} // namespace harbory
