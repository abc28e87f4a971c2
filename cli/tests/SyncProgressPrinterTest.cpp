#include "cli/SyncProgressPrinter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace harbory::cli {
namespace {

TEST(SyncProgressPrinter, EstimatesTimeLeftOnlyFromSecondsOfCopying) {
    struct Case {
        std::int64_t copied;
        std::int64_t total;
        double elapsed;
        std::string expected;
    };
    const Case cases[] = {
        // The first files of a tiny run: their rate is the run's start, not its speed.
        {4'000, 220'000, 0.4, ""},
        {1'000'000, 100'000'000, 4.9, ""},
        {1'000'000, 100'000'000, 6, "about 9m left"},
        {50'000'000, 100'000'000, 30, "less than a minute left"},
        {1'000'000, 1'000'000'000, 10, "about 2h 46m left"},
        {0, 100'000'000, 60, ""},
        {100'000'000, 100'000'000, 60, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncProgressPrinter::remainingText(c.copied, c.total, c.elapsed), c.expected)
            << c.copied << " of " << c.total << " after " << c.elapsed << " s";
    }
}

} // namespace
} // namespace harbory::cli
