#include "ui/SettingsPresenter.h"

#include "ui/DisplayFormat.h"
#include "ui/PlatformWords.h"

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
    return PlatformWords::apply(DisplayFormat::tr("for macOS"), QString());
}

QString aboutDescription(const QString& sourceName) {
    return PlatformWords::apply(
        DisplayFormat::tr("Downloads all your photos and videos from iCloud straight to your "
                          "local disk — in original quality, with no extra steps."),
        sourceName);
}

} // namespace harbory::SettingsPresenter
