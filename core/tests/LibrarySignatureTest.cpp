/*
 * Checks the compact signature that tells whether a library has changed since it was last stored.
 * Each optional date is turned into a 64-bit term, the terms are summed modulo 2^64, and make
 * combines that sum with the policy name, the number of assets and the newest date. The tests
 * follow the same path, from single term to sum to whole signature, and end with equality between
 * signatures.
 */
#include "core/LibrarySignature.h"

#include <gtest/gtest.h>
#include <limits>

namespace harbory {
namespace {

using Dates = std::vector<std::optional<double>>;
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Gives the unsigned value with the same two's complement bits, so bits(-1) is 2^64 - 1. Expected
// values can then be written as signed numbers although the terms are unsigned.
std::uint64_t bits(std::int64_t value) {
    return static_cast<std::uint64_t>(value);
}

TEST(LibrarySignature, ChecksumTermRoundsHalfAwayFromZeroIntoTwosComplement) {
    struct Case {
        std::optional<double> date;
        std::uint64_t expected;
    };
    // 2.5 must give 3 and -2.5 must give -3, which rules out both truncation and rounding half to
    // even. The literal 9223372036854775808.0 is 2^63, one more than int64Max and therefore
    // saturated, whereas its negative is exactly int64Min.
    const Case cases[] = {
        {std::nullopt, 0},
        {0.0, 0},
        {0.4999, 0},
        {0.5, 1},
        {2.5, 3},
        {-0.5, bits(-1)},
        {-2.5, bits(-3)},
        {-0.4999, 0},
        {1700000000.7, 1700000001},
        {-86400.2, bits(-86400)},
        // Beyond the signed 64-bit range: saturated instead of undefined.
        {1e300, bits(int64Max)},
        {9223372036854775808.0, bits(int64Max)},
        {-9223372036854775808.0, bits(int64Min)},
        {-1e300, bits(int64Min)},
        {std::numeric_limits<double>::infinity(), bits(int64Max)},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibrarySignature::checksumTerm(c.date), c.expected) << c.date.value_or(-999);
    }
}

TEST(LibrarySignature, ChecksumWrapsModulo2To64) {
    EXPECT_EQ(LibrarySignature::checksum(Dates{}), 0u);
    // The term for -5 is 2^64 - 5, so adding 5 wraps round to 0.
    EXPECT_EQ(LibrarySignature::checksum(Dates{-5.0, 5.0}), 0u);
    EXPECT_EQ(LibrarySignature::checksum(Dates{-5.0, 3.0}), bits(-2));
    // Two maximal terms overflow the signed range: 2 * (2^63 - 1) = 2^64 - 2.
    EXPECT_EQ(LibrarySignature::checksum(Dates{1e300, 1e300}), 0xFFFFFFFFFFFFFFFEu);
    // The sum 2^64 - 2 from above plus 2 is 2^64, which wraps to 0.
    EXPECT_EQ(LibrarySignature::checksum(Dates{1e300, 1e300, 2.0}), 0u);
    // An absent date adds 0 and 2.4 rounds to 2, so the sum is 1 + 0 + 2 = 3.
    EXPECT_EQ(LibrarySignature::checksum(Dates{1.0, std::nullopt, 2.4}), 3u);
}

TEST(LibrarySignature, MakeTakesCountNewestDateAndChecksum) {
    LibrarySignature empty = LibrarySignature::make(ResourcePolicy::both, Dates{});
    EXPECT_EQ(empty, (LibrarySignature{"both", 0, std::nullopt, 0}));

    // The list runs from newest to oldest, and the newest date is taken from its first entry, not
    // searched for as a maximum. Callers therefore have to keep this order. The three dates add up
    // to 5000000500.
    Dates library{1700000300.0, 1700000200.0, 1600000000.0};
    EXPECT_EQ(LibrarySignature::make(ResourcePolicy::originals, library),
              (LibrarySignature{"originals", 3, 1700000300.0, 5000000500ull}));

    // The newest asset without a modification date leaves the date absent.
    Dates undatedFirst{std::nullopt, 1700000000.0};
    EXPECT_EQ(LibrarySignature::make(ResourcePolicy::both, undatedFirst).newestCreationDate,
              std::nullopt);
}

TEST(LibrarySignature, AnyLibraryOrPolicyChangeMakesItUnequal) {
    Dates library{1700000300.0, 1700000200.0, 1600000000.0};
    LibrarySignature stored = LibrarySignature::make(ResourcePolicy::both, library);
    EXPECT_EQ(LibrarySignature::make(ResourcePolicy::both, library), stored);

    for (ResourcePolicy policy : {ResourcePolicy::originals, ResourcePolicy::edited}) {
        EXPECT_NE(LibrarySignature::make(policy, library), stored);
    }

    // Only the first date moves, by 600 seconds, and the count stays at 3, so the change has to
    // show in the newest date and the checksum.
    Dates edited{1700000900.0, 1700000200.0, 1600000000.0};
    LibrarySignature afterEdit = LibrarySignature::make(ResourcePolicy::both, edited);
    EXPECT_NE(afterEdit.newestCreationDate, stored.newestCreationDate);
    EXPECT_NE(afterEdit.modificationChecksum, stored.modificationChecksum);

    // Dropping the oldest asset leaves the newest date as it was; the count falls from 3 to 2.
    Dates deleted{1700000300.0, 1700000200.0};
    EXPECT_NE(LibrarySignature::make(ResourcePolicy::both, deleted).assetCount, stored.assetCount);

    // An absent date equals only an absent date.
    LibrarySignature withoutDate = stored;
    withoutDate.newestCreationDate.reset();
    EXPECT_NE(withoutDate, stored);
    EXPECT_EQ(withoutDate, withoutDate);
}

} // namespace
} // namespace harbory
