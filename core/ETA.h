// The remaining-time text shown during a sync ("about 2h 5m left"), in English for the command
// line; the window writes the same whole minutes in the user's language. Stateless; safe on any
// thread.
#pragma once

#include <optional>
#include <string>

namespace harbory::ETA {

// The whole minutes in an estimate, truncated toward zero (capped far beyond any real sync);
// none for a negative, infinite or not-a-number estimate, which shows nothing.
std::optional<long long> wholeMinutes(double secondsRemaining);

// "less than a minute left" for 0 minutes, "about {m}m left" under an hour, otherwise
// "about {h}h {m}m left".
std::string formatMinutes(long long minutes);

// formatMinutes of the estimate's whole minutes; the empty text when it has none.
std::string format(double secondsRemaining);

} // namespace harbory::ETA
