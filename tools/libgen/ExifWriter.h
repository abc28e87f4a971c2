// Writes the EXIF facts a camera would record into an image held in memory (JPEG, PNG or the
// RAW-like TIFF), through Exiv2. Used for the folder format, where these facts are the only
// source of dates, places and ratings. Call from one thread at a time (Exiv2 keeps global state).
#pragma once

#include "tools/libgen/LibraryPlan.h"

#include <optional>
#include <string>

namespace harbory::libgen {

struct ExifFacts {
    std::optional<double> creationDate; // seconds since 1970 UTC; absent: no date is written
    int utcOffsetMinutes = 0;           // the camera clock's offset from UTC
    std::optional<GeoLocation> location;
    bool fiveStars = false;
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::string uniqueId; // written as the image unique ID
};

namespace ExifWriter {

// "2023:07:15 14:30:12": the wall-clock time at `utcOffsetMinutes`, in EXIF's date format.
std::string exifDateTime(double secondsSince1970, int utcOffsetMinutes);

// "+02:00", "-04:00", "+05:30".
std::string exifOffset(int utcOffsetMinutes);

// `image` with the facts written into its EXIF block. Throws GeneratorError when Exiv2 cannot
// read or write the image.
std::string stamp(const std::string& image, const ExifFacts& facts);

} // namespace ExifWriter
} // namespace harbory::libgen
