/*
 * Checks that a digest depends on the bytes alone, not on how they are split or where a descriptor
 * stands. Incremental and whole-file results are both compared with the one-shot digest of the
 * same data.
 */
#include "core/ContentHash.h"

#include "core/PlatformError.h"
#include "core/tests/TestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace harbory {
namespace {

TEST(ContentHash, KnownDigestOfEmptyInput) {
    // The published XXH3-128 digest of no bytes, canonical (big-endian) order.
    EXPECT_EQ(ContentHash::of(""), "99aa06d3014798d86001c324468d497f");
}

TEST(ContentHash, PiecesGiveTheWholeDigestAndOneFlippedBitChangesIt) {
    std::string bytes(300'000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 31 % 251);
    }
    ContentHash pieces;
    // The last piece is shorter: 42 full pieces cover 294,042 bytes and substr clamps the rest to
    // 5,958.
    for (size_t at = 0; at < bytes.size(); at += 7'001) {
        pieces.update(std::string_view(bytes).substr(at, 7'001));
    }
    EXPECT_EQ(pieces.hexDigest(), ContentHash::of(bytes));

    std::string flipped = bytes;
    flipped[123'456] ^= 0x01;
    EXPECT_NE(ContentHash::of(flipped), ContentHash::of(bytes));
}

TEST(ContentHash, ReadsAWholeFileFromItsStartWhateverThePosition) {
    test::TempDir dir;
    const std::string bytes(3'000'000, 'x');
    // The temporary stream closes at the end of this statement, so the data is flushed before
    // open.
    std::ofstream(dir / "f", std::ios::binary) << bytes;
    const int fd = ::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Hashing from the current position would miss the first 100 bytes.
    ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
    std::int64_t count = -1;
    EXPECT_EQ(ContentHash::ofFile(fd, "f", count), ContentHash::of(bytes));
    EXPECT_EQ(count, 3'000'000);
    ::close(fd);

    EXPECT_THROW(ContentHash::ofFile(-1, "nothing", count), PlatformError);
}

} // namespace
} // namespace harbory
