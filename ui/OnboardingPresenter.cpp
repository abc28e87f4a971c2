#include "ui/OnboardingPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"

namespace harbory::OnboardingPresenter {

namespace {

constexpr const char* readOnlyReassurance =
    "Harbory only reads your library — it never changes or deletes anything in Photos.";

} // namespace

OnboardingScreen screen(OnboardingStep step, const QString& sourceName) {
    const auto text = [&sourceName](const char* english) {
        return PlatformWords::apply(DisplayFormat::tr(english), sourceName);
    };
    OnboardingScreen view;
    view.visible = true;
    switch (step) {
    case OnboardingStep::welcome:
        view.icon = QStringLiteral("photo.on.rectangle.angled");
        view.title = text("Bring your photos home");
        view.message =
            text("Harbory copies your iCloud originals into a folder you own, organized by date.");
        view.chips = {{QStringLiteral("calendar"), text("Organized by date")},
                      {QStringLiteral("checkmark.seal"), text("Originals preserved")},
                      {QStringLiteral("arrow.clockwise"), text("Resumes if interrupted")}};
        view.reassurance = text("No account, no password, nothing uploaded — your photos go "
                                "straight from this Mac to the disk you choose.");
        view.primaryTitle = text("Get started");
        view.primaryAction = QStringLiteral("acknowledgeWelcome");
        break;
    case OnboardingStep::grantPhotos:
        view.icon = QStringLiteral("lock.shield");
        view.title = text("Let Harbory see your photos");
        view.message = text("To copy your originals, Harbory needs permission to read your photo "
                            "library. On the next screen, choose “Allow Access to All Photos.”");
        view.reassurance = text(readOnlyReassurance);
        view.primaryTitle = text("Continue");
        view.primaryAction = QStringLiteral("requestPhotosAccess");
        break;
    case OnboardingStep::photosDenied:
        view.icon = QStringLiteral("hand.raised");
        view.title = text("Harbory needs permission to read your photos");
        view.steps = {text("Open System Settings → Privacy & Security → Photos"),
                      text("Turn on Harbory, and choose “All Photos”"),
                      text("Switch back to Harbory")};
        view.reassurance = text(readOnlyReassurance);
        view.primaryTitle = text("Open System Settings");
        view.primaryAction = QStringLiteral("openPhotosPrivacySettings");
        break;
    case OnboardingStep::limitedAccess:
        view.icon = QStringLiteral("rectangle.stack");
        view.title = text("Allow access to all photos");
        view.message = text("Harbory can only see the photos you selected, so it can’t archive "
                            "everything. To back up your whole library, give it access to all "
                            "photos.");
        view.primaryTitle = text("Open Photos settings");
        view.primaryAction = QStringLiteral("openPhotosPrivacySettings");
        view.secondaryTitle = text("Continue with selected only");
        view.secondaryAction = QStringLiteral("acceptLimitedAccess");
        break;
    case OnboardingStep::chooseFolder:
        view.icon = QStringLiteral("externaldrive");
        view.title = text("Choose where your archive lives");
        view.message = text("Pick a folder — ideally on an external drive with room to spare. "
                            "Everything lands here, organized by date, and stays put. You can "
                            "unplug the drive and keep adding later.");
        view.primaryTitle = text("Choose folder…");
        view.primaryAction = QStringLiteral("chooseDestination");
        break;
    case OnboardingStep::ready:
        view = OnboardingScreen{};
        break;
    }
    return view;
}

} // namespace harbory::OnboardingPresenter
