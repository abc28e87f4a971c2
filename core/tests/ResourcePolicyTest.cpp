/*
 * Tests the conversion between resource policies and their raw strings in both directions.
 */
#include "core/ResourcePolicy.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(ResourcePolicy, RawValuesRoundTripInDeclaredOrder) {
    const char* expected[] = {"originals", "edited", "both"};
    // A policy added to the list needs its string in the array above, or the index runs past its
    // end.
    for (size_t i = 0; i < allResourcePolicies.size(); ++i) {
        EXPECT_EQ(rawValue(allResourcePolicies[i]), expected[i]);
        EXPECT_EQ(resourcePolicyFromRaw(expected[i]), allResourcePolicies[i]);
    }
}

TEST(ResourcePolicy, OnlyExactRawValuesAreAccepted) {
    for (const char* raw : {"Originals", "BOTH", "", " both", "edited "}) {
        EXPECT_FALSE(resourcePolicyFromRaw(raw).has_value()) << raw;
    }
}

} // namespace
} // namespace harbory
