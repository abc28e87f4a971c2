/*
 * Maps the authorization state to a screen, using the flags only to choose within a state.
 */
#include "core/OnboardingStep.h"

namespace harbory {

OnboardingStep decideOnboardingStep(const OnboardingFacts& facts) {
    // Shared by the undetermined state and by a denial that came without a request, so both begin
    // at the welcome screen until it is acknowledged.
    const OnboardingStep notYetAsked =
        facts.welcomeAcknowledged ? OnboardingStep::grantPhotos : OnboardingStep::welcome;
    switch (facts.auth) {
    case AuthState::notDetermined:
        return notYetAsked;
    case AuthState::authorized:
        return facts.hasDestination ? OnboardingStep::ready : OnboardingStep::chooseFolder;
    case AuthState::limited:
        if (facts.hasDestination) {
            return OnboardingStep::ready;
        }
        return facts.limitedAccepted ? OnboardingStep::chooseFolder : OnboardingStep::limitedAccess;
    case AuthState::denied:
        return facts.requestAttempted ? OnboardingStep::photosDenied : notYetAsked;
    }
    return notYetAsked;
}

} // namespace harbory
