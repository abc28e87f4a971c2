#include "ui/SettingsPresenter.h"

#include "ui/DisplayFormat.h"

namespace harbory::SettingsPresenter {

SettingsScreen present(bool hasDestination, bool isSyncing) {
    using DisplayFormat::tr;
    SettingsScreen view;
    view.choices = {
        {{tr("Keep both originals and edited versions"), QStringLiteral("both")},
         {tr("Edited versions only (how photos look now)"), QStringLiteral("edited")},
         {tr("Originals only (straight from the camera)"), QStringLiteral("originals")}}};
    view.policyEnabled = !isSyncing;
    view.resetEnabled = hasDestination && !isSyncing;
    return view;
}

QString versionText(const QString& version) {
    return DisplayFormat::tr("Version %1").arg(version.isEmpty() ? QStringLiteral("1.0") : version);
}

QString platformText() {
    return DisplayFormat::tr("for Linux");
}

// Describes the application, not the user's library: a folder's name put into the sentence
// could change what it says ("from Downloads from 2017").
QString aboutDescription() {
    return DisplayFormat::tr("Copies all your photos and videos from your photo folder to a disk "
                             "of your own — in original quality, organized by date, every file "
                             "checked.");
}

} // namespace harbory::SettingsPresenter
