#include "engine/photos/LibraryLocation.h"

#include "engine/photos/CatalogLibrary.h"

#include <stdexcept>

namespace harbory {

bool isCatalogLocation(const std::string& location) {
    return location.size() >= 5 && location.ends_with(".json");
}

std::shared_ptr<PhotoLibrary> openPhotoLibrary(const std::string& location) {
    if (isCatalogLocation(location)) {
        return std::make_shared<CatalogLibrary>(location);
    }
    throw std::runtime_error("\"" + location +
                             "\" is not a catalog file: photo folders cannot be read by this "
                             "build yet; give a catalog file ending in .json");
}

} // namespace harbory
