// The facts a photo folder's index keeps about one image or movie file: when it was taken,
// its pixel size, where, its star rating and (for movies) how long it runs. Images are read with
// Exiv2 (EXIF DateTimeOriginal, OffsetTimeOriginal, GPS and rating) and libheif (HEIF sizes and
// EXIF blocks); movies with libavformat (container creation time, video size, duration, ISO 6709
// location). The text parsers are pure functions so their rules can be tested on their own.
//
// Every function only reads, never throws, and is free of shared state: any thread may call
// them, several at once. A fact the file does not hold (or holds in a form that makes no sense)
// is absent rather than guessed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace harbory {

struct MediaFacts {
    // Seconds since 1970-01-01T00:00:00Z.
    std::optional<double> creationDate;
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

// EXIF facts and the primary image's size. An unreadable or non-image file gives empty facts.
MediaFacts readImage(const std::filesystem::path& file) noexcept;

// Container facts of a movie. An unreadable or non-movie file gives empty facts.
MediaFacts readMovie(const std::filesystem::path& file) noexcept;

// An EXIF date "YYYY:MM:DD HH:MM:SS" with an optional OffsetTimeOriginal such as "+02:00" or
// "-0530". Without an offset the date is read as local time in the process's time zone (TZ).
// Blank or zero dates ("0000:00:00 00:00:00") and impossible values are absent.
std::optional<double> parseExifDate(std::string_view dateTime, std::string_view offset) noexcept;

// An ISO 8601 instant as movie containers write it: "YYYY-MM-DD[T ]HH:MM:SS[.fraction]" followed
// by "Z", "+HH:MM", "+HHMM" or nothing (read as UTC, as QuickTime stores it). Dates in the
// containers' epochs (1904-01-01 and 1970-01-01, written by tools that leave the date unset)
// are absent.
std::optional<double> parseIso8601(std::string_view text) noexcept;

// An ISO 6709 location as QuickTime stores it, "+37.7858-122.4064+012.000/": latitude and
// longitude in decimal degrees, altitude ignored. Values out of range are absent.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
};
std::optional<Coordinate> parseIso6709(std::string_view text) noexcept;

} // namespace MediaFactsReader

} // namespace harbory
