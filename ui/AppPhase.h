// What the shell does when the application's state changes: checkpoint the engine's ledger when
// it goes to the background, re-read the photo-library access when it becomes active after the
// launch check. Pure; any thread.
#pragma once

#include <Qt>

namespace harbory::AppPhase {

enum class Action { none, checkpointLedger, refreshAuthStatus };

Action onStateChange(Qt::ApplicationState state, bool didCompleteLaunchCheck);

} // namespace harbory::AppPhase
