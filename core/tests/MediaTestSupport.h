// Helpers for tests that need media files with particular metadata: EXIF written through Exiv2
// into a copy of a fixture, and a QuickTime movie's header creation time set in place.
#pragma once

#include "core/tests/TestSupport.h"

#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace harbory::test {

// Tags by Exiv2 key ("Exif.Photo.DateTimeOriginal") and their values as Exiv2 reads them from
// text ("2023:07:15 14:30:12", "48/1 51/1 2400/100", "5").
using ExifTags = std::map<std::string, std::string>;

inline void writeExif(const std::filesystem::path& file, const ExifTags& tags) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    for (const auto& [key, value] : tags) {
        Exiv2::ExifKey exifKey(key);
        Exiv2::Value::AutoPtr typed = Exiv2::Value::create(exifKey.defaultTypeId());
        if (typed->read(value) != 0) {
            throw std::runtime_error("bad EXIF value for " + key);
        }
        exif.add(exifKey, typed.get());
    }
    image->setExifData(exif);
    image->writeMetadata();
}

// XMP properties by Exiv2 key ("Xmp.xmp.CreateDate") and IPTC datasets by Exiv2 key
// ("Iptc.Application2.DateCreated"), written as text into the file.
using MetadataTags = std::map<std::string, std::string>;

inline void writeXmpAndIptc(const std::filesystem::path& file, const MetadataTags& xmpTags,
                            const MetadataTags& iptcTags) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Exiv2::XmpData xmp = image->xmpData();
    for (const auto& [key, value] : xmpTags) {
        xmp[key] = value;
    }
    Exiv2::IptcData iptc = image->iptcData();
    for (const auto& [key, value] : iptcTags) {
        iptc[key] = value;
    }
    image->setXmpData(xmp);
    image->setIptcData(iptc);
    image->writeMetadata();
}

// A copy of `source` whose leading "ftyp" box names other brands: `major`, and each compatible
// brand `from` replaced by `to` (same lengths).
inline std::string withBrands(const std::string& source, const std::string& major,
                              const std::string& from = {}, const std::string& to = {}) {
    std::string bytes = source;
    if (bytes.size() < 16 || bytes.compare(4, 4, "ftyp") != 0 || major.size() != 4) {
        throw std::runtime_error("no ftyp box");
    }
    const std::size_t size =
        (static_cast<unsigned char>(bytes[2]) << 8) | static_cast<unsigned char>(bytes[3]);
    bytes.replace(8, 4, major);
    for (std::size_t at = 16; !from.empty() && at + 4 <= size; at += 4) {
        if (bytes.compare(at, 4, from) == 0) {
            bytes.replace(at, 4, to);
        }
    }
    return bytes;
}

// Sets the creation time in the "mvhd" box of a version-0 QuickTime or MPEG-4 header, which
// FFmpeg reports as the movie's "creation_time".
inline void setMovieCreationTime(const std::filesystem::path& file, std::int64_t unixSeconds) {
    std::string bytes = readFile(file);
    const auto box = bytes.find("mvhd");
    if (box == std::string::npos || bytes[box + 4] != 0) {
        throw std::runtime_error("no version-0 mvhd in " + file.string());
    }
    const auto value = static_cast<std::uint32_t>(unixSeconds + 2082844800LL); // since 1904
    for (int i = 0; i < 4; ++i) {
        bytes[box + 8 + static_cast<std::size_t>(i)] =
            static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    }
    writeFile(file, bytes);
}

} // namespace harbory::test
