#include "engine/photos/LibraryLocation.h"

#include "engine/photos/CatalogLibrary.h"
#include "engine/photos/FolderLibrary.h"

#include <stdexcept>

namespace harbory {

bool isCatalogLocation(const std::string& location) {
    return location.size() >= 5 && location.ends_with(".json");
}

std::shared_ptr<PhotoLibrary> openPhotoLibrary(const std::string& location, FolderChanges changes) {
    if (isCatalogLocation(location)) {
        return std::make_shared<CatalogLibrary>(location);
    }
    std::error_code error;
    const auto status = std::filesystem::status(location, error);
    if (location.empty() ||
        (std::filesystem::exists(status) && !std::filesystem::is_directory(status))) {
        throw std::runtime_error("\"" + location +
                                 "\" is neither a photo folder nor a catalog file ending in .json");
    }
    // The caller names the location itself, which is the confirmation a folder library waits
    // for. A folder that is missing right now (a disk not mounted) reports access denied.
    FolderLibrary::Options options;
    options.confirmed = true;
    options.watchChanges = changes == FolderChanges::watched;
    return std::make_shared<FolderLibrary>(location, options);
}

} // namespace harbory
