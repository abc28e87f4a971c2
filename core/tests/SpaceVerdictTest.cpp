/*
 * Checks the verdict on whether the needed bytes fit into the free ones.
 */
#include "core/SpaceVerdict.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(SpaceVerdict, ComparesNeededWithFreeWithoutMargin) {
    struct Case {
        std::int64_t needed;
        std::int64_t free;
        SpaceVerdict expected;
    };
    // Exactly enough space passes. For 101 needed and 100 free, the last two values are -1, what
    // would remain, and 1, what is missing; the latter stays 0 when everything fits.
    const Case cases[] = {
        {100, 100, {true, 100, 100, 0, 0}},
        {101, 100, {false, 101, 100, -1, 1}},
        {0, 0, {true, 0, 0, 0, 0}},
        {40, 100, {true, 40, 100, 60, 0}},
        {5'000'000'000'000,
         1'000'000'000'000,
         {false, 5'000'000'000'000, 1'000'000'000'000, -4'000'000'000'000, 4'000'000'000'000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpaceVerdict::evaluate(c.needed, c.free), c.expected)
            << "needed " << c.needed << ", free " << c.free;
    }
}

} // namespace
} // namespace harbory
