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

QString aboutDescription(const QString& sourceName) {
    const QString source =
        sourceName.isEmpty() ? DisplayFormat::tr("your photo folder") : sourceName;
    return DisplayFormat::tr("Copies all your photos and videos from %1 to a disk of your own — "
                             "in original quality, organized by date, every file checked.")
        .arg(source);
}

} // namespace harbory::SettingsPresenter
