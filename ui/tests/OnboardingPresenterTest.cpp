#include "ui/OnboardingPresenter.h"

#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(OnboardingPresenterTest, EachStepHasItsScreenAndOperation) {
    struct Case {
        OnboardingStep step;
        const char* icon;
        const char* title;
        const char* primary;
        const char* action;
    };
    const Case cases[] = {
        {OnboardingStep::welcome, "photo.on.rectangle.angled", "Bring your photos home",
         "Get started", "acknowledgeWelcome"},
        {OnboardingStep::grantPhotos, "lock.shield", "Let Harbory see your photos", "Continue",
         "requestPhotosAccess"},
        {OnboardingStep::photosDenied, "hand.raised",
         "Harbory needs permission to read your photos", "Open Settings",
         "openPhotosPrivacySettings"},
        {OnboardingStep::limitedAccess, "rectangle.stack", "Allow access to all photos",
         "Open Photos settings", "openPhotosPrivacySettings"},
        {OnboardingStep::chooseFolder, "externaldrive", "Choose where your archive lives",
         "Choose folder…", "chooseDestination"},
    };
    for (const Case& c : cases) {
        const OnboardingScreen view = OnboardingPresenter::screen(c.step, "Pictures");
        EXPECT_TRUE(view.visible) << c.title;
        EXPECT_EQ(view.icon, QString::fromUtf8(c.icon));
        EXPECT_EQ(view.title, QString::fromUtf8(c.title));
        EXPECT_EQ(view.primaryTitle, QString::fromUtf8(c.primary));
        EXPECT_EQ(view.primaryAction, QString::fromUtf8(c.action));
    }
}

TEST(OnboardingPresenterTest, WelcomeNamesTheSourceAndThisComputer) {
    const OnboardingScreen view = OnboardingPresenter::screen(OnboardingStep::welcome, "Pictures");
    EXPECT_EQ(view.message, QString::fromUtf8("Harbory copies your Pictures originals into a "
                                              "folder you own, organized by date."));
    ASSERT_EQ(view.chips.size(), 3U);
    EXPECT_EQ(view.chips[2].text, "Resumes if interrupted");
    EXPECT_EQ(view.reassurance,
              QString::fromUtf8("No account, no password, nothing uploaded — your photos go "
                                "straight from this computer to the disk you choose."));
    EXPECT_TRUE(view.secondaryTitle.isEmpty());
}

TEST(OnboardingPresenterTest, DeniedShowsNumberedStepsAndNoMessage) {
    const OnboardingScreen view = OnboardingPresenter::screen(OnboardingStep::photosDenied, "");
    EXPECT_TRUE(view.message.isEmpty());
    ASSERT_EQ(view.steps.size(), 3);
    EXPECT_EQ(view.steps[1], QString::fromUtf8("Turn on Harbory, and choose “All Photos”"));
    EXPECT_FALSE(view.reassurance.isEmpty());
}

TEST(OnboardingPresenterTest, LimitedAccessOffersToContinueWithTheSelection) {
    const OnboardingScreen view = OnboardingPresenter::screen(OnboardingStep::limitedAccess, "");
    EXPECT_EQ(view.secondaryTitle, "Continue with selected only");
    EXPECT_EQ(view.secondaryAction, "acceptLimitedAccess");
    EXPECT_TRUE(view.message.contains(QString::fromUtf8("can’t archive")));
}

TEST(OnboardingPresenterTest, ReadyDrawsNothing) {
    EXPECT_FALSE(OnboardingPresenter::screen(OnboardingStep::ready, "Pictures").visible);
}

} // namespace
} // namespace harbory
