// What each onboarding screen shows: symbol, title, message, the extra content and the
// buttons, with the controller operation each button calls. Pure; main thread (translations).
#pragma once

#include "core/OnboardingStep.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace harbory {

struct OnboardingChipView {
    QString icon;
    QString text;
};

struct OnboardingScreen {
    // False for the ready step: nothing is drawn.
    bool visible = false;
    QString icon;
    QString title;
    // Empty: no message.
    QString message;
    // The welcome chips, the numbered steps of the denied screen, and a reassurance line; each
    // empty when the screen has none.
    std::vector<OnboardingChipView> chips;
    QStringList steps;
    QString reassurance;
    QString primaryTitle;
    // The controller operation of the primary button, by name.
    QString primaryAction;
    // A link-style second button; empty title when there is none.
    QString secondaryTitle;
    QString secondaryAction;
};

namespace OnboardingPresenter {

// `problem`: what is wrong with the chosen photo folder, shown on the step that can't read it.
OnboardingScreen screen(OnboardingStep step, const QString& sourceName,
                        const QString& problem = {});

} // namespace OnboardingPresenter
} // namespace harbory
