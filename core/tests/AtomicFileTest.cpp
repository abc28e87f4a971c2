/*
 * Checks that a file is replaced as a whole, that its bytes survive unchanged, and that failures
 * raise PlatformError without leaving debris. Counting folder entries after a write is how the
 * tests notice a forgotten temporary file.
 */
#include "core/AtomicFile.h"

#include "core/PlatformError.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(AtomicFile, WritesThenReplacesWholeAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    fs::path file = dir / "data.json";
    AtomicFile::write(file, "a much longer first version");
    // The second text is shorter, so overwriting in place without truncating would leave the tail
    // of the first.
    AtomicFile::write(file, "short");
    EXPECT_EQ(AtomicFile::read(file), "short");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFile, KeepsBinaryBytesIncludingNul) {
    test::TempDir dir;
    // The explicit length keeps all five bytes; without it the string would end at the NUL, after
    // "a".
    std::string bytes("a\0b\xff\n", 5);
    AtomicFile::write(dir / "bin", bytes);
    EXPECT_EQ(AtomicFile::read(dir / "bin"), bytes);
}

TEST(AtomicFile, FailedWriteThrowsAndCleansUp) {
    test::TempDir dir;
    // The target is a folder, so the final rename fails after the temporary file was written.
    fs::create_directory(dir / "taken");
    EXPECT_THROW(AtomicFile::write(dir / "taken", "bytes"), PlatformError);
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    // The one entry is the folder "taken" itself, so the temporary file is gone.
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    try {
        AtomicFile::write(dir / "missing" / "file", "bytes");
        FAIL() << "writing into a missing folder must fail";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(AtomicFile, ReadGivesNothingForMissingFilesAndFolders) {
    test::TempDir dir;
    EXPECT_FALSE(AtomicFile::read(dir / "absent").has_value());
    EXPECT_FALSE(AtomicFile::read(dir.path()).has_value());
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(AtomicFile::read(dir / "empty"), "");
}

} // namespace
} // namespace harbory
