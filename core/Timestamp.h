// The one representation of an instant in the core: seconds since 1970-01-01T00:00:00Z on the
// system clock, held as a double. A double keeps fractions of a second and round-trips exactly
// through the ledger's REAL columns and the JSON files, while the chrono type keeps seconds from
// being mixed up with plain numbers. `std::chrono::system_clock::now()` converts to it implicitly.
//
// Pure values; safe on any thread.
#pragma once

#include <chrono>

namespace harbory {

using Seconds = std::chrono::duration<double>;
using Timestamp = std::chrono::sys_time<Seconds>;

// The instant `seconds` after 1970-01-01T00:00:00Z (negative values lie before it).
constexpr Timestamp timestampFromSeconds(double seconds) {
    return Timestamp(Seconds(seconds));
}

// Seconds since 1970-01-01T00:00:00Z, as stored in the ledger and the caches.
constexpr double secondsSince1970(Timestamp instant) {
    return instant.time_since_epoch().count();
}

} // namespace harbory
