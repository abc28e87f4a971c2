/*
 * Maps an onboarding step to the finished content of its screen, in one switch that fills a blank
 * view. Fixed texts are translated first and then get the library's name put in. Buttons carry the
 * name of an operation as a string and call nothing themselves, so whoever draws the screen has to
 * dispatch it.
 */
#include "ui/OnboardingPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"
#include "ui/Texts.h"

namespace harbory::OnboardingPresenter {

namespace {

// Only marked for translation here; the lookup happens where it is passed to Texts::tr. Two steps
// share it, so a change of wording shows on both.
constexpr const char* readOnlyReassurance = QT_TRANSLATE_NOOP(
    "Harbory",
    "Harbory only reads your photo folder — it never changes or deletes anything in it.");

} // namespace

// Fields a step does not set stay empty. The switch has no default, so a new step without a case
// would come out visible but blank.
OnboardingScreen screen(OnboardingStep step, const QString& sourceName, const QString& problem) {
    // Runs after translation because the placeholder is part of the translation key. An empty
    // sourceName becomes the fallback name inside PlatformWords::apply.
    const auto text = [&sourceName](const QString& translated) {
        return PlatformWords::apply(translated, sourceName);
    };
    OnboardingScreen view;
    view.visible = true;
    switch (step) {
    case OnboardingStep::welcome:
        view.icon = QStringLiteral("photo.on.rectangle.angled");
        view.title = text(Texts::tr("Bring your photos home"));
        view.message =
            text(Texts::tr("Harbory copies the photos and videos in your photo folder into an "
                           "archive you own, organized by date."));
        view.chips = {
            {QStringLiteral("calendar"), text(Texts::tr("Organized by date"))},
            {QStringLiteral("checkmark.seal"), text(Texts::tr("Every copy verified"))},
            {QStringLiteral("arrow.clockwise"), text(Texts::tr("Resumes if interrupted"))}};
        view.reassurance =
            text(Texts::tr("No account, no password, nothing uploaded — your photos go "
                           "straight from this computer to the disk you choose."));
        view.primaryTitle = text(Texts::tr("Get started"));
        // Nothing here checks this name against the operations that exist: a misspelt one still
        // compiles.
        view.primaryAction = QStringLiteral("library.acknowledgeWelcome");
        break;
    case OnboardingStep::grantPhotos:
        view.icon = QStringLiteral("folder");
        view.title = text(Texts::tr("Choose your photo folder"));
        view.message =
            text(Texts::tr("Show Harbory the folder that holds your photos and videos — for "
                           "example Pictures. Everything inside it, subfolders included, is "
                           "archived."));
        view.reassurance = text(Texts::tr(readOnlyReassurance));
        view.primaryTitle = text(Texts::tr("Choose folder…"));
        view.primaryAction = QStringLiteral("library.requestPhotosAccess");
        break;
    case OnboardingStep::photosDenied:
        view.icon = QStringLiteral("hand.raised");
        view.title = text(Texts::tr("Harbory can't read that folder"));
        // Taken as it comes, not through text(), so a folder called "iCloud" keeps its name in the
        // message instead of having it replaced. With the default empty problem the screen has no
        // message.
        view.message = problem;
        view.steps = {text(Texts::tr("Check that the folder exists and its disk is connected")),
                      text(Texts::tr("Make sure your user may read it and the folders inside it")),
                      text(Texts::tr("Try again, or choose another folder"))};
        view.reassurance = text(Texts::tr(readOnlyReassurance));
        view.primaryTitle = text(Texts::tr("Try again"));
        // The unreadable-folder step and the partly readable one use the same retry operation;
        // they differ in the second button, which here picks another folder and there goes on with
        // what can be read.
        view.primaryAction = QStringLiteral("library.retryLibrary");
        view.secondaryTitle = text(Texts::tr("Choose another…"));
        view.secondaryAction = QStringLiteral("library.chooseLibrary");
        break;
    case OnboardingStep::limitedAccess:
        view.icon = QStringLiteral("rectangle.stack");
        view.title = text(Texts::tr("Some folders can't be read"));
        view.message =
            text(Texts::tr("Harbory can't open some of the folders inside your photo folder, "
                           "so the photos in them won't be archived. Give your user read access "
                           "to them and try again, or go on without them."));
        view.primaryTitle = text(Texts::tr("Try again"));
        view.primaryAction = QStringLiteral("library.retryLibrary");
        view.secondaryTitle = text(Texts::tr("Continue without them"));
        view.secondaryAction = QStringLiteral("library.acceptLimitedAccess");
        break;
    case OnboardingStep::chooseFolder:
        view.icon = QStringLiteral("externaldrive");
        view.title = text(Texts::tr("Choose where your archive lives"));
        view.message =
            text(Texts::tr("Pick a folder — ideally on an external drive with room to spare. "
                           "Everything lands here, organized by date, and stays put. You can "
                           "unplug the drive and keep adding later."));
        view.primaryTitle = text(Texts::tr("Choose folder…"));
        view.primaryAction = QStringLiteral("destination.chooseDestination");
        break;
    case OnboardingStep::ready:
        // Discards the view begun above, which puts visible back to false; nothing set before the
        // switch survives for this step.
        view = OnboardingScreen{};
        break;
    }
    return view;
}

} // namespace harbory::OnboardingPresenter
