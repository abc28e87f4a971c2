// Opens the photo library a location names: a path ending in ".json" is a catalog library;
// any other path is a photo folder. Any thread may call it.
#pragma once

#include "engine/photos/PhotoLibrary.h"

#include <memory>
#include <string>

namespace harbory {

bool isCatalogLocation(const std::string& location);

// A folder location opens a FolderLibrary that takes the location as confirmed; a folder that
// does not exist (yet) opens too and reports access denied. Throws an error whose what() names
// the location and the problem when the library cannot be opened (a missing or unreadable
// catalog, an existing file that is not a catalog).
std::shared_ptr<PhotoLibrary> openPhotoLibrary(const std::string& location);

} // namespace harbory
