// Which onboarding screen to show, decided from the authorization state and a few flags the
// controller keeps. Pure values and a pure rule; safe on any thread.
#pragma once

#include "core/AuthState.h"

namespace harbory {

enum class OnboardingStep {
    welcome,
    grantPhotos,
    photosDenied,
    limitedAccess,
    chooseFolder,
    ready
};

// The flags are named fields rather than four positional booleans, so a call site reads
// decideOnboardingStep({.auth = AuthState::limited, .hasDestination = true}).
struct OnboardingFacts {
    AuthState auth = AuthState::notDetermined;
    bool hasDestination = false;
    bool welcomeAcknowledged = false;
    bool limitedAccepted = false;
    bool requestAttempted = false;
};

// hasDestination matters only once access is granted (authorized or limited); limitedAccepted
// only for limited access; requestAttempted only for denied access, where it separates "the
// system said no" from "we have not asked yet".
OnboardingStep decideOnboardingStep(const OnboardingFacts& facts);

} // namespace harbory
