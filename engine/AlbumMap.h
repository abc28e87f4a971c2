// The map from asset local identifier to the titles of the user's albums that hold the asset,
// each title once, in the order the albums were met. It becomes the engine's albumsByID and the
// albums of each ledger record. An asset in no album has no entry.
//
// buildAlbumMap reads the photo library and may run on any background thread.
#pragma once

#include "engine/photos/PhotoLibrary.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace harbory {

using AlbumMap = std::unordered_map<std::string, std::vector<std::string>>;

// Only regular and synced albums with a non-empty title count; smart albums, shared albums,
// folders and untitled albums contribute nothing. Titles are kept as the library gives them.
AlbumMap buildAlbumMap(const PhotoLibrary& library);

} // namespace harbory
