// The remaining-time text shown during a sync ("about 2h 5m left"). Stateless; safe on any
// thread.
#pragma once

#include <string>

namespace harbory::ETA {

// "less than a minute left" under one minute, "about {m}m left" under an hour, otherwise
// "about {h}h {m}m left", counting whole minutes truncated toward zero. A negative, infinite or
// not-a-number estimate gives the empty text: nothing is shown.
std::string format(double secondsRemaining);

} // namespace harbory::ETA
