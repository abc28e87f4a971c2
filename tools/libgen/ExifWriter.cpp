/*
 * Turns a set of photo facts into EXIF tags inside an encoded image, entirely in memory. The stamp
 * function opens the bytes with Exiv2, sets the tags whose facts are present, writes the metadata
 * back and returns the new image bytes. The date and offset formatters supply its texts, and
 * FolderWriter derives its folder names from the same date text. Exiv2's errors leave as
 * GeneratorError.
 */
#include "tools/libgen/ExifWriter.h"

#include "tools/libgen/GeneratorError.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <mutex>

namespace harbory::libgen {
namespace {

// The log level is global to Exiv2, so it is set once per process, before stamp opens its first
// image.
void quietExiv2() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Degrees as the three rationals EXIF stores: degrees, minutes, seconds in 1/100.
std::string degreesMinutesSeconds(double value) {
    // The sign is dropped here; stamp carries it in the N/S and E/W reference tags.
    value = std::fabs(value);
    auto degrees = static_cast<long>(value);
    double minutesExact = (value - static_cast<double>(degrees)) * 60.0;
    auto minutes = static_cast<long>(minutesExact);
    // For -33.8688 the parts are 33 degrees, 52 whole minutes and 0.128 * 6000 = 768, giving "33/1
    // 52/1 768/100".
    auto hundredths = std::lround((minutesExact - static_cast<double>(minutes)) * 6000.0);
    char text[64];
    std::snprintf(text, sizeof text, "%ld/1 %ld/1 %ld/100", degrees, minutes, hundredths);
    return text;
}

} // namespace

std::string ExifWriter::exifDateTime(double secondsSince1970, int utcOffsetMinutes) {
    // Adding the offset first lets gmtime_r yield the wall time whatever the machine's own zone:
    // 1451606400 with offset 120 gives "2016:01:01 02:00:00". Unlike a plain cast, floor also
    // rounds times before 1970 down.
    auto wall = static_cast<std::time_t>(std::floor(secondsSince1970)) +
                static_cast<std::time_t>(utcOffsetMinutes) * 60;
    std::tm parts{};
    gmtime_r(&wall, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &parts);
    return text;
}

std::string ExifWriter::exifOffset(int utcOffsetMinutes) {
    char text[16];
    // The sign is printed separately, so the division must work on the magnitude: -210 gives 3 and
    // 30, printed as "-03:30".
    int magnitude = std::abs(utcOffsetMinutes);
    std::snprintf(text, sizeof text, "%c%02d:%02d", utcOffsetMinutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return text;
}

std::string ExifWriter::stamp(const std::string& image, const ExifFacts& facts) {
    quietExiv2();
    try {
        auto file = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(image.data()),
                                              static_cast<long>(image.size()));
        // Reading first keeps the tags the image already has; each assignment below replaces just
        // its own key.
        file->readMetadata();
        Exiv2::ExifData& exif = file->exifData();
        exif["Exif.Image.Make"] = "Harbory";
        exif["Exif.Image.Model"] = "libgen";
        if (facts.creationDate) {
            auto when = exifDateTime(*facts.creationDate, facts.utcOffsetMinutes);
            auto offset = exifOffset(facts.utcOffsetMinutes);
            exif["Exif.Image.DateTime"] = when;
            exif["Exif.Photo.DateTimeOriginal"] = when;
            exif["Exif.Photo.DateTimeDigitized"] = when;
            exif["Exif.Photo.OffsetTimeOriginal"] = offset;
            exif["Exif.Photo.OffsetTimeDigitized"] = offset;
            // Measured from the same floor as exifDateTime uses, so both describe one instant: a
            // fraction of 0.25 becomes "250", and a whole second writes no tag.
            double fraction = *facts.creationDate - std::floor(*facts.creationDate);
            if (fraction > 0) {
                char text[8];
                std::snprintf(text, sizeof text, "%03ld", std::lround(fraction * 1000) % 1000);
                exif["Exif.Photo.SubSecTimeOriginal"] = text;
            }
        }
        if (facts.pixelWidth > 0 && facts.pixelHeight > 0) {
            // The casts choose the stored EXIF type: a plain int would become a signed value.
            exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(facts.pixelWidth);
            exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(facts.pixelHeight);
        }
        if (facts.fiveStars) {
            exif["Exif.Image.Rating"] = static_cast<uint16_t>(5);
        }
        if (!facts.uniqueId.empty()) {
            exif["Exif.Photo.ImageUniqueID"] = facts.uniqueId;
        }
        if (facts.location) {
            const auto& where = *facts.location;
            exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
            exif["Exif.GPSInfo.GPSLatitudeRef"] = where.latitude < 0 ? "S" : "N";
            Exiv2::URationalValue latitude;
            latitude.read(degreesMinutesSeconds(where.latitude));
            exif["Exif.GPSInfo.GPSLatitude"] = latitude;
            exif["Exif.GPSInfo.GPSLongitudeRef"] = where.longitude < 0 ? "W" : "E";
            Exiv2::URationalValue longitude;
            longitude.read(degreesMinutesSeconds(where.longitude));
            exif["Exif.GPSInfo.GPSLongitude"] = longitude;
        }
        file->writeMetadata();
        Exiv2::BasicIo& io = file->io();
        io.seek(0, Exiv2::BasicIo::beg);
        Exiv2::DataBuf buffer = io.read(static_cast<long>(io.size()));
        // Copied out because the DataBuf frees its memory when the block ends.
        return std::string(reinterpret_cast<const char*>(buffer.pData_),
                           static_cast<std::size_t>(buffer.size_));
    } catch (const Exiv2::AnyError& error) {
        throw GeneratorError(std::string("writing EXIF failed: ") + error.what());
    }
}

} // namespace harbory::libgen
