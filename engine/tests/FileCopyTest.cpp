#include "engine/photos/FileCopy.h"

#include "engine/tests/CatalogTestSupport.h"

#include <cerrno>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harbory {
namespace {

using test::readFile;
using test::writeFile;

// Turns a throw into a value, so a test can check several properties of one error. An action that
// does not throw is recorded as a non-fatal failure, and the placeholder error lets the caller's
// checks run on. Exceptions of other types pass through.
template <typename Action> PlatformError errorOf(Action action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return PlatformError("none", 0, "none");
}

TEST(FileCopyTest, CopiesEveryByteAcrossProgressChunks) {
    test::TempDir dir;
    // Larger than one progress chunk, and not a multiple of it; a block of prime length
    // repeated, so a misplaced chunk shows.
    const std::string block = test::patternBytes(4093);
    std::string bytes;
    // Stops at 2306 blocks, 9,438,458 bytes, the first multiple of 4093 that reaches 9 MiB.
    while (bytes.size() < 9 * 1024 * 1024) {
        bytes += block;
    }
    writeFile(dir / "source", bytes);
    std::vector<double> progress;
    FileCopy::copyFile(dir / "source", dir / "target", [&](double p) { progress.push_back(p); });
    std::ifstream in(dir / "target", std::ios::binary);
    // One byte more than the source, so a target that is too long reads back longer and fails the
    // comparison; gcount then trims the buffer to what was really read.
    std::string copied(bytes.size() + 1, '\0');
    in.read(copied.data(), static_cast<std::streamsize>(copied.size()));
    copied.resize(static_cast<std::size_t>(in.gcount()));
    // Compared as a bool so that a mismatch does not print two strings of nine megabytes.
    EXPECT_TRUE(copied == bytes);
    // Fatal, because front and back on an empty vector are undefined.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(FileCopyTest, CopiesAnEmptyFile) {
    test::TempDir dir;
    writeFile(dir / "source", "");
    // The target already holds twelve bytes, so a copy that writes nothing must still truncate it.
    writeFile(dir / "target", "old contents");
    FileCopy::copyFile(dir / "source", dir / "target");
    EXPECT_EQ(std::filesystem::file_size(dir / "target"), 0u);
}

TEST(FileCopyTest, SourceEndingEarlyIsAnErrorNotAShortFile) {
    test::TempDir dir;
    writeFile(dir / "source", "0123456789");
    UniqueFd in = FileCopy::openSource(dir / "source", "file source");
    UniqueFd out = FileCopy::createTarget(dir / "target");
    // Asks for 10 bytes from offset 4, so the range ends at 14 while the source ends at 10. The
    // message counts positions from the start of the file, not the 6 bytes that could be copied.
    auto error =
        errorOf([&] { FileCopy::copyRange(in, "file source", out, dir / "target", 4, 10); });
    EXPECT_EQ(error.domain(), ErrorDomain::library);
    EXPECT_STREQ(error.what(), "The file source ended after 10 of 14 bytes.");
}

TEST(FileCopyTest, TargetShorterThanExpectedIsAnError) {
    test::TempDir dir;
    UniqueFd out = FileCopy::createTarget(dir / "target");
    // Nothing was written, so the file has 0 bytes where 5 are expected.
    auto error = errorOf([&] { FileCopy::finishTarget(out, dir / "target", 5); });
    EXPECT_EQ(error.domain(), ErrorDomain::posix);
    EXPECT_EQ(error.code(), EIO);
}

TEST(FileCopyTest, ErrorsKeepTheirSide) {
    test::TempDir dir;
    writeFile(dir / "source", "bytes");

    // Both failures here carry ENOENT, so the domain alone tells a missing source from a missing
    // target folder. The missing source must also leave no target behind.
    auto missingSource = errorOf([&] { FileCopy::copyFile(dir / "nothing", dir / "target"); });
    EXPECT_EQ(missingSource.domain(), ErrorDomain::library);
    EXPECT_EQ(missingSource.code(), ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));

    auto missingFolder =
        errorOf([&] { FileCopy::copyFile(dir / "source", dir / "gone" / "target"); });
    EXPECT_EQ(missingFolder.domain(), ErrorDomain::posix);
    EXPECT_EQ(missingFolder.code(), ENOENT);
}

// Library files are opened without waiting and must be regular files: a FIFO in a photo's place
// fails its asset at once instead of blocking a worker forever.
TEST(FileCopyTest, FifoSourceFailsAtOnceAsTheLibrarysError) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    // Runs on its own thread so that this one can give up waiting.
    auto copying = std::async(std::launch::async, [&] {
        return errorOf([&] { FileCopy::copyFile(dir / "fifo", dir / "target"); });
    });
    // Only a guard against hanging the whole suite; not a timing assertion.
    if (copying.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // Opening the FIFO for writing releases a reader stuck in open. Without it, the future's
        // destructor would wait for that thread and the test would hang after all.
        std::ofstream(dir / "fifo") << "x";
        FAIL() << "opening a FIFO source blocked";
    }
    const PlatformError error = copying.get();
    EXPECT_EQ(error.domain(), ErrorDomain::library);
    EXPECT_THAT(error.what(), testing::HasSubstr("not a regular file"));
    EXPECT_FALSE(std::filesystem::exists(dir / "target"));
}

// A link planted at the target's name is not written through.
TEST(FileCopyTest, TargetLinkIsNotFollowed) {
    test::TempDir dir;
    writeFile(dir / "source", "bytes");
    writeFile(dir / "elsewhere", "keep");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "target");

    auto error = errorOf([&] { FileCopy::copyFile(dir / "source", dir / "target"); });

    EXPECT_EQ(error.domain(), ErrorDomain::posix);
    // ELOOP is what open reports for a symbolic link it was told not to follow.
    EXPECT_EQ(error.code(), ELOOP);
    EXPECT_EQ(readFile(dir / "elsewhere"), "keep");
}

// A library file is opened below its folder or not at all: a link at any level, a file where a
// folder belongs or a name that climbs out fails as the library's error, whatever the kernel's
// way of resolving the path.
TEST(FileCopyTest, SourceBeneathFolderOpensOnlyWhatLiesInside) {
    test::TempDir dir;
    const std::filesystem::path folder = dir / "library";
    std::filesystem::create_directories(folder / "blobs" / "000");
    writeFile(folder / "blobs" / "000" / "a.jpg", "inside");
    writeFile(dir / "outside.jpg", "outside");
    std::filesystem::create_symlink(dir / "outside.jpg", folder / "blobs" / "000" / "link.jpg");
    std::filesystem::create_directory_symlink(folder / "blobs" / "000", folder / "blobs" / "via");
    writeFile(folder / "blobs" / "plain", "a file, not a folder");

    const UniqueFd opened = FileCopy::openSourceBeneath(folder, "blobs/000/a.jpg", "file a.jpg");
    char bytes[16] = {};
    EXPECT_EQ(::pread(opened.get(), bytes, sizeof bytes, 0), 6);
    EXPECT_EQ(std::string(bytes, 6), "inside");

    struct Case {
        const char* label;
        const char* relative;
        const char* says;
    };
    for (const Case& c : {Case{"missing", "blobs/000/b.jpg", "is missing"},
                          Case{"link as the file", "blobs/000/link.jpg", "links are not followed"},
                          Case{"link as a folder", "blobs/via/a.jpg", "links are not followed"},
                          Case{"file as a folder", "blobs/plain/a.jpg", "links are not followed"},
                          Case{"climbing out", "blobs/../../outside.jpg", "does not lie inside"}}) {
        SCOPED_TRACE(c.label);
        const PlatformError error =
            errorOf([&] { FileCopy::openSourceBeneath(folder, c.relative, "file x"); });
        EXPECT_EQ(error.domain(), ErrorDomain::library);
        EXPECT_THAT(error.what(), testing::HasSubstr(c.says));
    }
}

} // namespace
} // namespace harbory
