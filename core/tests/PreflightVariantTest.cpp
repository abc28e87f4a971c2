/*
 * Tests how item counts, needed bytes and the record of an earlier complete run decide which of
 * four outcomes the next sync has. Further tests cover how outcomes compare with each other and
 * which of them report needed bytes.
 */
#include "core/PreflightVariant.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

using P = PreflightVariant;

TEST(PreflightVariant, DecidesWhatTheNextSyncDoes) {
    struct Case {
        const char* name;
        std::int64_t total;
        std::int64_t remaining;
        std::int64_t neededBytes;
        // Empty means that no run was ever completed, which is not the same as a completed run
        // over 0 items: for an empty library the first gives FirstRun, the second UpToDate.
        std::optional<std::int64_t> completedTotal;
        std::optional<double> lastSynced;
        P expected;
    };
    const double date = 1'700'000'000.5;
    // What is on disk is the total less the remaining. With 100 and 5 that is 95: a recorded
    // complete run of 95 or fewer items makes the 5 new ones Incremental, while 96 means something
    // is lacking, so it is Resume. Resume holds the items done, those remaining, the bytes and the
    // fraction done, as in 60, 40, 4000 and 60/100. Negative bytes become 0, and a negative
    // remaining count means that nothing is left.
    const Case cases[] = {
        {"empty library, never completed", 0, 0, 0, std::nullopt, std::nullopt, P::FirstRun{}},
        {"empty library, completed before", 0, 0, 0, 0, date, P::UpToDate{date}},
        {"nothing on disk yet", 100, 100, 5000, std::nullopt, std::nullopt, P::FirstRun{}},
        {"nothing on disk despite a recorded run", 100, 100, 5000, 100, date, P::FirstRun{}},
        {"more remaining than the library holds", 10, 12, 5000, 10, date, P::FirstRun{}},
        {"interrupted first run", 100, 40, 4000, std::nullopt, std::nullopt,
         P::Resume{60, 40, 4000, 0.6}},
        {"new items after a complete run", 100, 5, 500, 95, date, P::Incremental{5, 500, date}},
        {"complete run smaller than what is on disk", 100, 5, 500, 80, std::nullopt,
         P::Incremental{5, 500, std::nullopt}},
        {"complete run larger than what is on disk", 100, 5, 500, 96, date,
         P::Resume{95, 5, 500, 0.95}},
        {"negative bytes count as none", 100, 40, -7, std::nullopt, std::nullopt,
         P::Resume{60, 40, 0, 0.6}},
        {"negative bytes, incremental", 100, 5, -7, 95, date, P::Incremental{5, 0, date}},
        {"negative remaining", 10, -3, 0, std::nullopt, std::nullopt, P::UpToDate{std::nullopt}},
        {"all done", 100, 0, 0, 100, date, P::UpToDate{date}},
        {"all done, never recorded", 100, 0, 0, std::nullopt, std::nullopt,
         P::UpToDate{std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::decide(c.total, c.remaining, c.neededBytes, c.completedTotal, c.lastSynced),
                  c.expected)
            << c.name;
    }
}

// A missing date differs from a date of 0.0, and one differing field is enough: the two Resume
// values differ only in their bytes, 3 and 4.
TEST(PreflightVariant, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(P(P::UpToDate{std::nullopt}), P(P::UpToDate{std::nullopt}));
    EXPECT_NE(P(P::UpToDate{std::nullopt}), P(P::UpToDate{0.0}));
    EXPECT_NE(P(P::UpToDate{1.0}), P(P::UpToDate{2.0}));
    EXPECT_NE(P(P::UpToDate{std::nullopt}), P(P::FirstRun{}));
    EXPECT_NE(P(P::Resume{1, 2, 3, 0.5}), P(P::Resume{1, 2, 4, 0.5}));
    EXPECT_NE(P(P::Incremental{1, 2, std::nullopt}), P(P::Incremental{1, 2, 0.0}));
}

// The question may be put to any outcome; the two that carry no byte count answer 0.
TEST(PreflightVariant, NeededBytesComesFromResumeAndIncrementalOnly) {
    EXPECT_EQ(P(P::Resume{60, 40, 4000, 0.6}).neededBytes(), 4000);
    EXPECT_EQ(P(P::Incremental{5, 500, std::nullopt}).neededBytes(), 500);
    EXPECT_EQ(P(P::UpToDate{1.0}).neededBytes(), 0);
    EXPECT_EQ(P(P::FirstRun{}).neededBytes(), 0);
}

} // namespace
} // namespace harbory
