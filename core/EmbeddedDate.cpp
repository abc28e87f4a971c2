/*
 * Tries the possible date sources one after another, each as text handed to DateParsing, and
 * returns the first reading that both parses and passes plausible(now). A tag or property that is
 * missing becomes empty text, not an error, so the parsers decide what a missing part means.
 * choose holds the order and goes through exifDate for EXIF and fromXmp for XMP; the IPTC pair is
 * read in place.
 */
#include "core/EmbeddedDate.h"

#include "core/DateParsing.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace harbory::EmbeddedDate {

namespace {

// By tag number and IFD: Exiv2 0.27 does not name every one of the offset tags.
const Exiv2::Exifdatum* findTag(const Exiv2::ExifData& exif, std::uint16_t tag,
                                std::string_view group) {
    // The result points into exif, so it is valid only while that container lives unchanged. With
    // duplicate tags the first one wins.
    for (const auto& datum : exif) {
        if (datum.tag() == tag && datum.groupName() == group) {
            return &datum;
        }
    }
    return nullptr;
}

std::string textOf(const Exiv2::Exifdatum* datum) {
    return datum != nullptr ? datum->toString() : std::string();
}

struct ExifDateTags {
    std::uint16_t date;
    const char* dateGroup;
    std::uint16_t subSeconds;
    std::uint16_t offset;
};

std::optional<CaptureTime> exifDate(const Exiv2::ExifData& exif, const ExifDateTags& tags,
                                    Timestamp now) {
    const Exiv2::Exifdatum* date = findTag(exif, tags.date, tags.dateGroup);
    // A date stored as a number instead of text is not an EXIF date at all.
    if (date == nullptr || date->typeId() != Exiv2::asciiString) {
        return std::nullopt;
    }
    // Sub-seconds and offset are looked up in the Photo group even when the date itself comes from
    // Image.
    const auto time =
        DateParsing::exifDate(date->toString(), textOf(findTag(exif, tags.subSeconds, "Photo")),
                              textOf(findTag(exif, tags.offset, "Photo")));
    if (!time || !time->plausible(now)) {
        return std::nullopt;
    }
    return time;
}

std::string xmpText(const Exiv2::XmpData& xmp, const char* key) {
    const auto found = xmp.findKey(Exiv2::XmpKey(key));
    return found != xmp.end() ? found->toString() : std::string();
}

std::string iptcText(const Exiv2::IptcData& iptc, const char* key) {
    const auto found = iptc.findKey(Exiv2::IptcKey(key));
    return found != iptc.end() ? found->toString() : std::string();
}

} // namespace

std::optional<CaptureTime> fromXmp(const Exiv2::XmpData& xmp, Timestamp now) {
    for (const char* key :
         {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        // A property that is present but unreadable or implausible does not end the search; the
        // next key still gets its turn.
        const auto time = DateParsing::xmpDate(xmpText(xmp, key));
        if (time && time->plausible(now)) {
            return time;
        }
    }
    return std::nullopt;
}

std::optional<CaptureTime> choose(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp,
                                  const Exiv2::IptcData& iptc, Timestamp now) {
    // 0x9003 is tried in both groups, so a bad date in Photo does not hide a good one in Image.
    for (const ExifDateTags& tags : {ExifDateTags{0x9003, "Photo", 0x9291, 0x9011},
                                     ExifDateTags{0x9003, "Image", 0x9291, 0x9011},
                                     ExifDateTags{0x9004, "Photo", 0x9292, 0x9012}}) {
        if (auto time = exifDate(exif, tags, now)) {
            return time;
        }
    }
    if (auto time = fromXmp(xmp, now)) {
        return time;
    }
    const auto iptcTime = DateParsing::iptcDate(iptcText(iptc, "Iptc.Application2.DateCreated"),
                                                iptcText(iptc, "Iptc.Application2.TimeCreated"));
    if (iptcTime && iptcTime->plausible(now)) {
        return iptcTime;
    }
    // Last in line, so its empty result is also the answer when no source held a usable date.
    return exifDate(exif, {0x0132, "Image", 0x9290, 0x9010}, now);
}

} // namespace harbory::EmbeddedDate
