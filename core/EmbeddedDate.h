// The capture time a photo file states about itself, taken from the best of its metadata
// sources that holds a believable one. The order, best first:
//   1. EXIF DateTimeOriginal (EXIF IFD, or IFD0 as TIFF-EP RAW files keep it) with
//      SubSecTimeOriginal and OffsetTimeOriginal;
//   2. EXIF DateTimeDigitized (CreateDate) with SubSecTimeDigitized and OffsetTimeDigitized;
//   3. XMP exif:DateTimeOriginal, photoshop:DateCreated, xmp:CreateDate;
//   4. IPTC DateCreated with TimeCreated;
//   5. EXIF IFD0 DateTime (the last time software wrote the file) with SubSecTime and OffsetTime.
// A source whose date is blank, impossible or implausible (CaptureTime::plausible) is passed
// over for the next one, never turned into another day.
//
// For core's own sources (it takes Exiv2 types). Pure functions; any thread may call them.
#pragma once

#include "core/CaptureTime.h"
#include "core/Timestamp.h"

#include <exiv2/exiv2.hpp>
#include <optional>

namespace harbory::EmbeddedDate {

std::optional<CaptureTime> choose(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp,
                                  const Exiv2::IptcData& iptc, Timestamp now);

// Step 3 alone, for XMP that stands on its own (a sidecar).
std::optional<CaptureTime> fromXmp(const Exiv2::XmpData& xmp, Timestamp now);

} // namespace harbory::EmbeddedDate
