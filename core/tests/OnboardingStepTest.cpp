/*
 * Tests the two decisions behind onboarding: mapping a raw platform status number to an AuthState,
 * and choosing the step to show from that state and four flags. The second is checked for every
 * combination of the flags in each of four states, then with a few cases written out in full.
 */
#include "core/OnboardingStep.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(AuthState, MapsRawPlatformStatus) {
    struct Case {
        long raw;
        AuthState expected;
    };
    // Numbers beyond the known ones, here 5 and -1, count as denied, so an unfamiliar status does
    // not open access.
    const Case cases[] = {
        {0, AuthState::notDetermined}, {1, AuthState::denied},  {2, AuthState::denied},
        {3, AuthState::authorized},    {4, AuthState::limited}, {5, AuthState::denied},
        {-1, AuthState::denied},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(authStateFromRawStatus(c.raw), c.expected) << c.raw;
    }
}

// Every combination of the four flags, against the rule written out per state.
TEST(OnboardingStep, DecidesFromAuthorizationAndFlags) {
    using S = OnboardingStep;
    // Each bit of the counter is one flag: 10 is binary 1010 and sets acknowledged and attempted,
    // leaving destination and accepted false.
    for (int bits = 0; bits < 16; ++bits) {
        const bool destination = (bits & 1) != 0;
        const bool acknowledged = (bits & 2) != 0;
        const bool accepted = (bits & 4) != 0;
        const bool attempted = (bits & 8) != 0;
        const auto decide = [&](AuthState auth) {
            // The values are matched to fields by position, so their order here has to follow the
            // struct's declaration.
            return decideOnboardingStep({auth, destination, acknowledged, accepted, attempted});
        };
        // Shared by two states: notDetermined, and denied as long as no request was attempted.
        const S notYetAsked = acknowledged ? S::grantPhotos : S::welcome;
        SCOPED_TRACE("destination " + std::to_string(destination) + ", acknowledged " +
                     std::to_string(acknowledged) + ", accepted " + std::to_string(accepted) +
                     ", attempted " + std::to_string(attempted));

        EXPECT_EQ(decide(AuthState::notDetermined), notYetAsked);
        EXPECT_EQ(decide(AuthState::authorized), destination ? S::ready : S::chooseFolder);
        // A destination settles the matter even if limited access was never accepted.
        EXPECT_EQ(decide(AuthState::limited), destination ? S::ready
                                              : accepted  ? S::chooseFolder
                                                          : S::limitedAccess);
        EXPECT_EQ(decide(AuthState::denied), attempted ? S::photosDenied : notYetAsked);
    }
}

TEST(OnboardingStep, NamedCases) {
    EXPECT_EQ(decideOnboardingStep({.auth = AuthState::limited, .hasDestination = true}),
              OnboardingStep::ready);
    // Flags not named keep their defaults. The expected step depends on requestAttempted being
    // false then; if it were true, photosDenied would result.
    EXPECT_EQ(decideOnboardingStep({.auth = AuthState::denied, .welcomeAcknowledged = true}),
              OnboardingStep::grantPhotos);
    // A destination never skips the photo-access screens.
    EXPECT_EQ(decideOnboardingStep({.auth = AuthState::denied,
                                    .hasDestination = true,
                                    .welcomeAcknowledged = true,
                                    .requestAttempted = true}),
              OnboardingStep::photosDenied);
}

} // namespace
} // namespace harbory
