/*
 * Checks when the generator may write into an existing output path, by running it on temporary
 * folders and comparing the contents afterwards. Foreign files must survive both a refusal and a
 * forced run.
 */
#include "tools/libgen/OutputFiles.h"

#include "LibgenTestSupport.h"
#include "tools/libgen/GeneratorError.h"

#include <gtest/gtest.h>

namespace harbory::libgen::test {
namespace {

namespace fs = std::filesystem;

TEST(OutputFilesTest, NonEmptyFolderIsRefusedWithoutForce) {
    TempDir dir;
    harbory::test::writeFile(dir / "keep.txt", "mine");
    EXPECT_THROW(generate(dir.path(), {"--assets", "3", "--photo-size", "small"}), GeneratorError);
    // A single entry shows that the refused run left nothing behind, not even its marker file.
    EXPECT_EQ(treeContents(dir.path()).size(), 1u);
    EXPECT_EQ(readBytes(dir / "keep.txt"), "mine");
}

TEST(OutputFilesTest, ForceWritesBesideForeignFilesAndLeavesThemAlone) {
    TempDir dir;
    harbory::test::writeFile(dir / "keep.txt", "mine");
    generate(dir.path(), {"--assets", "3", "--photo-size", "small", "--force"});
    EXPECT_EQ(readBytes(dir / "keep.txt"), "mine");
    EXPECT_EQ(readCatalog(dir.path())["assets"].size(), 3u);
}

TEST(OutputFilesTest, ForceEmptiesALibraryItMadeBefore) {
    TempDir dir;
    generate(dir.path(), {"--format", "folder", "--assets", "20", "--photo-size", "small"});
    generate(dir.path(), {"--assets", "2", "--photo-size", "small", "--force"});
    // The first run used the folder format, so anything it left behind would appear as a path
    // other than the catalog, the marker or a blob.
    for (const auto& [relative, bytes] : treeContents(dir.path())) {
        EXPECT_TRUE(relative == "library.json" || relative == OutputFiles::kMarkerName ||
                    relative.rfind("blobs/", 0) == 0)
            << relative;
    }
}

TEST(OutputFilesTest, AFileIsNoOutputFolder) {
    TempDir dir;
    harbory::test::writeFile(dir / "file", "x");
    // Even --force must not replace a plain file with a folder.
    EXPECT_THROW(generate(dir / "file", {"--force"}), GeneratorError);
    EXPECT_EQ(readBytes(dir / "file"), "x");
}

} // namespace
} // namespace harbory::libgen::test
