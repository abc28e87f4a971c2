// The controller's two log categories: "harbory.auth" for photo-library access and
// "harbory.launch" for the launch check. Qt creates each once; any thread may log.
#pragma once

#include <QLoggingCategory>

namespace harbory {

Q_DECLARE_LOGGING_CATEGORY(authLog)
Q_DECLARE_LOGGING_CATEGORY(launchLog)

} // namespace harbory
