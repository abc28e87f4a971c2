#include "ui/SettingsPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/Texts.h"

namespace harbory::SettingsPresenter {

SettingsScreen present(bool hasDestination, bool isSyncing) {
    SettingsScreen view;
    view.choices = {
        {{Texts::tr("Keep both originals and edited versions"), QStringLiteral("both")},
         {Texts::tr("Edited versions only (how photos look now)"), QStringLiteral("edited")},
         {Texts::tr("Originals only (straight from the camera)"), QStringLiteral("originals")}}};
    view.policyEnabled = !isSyncing;
    view.resetEnabled = hasDestination && !isSyncing;
    return view;
}

QString versionText(const QString& version) {
    return Texts::tr("Version %1").arg(version.isEmpty() ? QStringLiteral("1.0") : version);
}

QString platformText() {
    return Texts::tr("for Linux");
}

// Describes the application, not the user's library: a folder's name put into the sentence
// could change what it says ("from Downloads from 2017").
QString aboutDescription() {
    return Texts::tr("Copies all your photos and videos from your photo folder to a disk "
                     "of your own — in original quality, organized by date, every file "
                     "checked.");
}

} // namespace harbory::SettingsPresenter
