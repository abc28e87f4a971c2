/*
 * Maps each resource type to a fixed name; the views point at string literals, so they stay valid
 * for the whole run.
 */
#include "engine/photos/AssetResource.h"

namespace harbory {

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// type without a name here.
std::string_view resourceTypeName(ResourceType type) {
    switch (type) {
    case ResourceType::photo:
        return "photo";
    case ResourceType::video:
        return "video";
    case ResourceType::audio:
        return "audio";
    case ResourceType::alternatePhoto:
        return "alternatePhoto";
    case ResourceType::fullSizePhoto:
        return "fullSizePhoto";
    case ResourceType::fullSizeVideo:
        return "fullSizeVideo";
    case ResourceType::adjustmentData:
        return "adjustmentData";
    case ResourceType::adjustmentBasePhoto:
        return "adjustmentBasePhoto";
    case ResourceType::pairedVideo:
        return "pairedVideo";
    case ResourceType::fullSizePairedVideo:
        return "fullSizePairedVideo";
    case ResourceType::adjustmentBasePairedVideo:
        return "adjustmentBasePairedVideo";
    case ResourceType::adjustmentBaseVideo:
        return "adjustmentBaseVideo";
    case ResourceType::photoProxy:
        return "photoProxy";
    case ResourceType::other:
        return "other";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "other";
}

} // namespace harbory
