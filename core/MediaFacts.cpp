/*
 * Collects date, place, size, rating and duration from a media file into one MediaFacts. The three
 * image entry points converge on one routine, which takes the pixel size from MetadataInspector,
 * then picks libheif or Exiv2 and passes the decoded tags through a shared step that fills the
 * rest. Movies go separately through libavformat, where the location text is parsed here. Facts
 * are written as they are found, so an exception caught midway keeps the earlier ones. Only local
 * objects hold state between steps.
 */
#include "core/MediaFacts.h"

#include "core/DateParsing.h"
#include "core/EmbeddedDate.h"
#include "core/MediaDecoders.h"
#include "core/MetadataInspector.h"

#include <cctype>
#include <cmath>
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

// Drops spaces and NUL padding at both ends but no other whitespace. The result views the caller's
// storage, and blank text comes back empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.remove_suffix(1);
    }
    return text;
}

// --- EXIF -----------------------------------------------------------------------------------

const Exiv2::Exifdatum* findTag(const Exiv2::ExifData& exif, std::uint16_t tag,
                                std::string_view group) {
    // Matches by number and group together, since the same tag number can mean different things in
    // different groups. The first match wins, and the pointer is valid only while `exif` lives
    // unchanged.
    for (const auto& datum : exif) {
        if (datum.tag() == tag && datum.groupName() == group) {
            return &datum;
        }
    }
    return nullptr;
}

// Turns degrees, minutes and seconds into signed decimal degrees: 37/1, 47/1, 888/100 gives 37 +
// 47/60 + 8.88/3600 = 37.7858. `negative` must be an upper-case letter because the reference is
// upper-cased before comparing. Without a reference the value stays positive.
std::optional<double> gpsDegrees(const Exiv2::Exifdatum* value, const Exiv2::Exifdatum* ref,
                                 char negative, double limit) {
    if (value == nullptr || value->count() < 3) {
        return std::nullopt;
    }
    double parts[3] = {};
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational r = value->toRational(i);
        // A zero denominator makes the whole coordinate absent; dividing by it would give infinity
        // or NaN.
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

// Shared by the HEIF and Exiv2 paths. A format without one kind of metadata passes an empty
// container for it.
void addFacts(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp, const Exiv2::IptcData& iptc,
              Timestamp now, MediaFacts& facts) {
    facts.captureTime = EmbeddedDate::choose(exif, xmp, iptc, now);

    const auto latitude =
        gpsDegrees(findTag(exif, 0x0002, "GPSInfo"), findTag(exif, 0x0001, "GPSInfo"), 'S', 90.0);
    const auto longitude =
        gpsDegrees(findTag(exif, 0x0004, "GPSInfo"), findTag(exif, 0x0003, "GPSInfo"), 'W', 180.0);
    // Stored only as a pair, so a file with a usable latitude but a broken longitude gets no
    // position at all.
    if (latitude && longitude) {
        facts.latitude = latitude;
        facts.longitude = longitude;
    }

    std::optional<long> rating;
    // XMP is consulted only when the EXIF tag is missing. An EXIF rating outside 0 to 5 therefore
    // leaves the rating absent, even if XMP holds a good one.
    if (const Exiv2::Exifdatum* exifRating = findTag(exif, 0x4746, "Image")) {
        rating = exifRating->toLong();
    } else {
        const auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
        if (found != xmp.end()) {
            rating = found->toLong();
        }
    }
    // Checked while still a long, so the cast to int cannot change the value. XMP's -1 for a
    // rejected picture ends up absent.
    if (rating && *rating >= 0 && *rating <= 5) {
        facts.rating = static_cast<int>(*rating);
    }
}

// --- HEIF family ----------------------------------------------------------------------------

// The primary image's first EXIF block with any entries, and its XMP. `file` or, when it is
// null, the whole file's `bytes`.
void addHeifFacts(const std::filesystem::path* file, std::string_view bytes, Timestamp now,
                  MediaFacts& facts) {
    const MediaDecoders::HeifContext context(heif_context_alloc());
    if (!context || MediaDecoders::readHeif(context.get(), file, bytes).code != heif_error_Ok) {
        return;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return;
    }
    // Owns the raw handle from here on. Declared after `context`, it is released before the
    // context is freed.
    const MediaDecoders::HeifImageHandle handle(rawHandle);
    auto blocks = MediaDecoders::heifExifBlocks(handle.get());
    addFacts(blocks.empty() ? Exiv2::ExifData() : std::move(blocks.front()),
             MediaDecoders::heifXmp(handle.get()), Exiv2::IptcData(), now, facts);
}

// The facts of an image: the file at `file` or, when it is null, the whole file's `bytes`; with
// `headerOnly`, its size as its header gives it, without proving the file complete.
MediaFacts imageFacts(const std::filesystem::path* file, std::string_view bytes, Timestamp now,
                      bool headerOnly = false) noexcept {
    MediaFacts facts;
    try {
        MediaDecoders::prepare();
        const auto metadata = file == nullptr ? MetadataInspector::readBytes(bytes)
                              : headerOnly    ? MetadataInspector::readHeader(*file)
                                              : MetadataInspector::read(*file);
        // No size does not end the reading: a file the inspector refuses, such as one cut short,
        // keeps size 0 and can still yield date, position and rating below.
        if (metadata) {
            facts.pixelWidth = metadata->pixelWidth;
            facts.pixelHeight = metadata->pixelHeight;
        }
        const bool heif = file != nullptr ? MediaDecoders::looksLikeHeif(*file)
                                          : MediaDecoders::bytesLookLikeHeif(bytes);
        if (heif) {
            // A HEIF file that libheif then fails to read gets no second try through Exiv2.
            addHeifFacts(file, bytes, now, facts);
        } else {
            Exiv2::Image::AutoPtr image = MediaDecoders::openExiv2(file, bytes);
            if (image.get() != nullptr) {
                // Opening fills in nothing; the EXIF, XMP and IPTC containers have content only
                // after this call, which may throw.
                image->readMetadata();
                addFacts(image->exifData(), image->xmpData(), image->iptcData(), now, facts);
            }
        }
    } catch (...) {
        // Exiv2 reports unknown and malformed files by throwing; what was read so far stands.
    }
    return facts;
}

// --- movies ---------------------------------------------------------------------------------

std::optional<std::string_view> tag(const AVDictionary* metadata, const char* key) {
    // Flags of 0 ask for the whole key, ignoring case. A null dictionary finds nothing, which
    // readMovie relies on when there is no video stream. The returned view points into the
    // dictionary, so it must not outlive the container.
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (entry == nullptr || entry->value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(entry->value);
}

} // namespace

std::optional<Coordinate> parseIso6709(std::string_view text) noexcept {
    text = trimmed(text);
    // Each number runs from its sign to the next sign (or the closing "/").
    std::vector<double> numbers;
    // `position` only moves forward and ends at the first character that belongs to no number.
    // Text that does not start with a sign yields no numbers and is refused below.
    std::size_t position = 0;
    while (position < text.size() && (text[position] == '+' || text[position] == '-') &&
           numbers.size() < 3) {
        const bool negative = text[position] == '-';
        ++position;
        double value = 0;
        // Zero while reading whole digits, then the weight of the next decimal digit. For
        // "+37.78", value goes 3, 37, then 37 + 7 * 0.1 = 37.7, then 37.7 + 8 * 0.01 = 37.78. A
        // non-zero scale at a point means a second point, which is refused.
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
    // After at most three numbers, only the end, a "/" or a "C" (the start of a coordinate
    // reference system name) may follow. A fourth signed number is thus refused.
    const std::string_view rest = text.substr(position);
    if (!rest.empty() && rest != "/" && rest.front() != '/' && rest.front() != 'C') {
        return std::nullopt;
    }
    return Coordinate{numbers[0], numbers[1]};
}

MediaFacts readImage(const std::filesystem::path& file, Timestamp now) noexcept {
    std::error_code error;
    // Needed because imageFacts goes on to the format test and Exiv2 even when the inspector
    // refuses the path. A missing path, folder or pipe stops here, and the error_code overload
    // reports failure without throwing.
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    return imageFacts(&file, {}, now);
}

MediaFacts readImageHeader(const std::filesystem::path& file, Timestamp now) noexcept {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    return imageFacts(&file, {}, now, true);
}

MediaFacts readImageInMemory(std::string_view bytes, Timestamp now) noexcept {
    return imageFacts(nullptr, bytes, now);
}

MediaFacts readMovie(const std::filesystem::path& file, Timestamp now) noexcept {
    MediaFacts facts;
    try {
        const MediaDecoders::MovieContainer context = MediaDecoders::openMovie(file);
        if (!context) {
            return facts;
        }

        const AVStream* video = MediaDecoders::firstVideoStream(*context);
        if (video != nullptr) {
            // A negative size becomes 0, the value for unknown.
            facts.pixelWidth = std::max(video->codecpar->width, 0);
            facts.pixelHeight = std::max(video->codecpar->height, 0);
        }
        // The container's duration counts in AV_TIME_BASE units, microseconds: 12500000 gives 12.5
        // seconds. The stream's counts in its own time base, so 7500 ticks of 1/600 second also
        // give 12.5.
        if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
            facts.durationSeconds = static_cast<double>(context->duration) / AV_TIME_BASE;
        } else if (video != nullptr && video->duration != AV_NOPTS_VALUE && video->duration > 0) {
            facts.durationSeconds = static_cast<double>(video->duration) * av_q2d(video->time_base);
        }

        // The camera's own date with its zone first; the container's UTC creation time next,
        // then the video track's.
        const AVDictionary* sources[] = {context->metadata, context->metadata,
                                         video != nullptr ? video->metadata : nullptr};
        const char* keys[] = {"com.apple.quicktime.creationdate", "creation_time", "creation_time"};
        // `sources` and `keys` are paired by index, so their order is the priority. A date that is
        // missing, unparsable or implausible lets the next pair try.
        for (std::size_t i = 0; i < 3 && !facts.captureTime; ++i) {
            if (const auto value = tag(sources[i], keys[i])) {
                const auto date = DateParsing::containerDate(*value);
                if (date && date->plausible(now)) {
                    facts.captureTime = date;
                }
            }
        }
        // A location that fails to parse does not end the search; the second key is still tried.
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
