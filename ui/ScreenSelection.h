// Which screen the main window shows for the controller's values. Pure; any thread.
#pragma once

#include "ui/ScreenFacts.h"

#include <QString>

namespace harbory {

enum class Screen { onboarding, ready, syncing, expandedActivity, complete };

namespace ScreenSelection {

// Onboarding once the launch check is over and a step is due (never during a run or while a
// completion is shown); the expanded log while syncing with all activity shown; the completion
// while one is present and no sync runs; otherwise the main column with the ready or the
// syncing screen.
Screen select(const ScreenFacts& facts);

// The name QML switches on: "onboarding", "ready", "syncing", "expandedActivity", "complete".
QString name(Screen screen);

} // namespace ScreenSelection
} // namespace harbory
