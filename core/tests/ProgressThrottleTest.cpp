/*
 * Tests a filter that thins out progress values by remembering the last one it let through. Most
 * cases feed a sequence to one throttle and compare what comes out.
 */
#include "core/ProgressThrottle.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace harbory {
namespace {

// Takes the throttle by reference because each accepted value changes what passes next.
std::vector<double> passed(ProgressThrottle& throttle, const std::vector<double>& values) {
    std::vector<double> result;
    for (double value : values) {
        if (throttle.shouldEmit(value)) {
            result.push_back(value);
        }
    }
    return result;
}

TEST(ProgressThrottle, LetsThroughRisesOfAtLeastOneStepAndCompletion) {
    ProgressThrottle throttle(0.02);
    EXPECT_EQ(throttle.last(), -1.0);
    EXPECT_EQ(passed(throttle, {0.0, 0.01, 0.019, 0.02, 0.5, 0.49, 1.0}),
              (std::vector<double>{0.0, 0.02, 0.5, 1.0}));
    EXPECT_EQ(throttle.last(), 1.0);
}

TEST(ProgressThrottle, CompletionGetsThroughEveryTime) {
    ProgressThrottle throttle(0.02);
    // Values from 1.0 up are not held to the step, so even the fall from 1.5 to 1.0 passes.
    EXPECT_EQ(passed(throttle, {1.0, 1.0, 1.0, 1.5, 1.0}),
              (std::vector<double>{1.0, 1.0, 1.0, 1.5, 1.0}));
}

TEST(ProgressThrottle, NotANumberNeverGetsThroughAndLeavesTheLastValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ProgressThrottle throttle(0.02);
    EXPECT_EQ(passed(throttle, {nan, 0.3, nan, 0.31, 0.32, 1.0}),
              (std::vector<double>{0.3, 0.32, 1.0}));
}

// The starting value of -1.0 makes 0.0 a rise of exactly 1.0: enough for a step of 1.0, too little
// for 2.0.
TEST(ProgressThrottle, FirstValueDependsOnStep) {
    ProgressThrottle fine(1.0);
    EXPECT_TRUE(fine.shouldEmit(0.0));
    ProgressThrottle coarse(2.0);
    EXPECT_FALSE(coarse.shouldEmit(0.0));
    EXPECT_FALSE(coarse.shouldEmit(0.9));
    EXPECT_TRUE(coarse.shouldEmit(1.0));
}

TEST(ProgressThrottle, AFallIsIgnoredUntilTheValueRisesAgainByAStep) {
    ProgressThrottle throttle(0.25);
    // After 0.5 the next value must reach 0.75. Had the fall to 0.25 lowered the mark, 0.6 would
    // have passed.
    EXPECT_EQ(passed(throttle, {0.5, 0.25, 0.6, 0.7, 0.75, 0.0}), (std::vector<double>{0.5, 0.75}));
}

} // namespace
} // namespace harbory
