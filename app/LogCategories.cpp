#include "app/LogCategories.h"

namespace harbory {

// Information lines stay off so the terminal is quiet; `harbory --verbose` or a logging rule
// (QT_LOGGING_RULES="harbory.*.info=true") turns them on. Warnings always show.
Q_LOGGING_CATEGORY(authLog, "harbory.auth", QtWarningMsg)
Q_LOGGING_CATEGORY(launchLog, "harbory.launch", QtWarningMsg)

} // namespace harbory
