// The numbers a catalog file writes for resource types, media types, media subtypes and album
// subtypes (the catalog format's tables), and the engine's enums they stand for. Only the
// catalog reader uses them: everywhere else the enums are what a library object says.
//
// Pure functions; any thread.
#pragma once

#include "engine/photos/AssetCollection.h"
#include "engine/photos/AssetResource.h"
#include "engine/photos/PhotoAsset.h"

#include <cstdint>

namespace harbory::CatalogNumbers {

// 1 photo … 13 photoProxy; any other number is ResourceType::other.
ResourceType resourceType(std::int64_t number);
// 1 image, 2 video, 3 audio; any other number is MediaType::other.
MediaType mediaType(std::int64_t number);
// Bit 8 marks a Live Photo; the other bits name subtypes the engine does not read.
MediaSubtypes mediaSubtypes(std::uint64_t bits);
// 2 regular, 5 synced from a computer; any other number is AlbumSubtype::other.
AlbumSubtype albumSubtype(std::int64_t number);

} // namespace harbory::CatalogNumbers
