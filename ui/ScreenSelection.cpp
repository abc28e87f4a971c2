/*
 * Maps the controller's flags to one screen and that screen to the name QML uses; the tests in
 * select run in order and the first match wins.
 */
#include "ui/ScreenSelection.h"

namespace harbory::ScreenSelection {

Screen select(const ScreenFacts& facts) {
    if (facts.didCompleteLaunchCheck && !facts.isSyncing && !facts.completion &&
        facts.onboardingStep != OnboardingStep::ready) {
        return Screen::onboarding;
    }
    if (facts.isSyncing && facts.showAllActivity) {
        return Screen::expandedActivity;
    }
    if (facts.completion && !facts.isSyncing) {
        return Screen::complete;
    }
    // Also the result before the launch check completes: with no sync and no completion, the ready
    // screen shows whatever the onboarding step is.
    return facts.isSyncing ? Screen::syncing : Screen::ready;
}

QString name(Screen screen) {
    switch (screen) {
    case Screen::onboarding:
        return QStringLiteral("onboarding");
    case Screen::ready:
        return QStringLiteral("ready");
    case Screen::syncing:
        return QStringLiteral("syncing");
    case Screen::expandedActivity:
        return QStringLiteral("expandedActivity");
    case Screen::complete:
        return QStringLiteral("complete");
    }
    return QStringLiteral("ready");
}

} // namespace harbory::ScreenSelection
