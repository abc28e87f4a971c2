#include "core/ByteFormat.h"

#include <gtest/gtest.h>
#include <limits>

namespace harbory {
namespace {

TEST(ByteFormat, WritesDecimalMegaGigaAndTerabytes) {
    struct Case {
        std::int64_t bytes;
        const char* expected;
    };
    const Case cases[] = {
        // Bytes and kilobytes never appear: small counts show in MB, rounded to 0.1 MB.
        {0, "0 MB"},
        {1, "0 MB"},
        {-5, "0 MB"},
        {std::numeric_limits<std::int64_t>::min(), "0 MB"},
        {49'999, "0 MB"},
        {50'000, "0.1 MB"},
        {999'999, "1 MB"},
        {1'000'000, "1 MB"},
        {12'345'678, "12.3 MB"},
        {999'949'999, "999.9 MB"},
        // Rounding up to 1000 MB moves to the next unit.
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'500'000'000, "1.5 GB"},
        {1'050'000'000, "1.05 GB"},
        {999'994'999'999, "999.99 GB"},
        {999'995'000'000, "1 TB"},
        {2'000'000'000'000, "2 TB"},
        {12'345'000'000'000, "12.35 TB"},
        {std::numeric_limits<std::int64_t>::max(), "9223372.04 TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteFormat::string(c.bytes), c.expected) << c.bytes << " bytes";
    }
}

} // namespace
} // namespace harbory
