#include "app/LogCategories.h"

namespace harbory {

// Lines are logged at the default (info) level, enabled by default like the desktop's other
// default-level logging.
Q_LOGGING_CATEGORY(authLog, "harbory.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(launchLog, "harbory.launch", QtInfoMsg)

} // namespace harbory
