/*
 * Translates a catalog's numbers into the engine's enums through a table, switches and a bit test.
 * Unlisted numbers fall back to the enum's "other" value instead of failing, and unread subtype
 * bits are dropped.
 */
#include "engine/photos/CatalogNumbers.h"

#include <array>

namespace harbory::CatalogNumbers {

namespace {

// Indexed by the catalog's number less one.
constexpr std::array<ResourceType, 13> resourceTypes{
    ResourceType::photo,
    ResourceType::video,
    ResourceType::audio,
    ResourceType::alternatePhoto,
    ResourceType::fullSizePhoto,
    ResourceType::fullSizeVideo,
    ResourceType::adjustmentData,
    ResourceType::adjustmentBasePhoto,
    ResourceType::pairedVideo,
    ResourceType::fullSizePairedVideo,
    ResourceType::adjustmentBasePairedVideo,
    ResourceType::adjustmentBaseVideo,
    ResourceType::photoProxy,
};

// A mask, not a bit position: 8 is the fourth-lowest bit.
constexpr std::uint64_t livePhotoBit = 8;

} // namespace

ResourceType resourceType(std::int64_t number) {
    // Checked while still signed, so zero and negatives never become huge indexes. 13 reads the
    // last entry, at index 12; 14 is already other.
    if (number < 1 || number > static_cast<std::int64_t>(resourceTypes.size())) {
        return ResourceType::other;
    }
    return resourceTypes[static_cast<std::size_t>(number - 1)];
}

MediaType mediaType(std::int64_t number) {
    switch (number) {
    case 1:
        return MediaType::image;
    case 2:
        return MediaType::video;
    case 3:
        return MediaType::audio;
    default:
        return MediaType::other;
    }
}

MediaSubtypes mediaSubtypes(std::uint64_t bits) {
    MediaSubtypes subtypes;
    // Tests the one bit, so 10 (8 + 2) still marks a Live Photo, while 2 alone doesn't.
    if ((bits & livePhotoBit) != 0) {
        subtypes.add(MediaSubtype::livePhoto);
    }
    return subtypes;
}

AlbumSubtype albumSubtype(std::int64_t number) {
    switch (number) {
    case 2:
        return AlbumSubtype::regular;
    case 5:
        return AlbumSubtype::syncedFromComputer;
    default:
        return AlbumSubtype::other;
    }
}

} // namespace harbory::CatalogNumbers
