// One asset of a photo library as the engine and the controller see it: the facts the library
// reports, read-only after the library created it. Adapters derive from it to keep what they need
// to answer later requests about the asset (its resources, its render source).
//
// Values are immutable once published; any thread may read them.
#pragma once

#include "core/DateSource.h"

#include <cstdint>
#include <optional>
#include <string>

namespace harbory {

// The library's media-type numbers.
namespace MediaType {
inline constexpr int image = 1;
inline constexpr int video = 2;
inline constexpr int audio = 3;
} // namespace MediaType

// Bits of PhotoAsset::mediaSubtypes that the engine reads.
namespace MediaSubtype {
inline constexpr std::uint64_t livePhoto = 8;
} // namespace MediaSubtype

struct GeoLocation {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoLocation&) const = default;
};

struct PhotoAsset {
    virtual ~PhotoAsset() = default;

    // Stable for the life of the library; the ledger's key.
    std::string localIdentifier;
    // Seconds since 1970-01-01T00:00:00Z; absent when the library has no date.
    std::optional<double> creationDate;
    // Where creationDate came from: a library that keeps its own record says `library`; the
    // folder library says which of the file's sources it used, so guessed dates can be found.
    DateSource dateSource = DateSource::library;
    std::optional<double> modificationDate;
    int mediaType = MediaType::image;
    std::uint64_t mediaSubtypes = 0;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    bool isHidden = false;
    bool isFavorite = false;
    std::optional<GeoLocation> location;
    // Set when the library found that the original is not a complete image or movie (empty,
    // cut short, unreadable to the decoders): a sentence saying so. Such an original is still
    // archived as it is, byte for byte, and checked by its size instead of by decoding it.
    std::optional<std::string> originalDamage;

    bool isVideo() const { return mediaType == MediaType::video; }
    bool isLivePhoto() const { return (mediaSubtypes & MediaSubtype::livePhoto) != 0; }
};

} // namespace harbory
