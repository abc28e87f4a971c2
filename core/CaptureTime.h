// When a photo or movie was taken, kept as its source wrote it: the clock reading, the offset
// from UTC when the source names one, and which source it was. An instant is made from it only
// when it is used, so a reading without an offset means local time wherever and whenever it is
// read, never the zone of the machine that happened to read the file first.
//
// Plain value; safe on any thread. instant() reads the process's time zone (TZ).
#pragma once

#include "core/DateSource.h"
#include "core/Timestamp.h"

#include <optional>

namespace harbory {

// A calendar date and time of day as written, before any zone applies.
struct CivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Parts of a second, in [0, 1).
    double fraction = 0;
};

struct CaptureTime {
    // The clock reading as seconds since 1970-01-01T00:00:00 on the same clock (no zone).
    double wallClock = 0;
    // Seconds east of UTC when the source says; absent: the reading is local time.
    std::optional<int> utcOffset;
    DateSource source = DateSource::embedded;

    bool operator==(const CaptureTime&) const = default;

    // The reading of a real calendar date and time (February 30, hour 24 or second 61 are not:
    // they give none instead of the day after). A leap second 60 reads as 59.
    static std::optional<CaptureTime> fromCivil(const CivilTime& civil,
                                                std::optional<int> utcOffset, DateSource source);

    // An instant as a UTC time.
    static CaptureTime fromInstant(double secondsSince1970, DateSource source);

    // Seconds since 1970-01-01T00:00:00Z: the reading less its offset, or, without one, the
    // reading as local time in the process's time zone.
    double instant() const noexcept;

    // Worth believing: after 1970-01-01T00:00:00 (the epoch is what tools write when no date
    // was ever set) and no later than a day after `now` (a day covers any zone's offset).
    bool plausible(Timestamp now) const noexcept;
};

} // namespace harbory
