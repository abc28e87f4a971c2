// One asset of a photo library as the engine and the controller see it: the facts the library
// reports, read-only after the library created it. Its handle leads the library back to its own
// record of what answers later requests about the asset (its resources, its render source).
//
// Values are immutable once published; any thread may read them.
#pragma once

#include "core/DateSource.h"
#include "engine/photos/LibraryHandle.h"
#include "engine/photos/OptionalText.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace harbory {

enum class MediaType : std::uint8_t {
    image,
    video,
    audio,
    // A kind the library names but the engine does not know; treated as not a video.
    other,
};

// The subtypes the engine reads; a library's others are not kept.
enum class MediaSubtype : std::uint8_t {
    livePhoto,
};

// A set of MediaSubtype values.
class MediaSubtypes {
public:
    constexpr MediaSubtypes() = default;
    constexpr MediaSubtypes(std::initializer_list<MediaSubtype> subtypes) {
        for (const MediaSubtype subtype : subtypes) {
            add(subtype);
        }
    }

    constexpr bool has(MediaSubtype subtype) const { return (bits_ & bit(subtype)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void add(MediaSubtype subtype) { bits_ |= bit(subtype); }

    constexpr bool operator==(const MediaSubtypes&) const = default;

private:
    static constexpr std::uint8_t bit(MediaSubtype subtype) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(subtype));
    }

    std::uint8_t bits_ = 0;
};

struct GeoLocation {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoLocation&) const = default;
};

// The note of an original that is not a complete image (PhotoAsset::originalDamage): a library
// that read the file says so when it lists it; for one listed unread (originalUnchecked), the
// engine says so once the check of its copy finds it.
inline constexpr std::string_view incompleteImageNote =
    "The original is not a complete image (it cannot be read as one); it was copied as it is.";

// A library may hold one per asset for as long as it is open (a photo folder's does), so the
// members are ordered to leave no padding between them: the small ones last.
struct PhotoAsset {
    // Stable for the life of the library; the ledger's key (unless provisionalIdentifier).
    std::string localIdentifier;
    // Seconds since 1970-01-01T00:00:00Z; absent when the library has no date.
    std::optional<double> creationDate;
    std::optional<double> modificationDate;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::optional<GeoLocation> location;
    // Set when the library found that the original is not a complete image or movie (empty,
    // cut short, unreadable to the decoders): a sentence saying so. Such an original is still
    // archived as it is, byte for byte, and checked by its size instead of by decoding it.
    OptionalText originalDamage;
    // The library's record of the asset; empty for one that no library issued.
    LibraryHandle handle;
    // Where creationDate came from: a library that keeps its own record says `library`; the
    // folder library says which of the file's sources it used, so guessed dates can be found.
    DateSource dateSource = DateSource::library;
    MediaType mediaType = MediaType::image;
    MediaSubtypes mediaSubtypes;
    bool isHidden = false;
    bool isFavorite = false;
    // localIdentifier is provisional: the library has not read the asset's files whole yet and
    // identifies assets by their contents. It is unique among the listing's assets and stays the
    // same while its files keep their places, so it serves for claims and failure rows, but it is
    // not what the ledger keeps of an archived asset: PhotoLibrary::settledIdentifier gives that
    // one.
    bool provisionalIdentifier = false;
    // The library listed the original without reading it whole, so originalDamage cannot tell
    // whether it is complete: the check of its copy, which holds the very bytes the library
    // read, tells instead.
    bool originalUnchecked = false;

    bool isVideo() const { return mediaType == MediaType::video; }
    bool isLivePhoto() const { return mediaSubtypes.has(MediaSubtype::livePhoto); }

    // This asset under the lasting identifier its library settled for it.
    PhotoAsset settledAs(std::string lasting) const {
        PhotoAsset settled = *this;
        settled.localIdentifier = std::move(lasting);
        settled.provisionalIdentifier = false;
        return settled;
    }
};

} // namespace harbory
