// The facts a photo folder's index keeps about one image or movie file: when it was taken,
// its pixel size, where, its star rating and (for movies) how long it runs. Images are read with
// Exiv2 (EXIF, XMP and IPTC dates in EmbeddedDate's order, GPS and rating; camera RAW including
// Canon CR3) and libheif (HEIF sizes, EXIF and XMP blocks); movies with libavformat (creation
// time, video size, duration, ISO 6709 location). The location parser is a pure function so its
// rules can be tested on their own.
//
// Every function only reads, never throws, and is free of shared state: any thread may call
// them, several at once. A fact the file does not hold (or holds in a form that makes no sense)
// is absent rather than guessed.
#pragma once

#include "core/CaptureTime.h"
#include "core/Timestamp.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace harbory {

struct MediaFacts {
    // When it was taken, as the file states it (source `embedded`).
    std::optional<CaptureTime> captureTime;
    // As stored in the file (before any orientation); 0 when unknown.
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    // Degrees, north and east positive; both present or both absent.
    std::optional<double> latitude;
    std::optional<double> longitude;
    // 0 to 5 stars as the file's rating tags say.
    std::optional<int> rating;
    // Movies only: the running time in seconds.
    std::optional<double> durationSeconds;

    bool operator==(const MediaFacts&) const = default;
};

namespace MediaFactsReader {

// Embedded facts and the primary image's size. An unreadable or non-image file gives empty
// facts. Dates later than a day after `now` are not believed (CaptureTime::plausible).
MediaFacts readImage(const std::filesystem::path& file, Timestamp now) noexcept;
// The same facts from what the metadata readers read of the file (its header and metadata
// blocks, never the whole of a JPEG's compressed data): the pixel size is the header's, even for a
// file cut short after it, which readImage finds incomplete (size 0). For a listing that leaves
// reading the whole file to its copy.
MediaFacts readImageHeader(const std::filesystem::path& file, Timestamp now) noexcept;
// The same as readImage from a whole file's bytes already in memory: nothing is read from disk.
MediaFacts readImageInMemory(std::string_view bytes, Timestamp now) noexcept;

// Container facts of a movie. The creation time is the zone-carrying one phones write
// (com.apple.quicktime.creationdate, with its offset) when present, else the container's own
// (UTC by definition); dates at the containers' epochs (1904-01-01, 1970-01-01: never set) are
// absent. An unreadable or non-movie file gives empty facts.
MediaFacts readMovie(const std::filesystem::path& file, Timestamp now) noexcept;

// An ISO 6709 location as QuickTime stores it, "+37.7858-122.4064+012.000/": latitude and
// longitude in decimal degrees, altitude ignored. Values out of range are absent.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
};
std::optional<Coordinate> parseIso6709(std::string_view text) noexcept;

} // namespace MediaFactsReader

} // namespace harbory
