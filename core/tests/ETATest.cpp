#include "core/ETA.h"

#include <gtest/gtest.h>
#include <limits>

namespace harbory {
namespace {

TEST(ETA, FormatsWholeMinutesAndHours) {
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "less than a minute left"},
        {59.9, "less than a minute left"},
        {60, "about 1m left"},
        {119.99, "about 1m left"},
        {3599, "about 59m left"},
        {3600, "about 1h 0m left"},
        {7325, "about 2h 2m left"},
        // Hours are not folded into days.
        {90'061, "about 25h 1m left"},
        {-1, ""},
        {-0.001, ""},
        {std::numeric_limits<double>::infinity(), ""},
        {-std::numeric_limits<double>::infinity(), ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ETA::format(c.seconds), c.expected) << c.seconds << " s";
    }
}

TEST(ETA, AbsurdEstimatesStillGiveAText) {
    // An early rate estimate can be enormous; it must not overflow the minute count.
    const std::string text = ETA::format(1e300);
    EXPECT_EQ(text.rfind("about ", 0), 0u) << text;
    EXPECT_NE(text.find("h "), std::string::npos) << text;
    EXPECT_EQ(text.find('-'), std::string::npos) << text;
}

} // namespace
} // namespace harbory
