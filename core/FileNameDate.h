// The capture date that phone, camera and messenger apps write into the names of the files they
// make ("IMG_20230101_123456.jpg", "WhatsApp Image 2023-01-01 at 12.34.56.jpeg"). One table
// holds every pattern; a name matches at most one. A name whose date is impossible (month 13,
// February 30) gives none rather than another day.
//
// Pure functions; any thread may call them.
#pragma once

#include "core/CaptureTime.h"

#include <optional>
#include <string_view>
#include <vector>

namespace harbory::FileNameDate {

// The reading a file name carries (source `fileName`): local time, except where the app writes
// UTC (Pixel phones' "PXL_"); a name that gives a day only reads as that day's first second.
// The caller judges plausibility (CaptureTime::plausible).
std::optional<CaptureTime> parse(std::string_view fileName);

// One example name of every pattern in the table, in table order, for documentation and tests.
std::vector<std::string_view> examples();

} // namespace harbory::FileNameDate
