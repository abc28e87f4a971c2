#include "ui/AppPhase.h"

namespace harbory::AppPhase {

Action onStateChange(Qt::ApplicationState state, bool didCompleteLaunchCheck) {
    switch (state) {
    case Qt::ApplicationActive:
        return didCompleteLaunchCheck ? Action::refreshAuthStatus : Action::none;
    // A desktop window losing focus is as far into the background as most Linux desktops go.
    case Qt::ApplicationInactive:
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        return Action::checkpointLedger;
    }
    return Action::none;
}

} // namespace harbory::AppPhase
