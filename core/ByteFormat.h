// How byte counts are written for the user: decimal units (1 MB = 1,000,000 bytes), only MB, GB
// and TB, for example "12.3 MB", "1.5 GB", "2 TB". Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace harbory::ByteFormat {

// One fraction digit in MB, two in GB and TB, rounded half up, trailing zeros dropped; "." as
// the decimal separator and no digit grouping. Counts below 0.05 MB read "0 MB" (bytes and
// kilobytes are never shown); a negative count reads like 0. A count that rounds up to 1000 of
// a unit moves to the next unit ("1 GB", not "1000 MB").
std::string string(std::int64_t bytes);

// What string() writes, before it is written: `steps` of 1/`stepsPerUnit` of `unit`
// ("12.3 MB" is 123 steps of 1/10 MB), for callers that write numbers their own way.
struct Amount {
    std::int64_t steps;
    std::int64_t stepsPerUnit;
    const char* unit;
};
Amount amount(std::int64_t bytes);

} // namespace harbory::ByteFormat
