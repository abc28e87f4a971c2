// The date texts that photo and movie metadata hold, read into capture times. Each parser
// accepts only its own layout, answers none for blank, zero and impossible dates (February 30
// is not March 2), and leaves the judgement of far-off years to CaptureTime::plausible. The
// readings carry the source `embedded`; callers that read sidecars set their own.
//
// Pure functions; any thread may call them.
#pragma once

#include "core/CaptureTime.h"

#include <optional>
#include <string_view>

namespace harbory::DateParsing {

// An EXIF date "YYYY:MM:DD HH:MM:SS" with its SubSecTime ("123": .123 s) and OffsetTime
// ("+02:00", "-0530") companions, either of which may be empty or unusable (then ignored).
// Without an offset the reading is local time.
std::optional<CaptureTime> exifDate(std::string_view dateTime, std::string_view subSeconds,
                                    std::string_view offset) noexcept;

// A movie container's instant: "YYYY-MM-DD[T ]HH:MM:SS[.fraction]" followed by "Z", "+HH:MM",
// "+HHMM" or nothing, which QuickTime defines as UTC.
std::optional<CaptureTime> containerDate(std::string_view text) noexcept;

// An XMP date: "YYYY-MM-DD" (a day: its first second, local) or "YYYY-MM-DDTHH:MM[:SS[.fraction]]"
// with an optional "Z" or "±HH:MM"; without one the reading is local time. A year or month alone
// says too little and gives none.
std::optional<CaptureTime> xmpDate(std::string_view text) noexcept;

// IPTC DateCreated ("YYYY-MM-DD" or "YYYYMMDD") with TimeCreated ("HH:MM:SS±HH:MM" or
// "HHMMSS±HHMM"), which may be empty (a day only).
std::optional<CaptureTime> iptcDate(std::string_view date, std::string_view time) noexcept;

// "+HH:MM", "+HHMM" or "+HH" (or "-"): seconds east of UTC.
std::optional<int> utcOffset(std::string_view text) noexcept;

} // namespace harbory::DateParsing
