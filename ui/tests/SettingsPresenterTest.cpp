/*
 * Checks the settings screen's choices and enabled rules, the About texts, and AppPhase's answer
 * to changes of the application state. The functions are called statically with plain values, so a
 * table of inputs and results is enough. The policy strings "both", "edited" and "originals" are
 * compared exactly, and their order in the list is fixed too.
 */
#include "ui/SettingsPresenter.h"

#include "ui/AppPhase.h"
#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(SettingsPresenterTest, ChoicesInOrderAndEnabledRules) {
    struct Case {
        bool hasDestination, syncing, policyEnabled, resetEnabled;
    };
    // All four combinations. The policy is locked only by a running sync; a reset also needs a
    // destination, so it is enabled in the first row alone.
    const Case cases[] = {{true, false, true, true},
                          {false, false, true, false},
                          {true, true, false, false},
                          {false, true, false, false}};
    for (const Case& c : cases) {
        const SettingsScreen view = SettingsPresenter::present(c.hasDestination, c.syncing);
        EXPECT_EQ(view.policyEnabled, c.policyEnabled);
        EXPECT_EQ(view.resetEnabled, c.resetEnabled);
    }
    const SettingsScreen view = SettingsPresenter::present(true, false);
    EXPECT_EQ(view.choices[0].policy, "both");
    EXPECT_EQ(view.choices[0].label, "Keep both originals and edited versions");
    EXPECT_EQ(view.choices[1].policy, "edited");
    EXPECT_EQ(view.choices[2].policy, "originals");
    EXPECT_EQ(view.choices[2].label, "Originals only (straight from the camera)");
}

TEST(SettingsPresenterTest, AboutTexts) {
    EXPECT_EQ(SettingsPresenter::versionText("0.1.0"), "Version 0.1.0");
    // An empty version must not leave a bare "Version", so it falls back to 1.0.
    EXPECT_EQ(SettingsPresenter::versionText(""), "Version 1.0");
    EXPECT_EQ(SettingsPresenter::platformText(), "for Linux");
    EXPECT_EQ(SettingsPresenter::aboutDescription(),
              QString::fromUtf8("Copies all your photos and videos from your photo folder to a "
                                "disk of your own — in original quality, organized by date, every "
                                "file checked."));
}

TEST(AppPhaseTest, BackgroundCheckpointsAndActivationRefreshesOnlyAfterTheLaunchCheck) {
    using AppPhase::Action;
    struct Case {
        Qt::ApplicationState state;
        bool launchChecked;
        Action expected;
    };
    // Becoming active refreshes the access status only once the launch check is done; before that
    // nothing happens. Leaving the foreground checkpoints the ledger, and the Hidden row shows
    // that this does not wait for the launch check.
    const Case cases[] = {
        {Qt::ApplicationActive, true, Action::refreshAuthStatus},
        {Qt::ApplicationActive, false, Action::none},
        {Qt::ApplicationHidden, false, Action::checkpointLedger},
        {Qt::ApplicationSuspended, true, Action::checkpointLedger},
        {Qt::ApplicationInactive, true, Action::checkpointLedger},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppPhase::onStateChange(c.state, c.launchChecked), c.expected)
            << c.state << c.launchChecked;
    }
}

} // namespace
} // namespace harbory
