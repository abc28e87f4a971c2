/*
 * Checks the wording and the operation names that OnboardingPresenter::screen returns for a step,
 * a source name and an optional problem sentence. The presenter is called statically with plain
 * values, so no window or library is needed. Buttons are tied to operations by strings such as
 * "library.retryLibrary", so a renamed operation has to change here as well. One test also gathers
 * the texts of the About window from SettingsPresenter, because both are held to the same list of
 * unwanted words.
 */
#include "ui/OnboardingPresenter.h"

#include "ui/SettingsPresenter.h"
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
    // These are the steps that draw a screen; ready is tested apart, since it draws none.
    // photosDenied and limitedAccess share the button "Try again" and its operation, so the icon
    // and the title are what tell them apart here.
    const Case cases[] = {
        {OnboardingStep::welcome, "photo.on.rectangle.angled", "Bring your photos home",
         "Get started", "library.acknowledgeWelcome"},
        {OnboardingStep::grantPhotos, "folder", "Choose your photo folder", "Choose folder…",
         "library.requestPhotosAccess"},
        {OnboardingStep::photosDenied, "hand.raised", "Harbory can't read that folder", "Try again",
         "library.retryLibrary"},
        {OnboardingStep::limitedAccess, "rectangle.stack", "Some folders can't be read",
         "Try again", "library.retryLibrary"},
        {OnboardingStep::chooseFolder, "externaldrive", "Choose where your archive lives",
         "Choose folder…", "destination.chooseDestination"},
    };
    for (const Case& c : cases) {
        const OnboardingScreen view = OnboardingPresenter::screen(c.step, "Pictures");
        // The title is printed on failure to show which row broke, as the loop goes on after a
        // failed EXPECT.
        EXPECT_TRUE(view.visible) << c.title;
        EXPECT_EQ(view.icon, QString::fromUtf8(c.icon));
        EXPECT_EQ(view.title, QString::fromUtf8(c.title));
        EXPECT_EQ(view.primaryTitle, QString::fromUtf8(c.primary));
        EXPECT_EQ(view.primaryAction, QString::fromUtf8(c.action));
    }
}

TEST(OnboardingPresenterTest, WelcomeNamesTheSourceAndThisComputer) {
    const OnboardingScreen view = OnboardingPresenter::screen(OnboardingStep::welcome, "Pictures");
    EXPECT_EQ(view.message,
              QString::fromUtf8("Harbory copies the photos and videos in your photo folder into "
                                "an archive you own, organized by date."));
    // ASSERT, not EXPECT: with fewer than three chips the test must stop here, or chips[2] would
    // read past the end.
    ASSERT_EQ(view.chips.size(), 3U);
    EXPECT_EQ(view.chips[2].text, "Resumes if interrupted");
    EXPECT_EQ(view.reassurance,
              QString::fromUtf8("No account, no password, nothing uploaded — your photos go "
                                "straight from this computer to the disk you choose."));
    EXPECT_TRUE(view.secondaryTitle.isEmpty());
}

TEST(OnboardingPresenterTest, DeniedShowsTheProblemStepsForAFolderAndAnotherChoice) {
    // The caller supplies the problem as a finished sentence, and the screen shows it unchanged as
    // its message. The source name is empty in this call, so the screen has to make sense without
    // one.
    const QString problem = "Can't find your photo folder at /media/disk/Photos.";
    const OnboardingScreen view =
        OnboardingPresenter::screen(OnboardingStep::photosDenied, "", problem);
    EXPECT_EQ(view.message, problem);
    // Stops the test before steps[1] is read from a list that is too short.
    ASSERT_EQ(view.steps.size(), 3);
    EXPECT_EQ(view.steps[1], "Make sure your user may read it and the folders inside it");
    EXPECT_EQ(view.secondaryTitle, QString::fromUtf8("Choose another…"));
    EXPECT_EQ(view.secondaryAction, "library.chooseLibrary");
    EXPECT_FALSE(view.reassurance.isEmpty());
}

// No step of any screen, and nothing in the About window, names another system's settings or
// services, or speaks of downloading what is copied from a folder.
TEST(OnboardingPresenterTest, NoWordsOfAnotherSystem) {
    QStringList texts;
    for (OnboardingStep step :
         {OnboardingStep::welcome, OnboardingStep::grantPhotos, OnboardingStep::photosDenied,
          OnboardingStep::limitedAccess, OnboardingStep::chooseFolder}) {
        // "x" takes the place of the problem sentence, so the words searched on the denied screen
        // are the presenter's own and not those of a caller.
        const OnboardingScreen view = OnboardingPresenter::screen(step, "Pictures", "x");
        texts.append(QStringList{view.title, view.message, view.steps.join(' '), view.reassurance,
                                 view.primaryTitle, view.secondaryTitle}
                         .join(' '));
    }
    texts.append(SettingsPresenter::aboutDescription());
    texts.append(SettingsPresenter::platformText());
    // An empty version takes the fallback path, so the fallback text is searched too.
    texts.append(SettingsPresenter::versionText(""));
    for (const QString& all : texts) {
        // The match ignores case and also finds parts of words: "Mac" would be found in "machine",
        // so new wording has to avoid that as well. "{library}" would mean that a placeholder was
        // left unfilled.
        for (const char* word : {"Privacy", "System Settings", "iCloud", "Mac", "All Photos",
                                 "Apple", "Download", "{library}"}) {
            EXPECT_FALSE(all.contains(QLatin1String(word), Qt::CaseInsensitive))
                << word << " in " << all.toStdString();
        }
    }
}

TEST(OnboardingPresenterTest, LimitedAccessOffersToContinueWithoutTheUnreadableFolders) {
    // The secondary button leads to a different operation from "Try again": it accepts the limited
    // access, and so the message must say what will be left out.
    const OnboardingScreen view = OnboardingPresenter::screen(OnboardingStep::limitedAccess, "");
    EXPECT_EQ(view.secondaryTitle, "Continue without them");
    EXPECT_EQ(view.secondaryAction, "library.acceptLimitedAccess");
    EXPECT_TRUE(view.message.contains("won't be archived"));
}

// For ready just the visible flag is checked; a caller should look at it before using the other
// fields.
TEST(OnboardingPresenterTest, ReadyDrawsNothing) {
    EXPECT_FALSE(OnboardingPresenter::screen(OnboardingStep::ready, "Pictures").visible);
}

} // namespace
} // namespace harbory
