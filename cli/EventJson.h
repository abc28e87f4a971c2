// One engine event as one line of JSON, for `harbory-cli sync --events FILE`: the event's name
// under "event" and its payload fields under their own names; dates as seconds since 1970.
// Pure; safe on any thread.
#pragma once

#include "engine/ExportEvent.h"

#include <string>

namespace harbory::cli {

// A compact JSON object without a trailing line feed.
std::string eventJsonLine(const ExportEvent& event);

} // namespace harbory::cli
