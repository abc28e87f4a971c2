// Opens the photo library a location names: a path ending in ".json" is a catalog library;
// any other path is a photo folder. Any thread may call it.
#pragma once

#include "engine/photos/PhotoLibrary.h"

#include <memory>
#include <string>

namespace harbory {

bool isCatalogLocation(const std::string& location);

// Whether a photo folder is observed for changes while the library is open.
enum class FolderChanges {
    // Each change marks the listing stale and tells the observers: for a program that shows
    // the library and keeps it open.
    watched,
    // Listed once, on the first fetch, and answered as listed: for one headless run, which
    // leaves what changes meanwhile to the next run (as any copying tool does) and saves the
    // watcher's own walk of every folder.
    listedOnce,
};

// A folder location opens a FolderLibrary that takes the location as confirmed; a folder that
// does not exist (yet) opens too and reports access denied. Throws an error whose what() names
// the location and the problem when the library cannot be opened (a missing or unreadable
// catalog, an existing file that is not a catalog).
std::shared_ptr<PhotoLibrary> openPhotoLibrary(const std::string& location,
                                               FolderChanges changes = FolderChanges::watched);

} // namespace harbory
