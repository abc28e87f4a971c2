// The kinds of verification a written archive file can get before its asset counts as done.
// Pure values; safe on any thread.
#pragma once

namespace harbory {

// Declared in this order on purpose: callers may persist or compare cases.
enum class IntegrityCheck { fullResolution, minimumResolution, readableVideo };

} // namespace harbory
