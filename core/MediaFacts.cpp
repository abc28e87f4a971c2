#include "core/MediaFacts.h"

#include "core/MediaDecoders.h"
#include "core/MetadataInspector.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <limits>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace harbory::MediaFactsReader {

namespace {

// --- small text scanning helpers -----------------------------------------------------------

// Reads exactly `count` decimal digits at `position`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count) {
    if (position + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    position += count;
    return value;
}

bool expect(std::string_view text, std::size_t& position, char wanted) {
    if (position < text.size() && text[position] == wanted) {
        ++position;
        return true;
    }
    return false;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.remove_suffix(1);
    }
    return text;
}

struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    bool plausible() const {
        return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
               hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
    }
    std::tm toTm() const {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        return tm;
    }
};

// "+HH:MM", "+HHMM", "+HH" (or "-"); answers the offset east of UTC in seconds.
std::optional<long> zoneOffset(std::string_view text) {
    std::size_t position = 0;
    if (text.empty() || (text[0] != '+' && text[0] != '-')) {
        return std::nullopt;
    }
    const long sign = text[0] == '-' ? -1 : 1;
    position = 1;
    const auto hours = digits(text, position, 2);
    if (!hours) {
        return std::nullopt;
    }
    int minutes = 0;
    if (position < text.size()) {
        expect(text, position, ':');
        const auto parsed = digits(text, position, 2);
        if (!parsed) {
            return std::nullopt;
        }
        minutes = *parsed;
    }
    if (position != text.size() || *hours > 18 || minutes > 59) {
        return std::nullopt;
    }
    return sign * (*hours * 3600L + minutes * 60L);
}

// --- EXIF -----------------------------------------------------------------------------------

const Exiv2::Exifdatum* findTag(const Exiv2::ExifData& exif, std::uint16_t tag,
                                std::string_view group) {
    for (const auto& datum : exif) {
        if (datum.tag() == tag && datum.groupName() == group) {
            return &datum;
        }
    }
    return nullptr;
}

std::optional<double> gpsDegrees(const Exiv2::Exifdatum* value, const Exiv2::Exifdatum* ref,
                                 char negative, double limit) {
    if (value == nullptr || value->count() < 3) {
        return std::nullopt;
    }
    double parts[3] = {};
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational r = value->toRational(i);
        if (r.second == 0) {
            return std::nullopt;
        }
        parts[i] = static_cast<double>(r.first) / static_cast<double>(r.second);
    }
    double degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    if (ref != nullptr) {
        const std::string side = ref->toString();
        if (!side.empty() && std::toupper(static_cast<unsigned char>(side[0])) == negative) {
            degrees = -degrees;
        }
    }
    if (!std::isfinite(degrees) || std::fabs(degrees) > limit) {
        return std::nullopt;
    }
    return degrees;
}

void addExifFacts(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp, MediaFacts& facts) {
    // DateTimeOriginal lives in the EXIF IFD; TIFF-EP files (DNG and other camera RAW) may keep
    // it in IFD0 instead.
    const Exiv2::Exifdatum* date = findTag(exif, 0x9003, "Photo");
    if (date == nullptr) {
        date = findTag(exif, 0x9003, "Image");
    }
    if (date != nullptr && date->typeId() == Exiv2::asciiString) {
        const Exiv2::Exifdatum* offset = findTag(exif, 0x9011, "Photo");
        facts.creationDate =
            parseExifDate(date->toString(), offset != nullptr ? offset->toString() : "");
    }

    const auto latitude =
        gpsDegrees(findTag(exif, 0x0002, "GPSInfo"), findTag(exif, 0x0001, "GPSInfo"), 'S', 90.0);
    const auto longitude =
        gpsDegrees(findTag(exif, 0x0004, "GPSInfo"), findTag(exif, 0x0003, "GPSInfo"), 'W', 180.0);
    if (latitude && longitude) {
        facts.latitude = latitude;
        facts.longitude = longitude;
    }

    std::optional<long> rating;
    if (const Exiv2::Exifdatum* exifRating = findTag(exif, 0x4746, "Image")) {
        rating = exifRating->toLong();
    } else {
        const auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
        if (found != xmp.end()) {
            rating = found->toLong();
        }
    }
    if (rating && *rating >= 0 && *rating <= 5) {
        facts.rating = static_cast<int>(*rating);
    }
}

// --- HEIF family ----------------------------------------------------------------------------

// The primary image's first EXIF block with any entries.
Exiv2::ExifData heifExif(const std::filesystem::path& file) {
    const MediaDecoders::HeifContext context(heif_context_alloc());
    if (!context ||
        heif_context_read_from_file(context.get(), file.c_str(), nullptr).code != heif_error_Ok) {
        return {};
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return {};
    }
    const MediaDecoders::HeifImageHandle handle(rawHandle);
    auto blocks = MediaDecoders::heifExifBlocks(handle.get());
    return blocks.empty() ? Exiv2::ExifData() : std::move(blocks.front());
}

// --- movies ---------------------------------------------------------------------------------

std::optional<std::string_view> tag(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (entry == nullptr || entry->value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(entry->value);
}

} // namespace

std::optional<double> parseExifDate(std::string_view dateTime, std::string_view offset) noexcept {
    dateTime = trimmed(dateTime);
    std::size_t position = 0;
    CivilTime civil;
    const auto year = digits(dateTime, position, 4);
    if (!year || !expect(dateTime, position, ':')) {
        return std::nullopt;
    }
    const auto month = digits(dateTime, position, 2);
    if (!month || !expect(dateTime, position, ':')) {
        return std::nullopt;
    }
    const auto day = digits(dateTime, position, 2);
    if (!day || !expect(dateTime, position, ' ')) {
        return std::nullopt;
    }
    const auto hour = digits(dateTime, position, 2);
    if (!hour || !expect(dateTime, position, ':')) {
        return std::nullopt;
    }
    const auto minute = digits(dateTime, position, 2);
    if (!minute || !expect(dateTime, position, ':')) {
        return std::nullopt;
    }
    const auto second = digits(dateTime, position, 2);
    if (!second || position != dateTime.size()) {
        return std::nullopt;
    }
    civil = {*year, *month, *day, *hour, *minute, *second};
    if (!civil.plausible()) {
        return std::nullopt;
    }
    std::tm tm = civil.toTm();
    if (const auto east = zoneOffset(trimmed(offset))) {
        return static_cast<double>(timegm(&tm) - *east);
    }
    tm.tm_isdst = -1;
    const std::time_t local = std::mktime(&tm);
    // -1 is also the answer for the last second of 1969, which only that year can give.
    if (local == static_cast<std::time_t>(-1) && civil.year != 1969) {
        return std::nullopt;
    }
    return static_cast<double>(local);
}

std::optional<double> parseIso8601(std::string_view text) noexcept {
    text = trimmed(text);
    std::size_t position = 0;
    const auto year = digits(text, position, 4);
    if (!year || !expect(text, position, '-')) {
        return std::nullopt;
    }
    const auto month = digits(text, position, 2);
    if (!month || !expect(text, position, '-')) {
        return std::nullopt;
    }
    const auto day = digits(text, position, 2);
    if (!day || !(expect(text, position, 'T') || expect(text, position, ' '))) {
        return std::nullopt;
    }
    const auto hour = digits(text, position, 2);
    if (!hour || !expect(text, position, ':')) {
        return std::nullopt;
    }
    const auto minute = digits(text, position, 2);
    if (!minute || !expect(text, position, ':')) {
        return std::nullopt;
    }
    const auto second = digits(text, position, 2);
    if (!second) {
        return std::nullopt;
    }
    double fraction = 0;
    if (expect(text, position, '.')) {
        double scale = 0.1;
        const std::size_t start = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            fraction += (text[position] - '0') * scale;
            scale /= 10;
            ++position;
        }
        if (position == start) {
            return std::nullopt;
        }
    }
    const CivilTime civil{*year, *month, *day, *hour, *minute, *second};
    if (!civil.plausible()) {
        return std::nullopt;
    }
    long east = 0;
    const std::string_view zone = text.substr(position);
    if (!zone.empty() && zone != "Z") {
        const auto parsed = zoneOffset(zone);
        if (!parsed) {
            return std::nullopt;
        }
        east = *parsed;
    }
    std::tm tm = civil.toTm();
    const double seconds = static_cast<double>(timegm(&tm) - east) + fraction;
    // 1904-01-01 and 1970-01-01 are the epochs of QuickTime and Unix: what tools write when no
    // date was ever set.
    if (seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<Coordinate> parseIso6709(std::string_view text) noexcept {
    text = trimmed(text);
    // Each number runs from its sign to the next sign (or the closing "/").
    std::vector<double> numbers;
    std::size_t position = 0;
    while (position < text.size() && (text[position] == '+' || text[position] == '-') &&
           numbers.size() < 3) {
        const bool negative = text[position] == '-';
        ++position;
        double value = 0;
        double scale = 0;
        std::size_t count = 0;
        while (position < text.size() &&
               ((text[position] >= '0' && text[position] <= '9') || text[position] == '.')) {
            if (text[position] == '.') {
                if (scale != 0) {
                    return std::nullopt;
                }
                scale = 0.1;
            } else if (scale == 0) {
                value = value * 10 + (text[position] - '0');
            } else {
                value += (text[position] - '0') * scale;
                scale /= 10;
            }
            ++position;
            ++count;
        }
        if (count == 0) {
            return std::nullopt;
        }
        numbers.push_back(negative ? -value : value);
    }
    if (numbers.size() < 2 || std::fabs(numbers[0]) > 90 || std::fabs(numbers[1]) > 180) {
        return std::nullopt;
    }
    const std::string_view rest = text.substr(position);
    if (!rest.empty() && rest != "/" && rest.front() != '/' && rest.front() != 'C') {
        return std::nullopt;
    }
    return Coordinate{numbers[0], numbers[1]};
}

MediaFacts readImage(const std::filesystem::path& file) noexcept {
    MediaFacts facts;
    try {
        MediaDecoders::prepare();
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            return facts;
        }
        if (const auto metadata = MetadataInspector::read(file)) {
            facts.pixelWidth = metadata->pixelWidth;
            facts.pixelHeight = metadata->pixelHeight;
        }
        if (MediaDecoders::looksLikeHeif(file)) {
            addExifFacts(heifExif(file), Exiv2::XmpData(), facts);
        } else {
            // A FileIo of our own: given a string, Exiv2 would treat "http://…" as a URL.
            Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(file.string()));
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::move(io));
            if (image.get() != nullptr) {
                image->readMetadata();
                addExifFacts(image->exifData(), image->xmpData(), facts);
            }
        }
    } catch (...) {
        // Exiv2 reports unknown and malformed files by throwing; what was read so far stands.
    }
    return facts;
}

MediaFacts readMovie(const std::filesystem::path& file) noexcept {
    MediaFacts facts;
    try {
        const MediaDecoders::MovieContainer context = MediaDecoders::openMovie(file);
        if (!context) {
            return facts;
        }

        const AVStream* video = MediaDecoders::firstVideoStream(*context);
        if (video != nullptr) {
            facts.pixelWidth = std::max(video->codecpar->width, 0);
            facts.pixelHeight = std::max(video->codecpar->height, 0);
        }
        if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
            facts.durationSeconds = static_cast<double>(context->duration) / AV_TIME_BASE;
        } else if (video != nullptr && video->duration != AV_NOPTS_VALUE && video->duration > 0) {
            facts.durationSeconds = static_cast<double>(video->duration) * av_q2d(video->time_base);
        }

        // The camera's own date with its zone first; the container's UTC creation time next.
        for (const char* key : {"com.apple.quicktime.creationdate", "creation_time"}) {
            if (const auto value = tag(context->metadata, key)) {
                if (const auto date = parseIso8601(*value)) {
                    facts.creationDate = date;
                    break;
                }
            }
        }
        if (!facts.creationDate && video != nullptr) {
            if (const auto value = tag(video->metadata, "creation_time")) {
                facts.creationDate = parseIso8601(*value);
            }
        }
        for (const char* key : {"com.apple.quicktime.location.ISO6709", "location"}) {
            if (const auto value = tag(context->metadata, key)) {
                if (const auto where = parseIso6709(*value)) {
                    facts.latitude = where->latitude;
                    facts.longitude = where->longitude;
                    break;
                }
            }
        }
    } catch (...) {
        // Nothing in here is expected to throw; a failure leaves the facts read so far.
    }
    return facts;
}

} // namespace harbory::MediaFactsReader
