/*
 * Runs ScreenSelection::select on a table of facts and checks which one screen comes back. A row
 * sets the five facts the table varies and leaves the rest of ScreenFacts at its defaults, so
 * together the rows pin the precedence between launch check, running sync, completion and
 * onboarding step.
 */
#include "ui/ScreenSelection.h"

#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(ScreenSelectionTest, ChoosesTheScreenInOrder) {
    struct Case {
        const char* name;
        bool launchChecked;
        OnboardingStep step;
        bool syncing;
        bool showAll;
        bool completion;
        Screen expected;
    };
    // Rows that set two competing facts show which one wins: a running sync beats a completion,
    // and a completion at step chooseFolder gives complete, not onboarding.
    const Case cases[] = {
        {"before the launch check: main column", false, OnboardingStep::welcome, false, false,
         false, Screen::ready},
        {"onboarding due after the launch check", true, OnboardingStep::welcome, false, false,
         false, Screen::onboarding},
        {"ready step", true, OnboardingStep::ready, false, false, false, Screen::ready},
        {"syncing wins over onboarding", true, OnboardingStep::grantPhotos, true, false, false,
         Screen::syncing},
        {"expanded log", true, OnboardingStep::ready, true, true, false, Screen::expandedActivity},
        {"show-all without a run", true, OnboardingStep::ready, false, true, false, Screen::ready},
        {"completion", true, OnboardingStep::ready, false, false, true, Screen::complete},
        {"completion keeps onboarding away", true, OnboardingStep::chooseFolder, false, false, true,
         Screen::complete},
        {"a new run hides the completion", true, OnboardingStep::ready, true, false, true,
         Screen::syncing},
    };
    for (const Case& c : cases) {
        ScreenFacts facts;
        facts.didCompleteLaunchCheck = c.launchChecked;
        facts.onboardingStep = c.step;
        facts.isSyncing = c.syncing;
        facts.showAllActivity = c.showAll;
        // A row varies whether a completion is present, not what it says; left unset, the optional
        // stays empty.
        if (c.completion) {
            facts.completion = CompletionSummary{3, 3000, 0, "Backup"};
        }
        EXPECT_EQ(ScreenSelection::select(facts), c.expected) << c.name;
    }
}

} // namespace
} // namespace harbory
