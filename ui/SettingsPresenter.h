// What the settings and About windows show: the policy choices in their order, which controls
// are enabled, and the About window's version line. Pure; main thread (translations).
#pragma once

#include "core/ResourcePolicy.h"

#include <QString>
#include <array>

namespace harbory {

struct PolicyChoiceView {
    QString label;
    // The policy's persisted name ("both", "edited", "originals").
    QString policy;
};

struct SettingsScreen {
    std::array<PolicyChoiceView, 3> choices;
    bool policyEnabled = false;
    bool resetEnabled = false;
};

namespace SettingsPresenter {

SettingsScreen present(bool hasDestination, bool isSyncing);

// "Version {version}" with "1.0" for an empty version.
QString versionText(const QString& version);
// "for Linux".
QString platformText();
// The About window's description, naming the photo library (or "your photo folder" before one
// is open).
QString aboutDescription();

} // namespace SettingsPresenter
} // namespace harbory
