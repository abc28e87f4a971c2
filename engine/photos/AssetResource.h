// One resource of an asset (the original photo, a paired video, an edited rendering, ...), as
// the photo library lists it. Resources are handed out as shared pointers to immutable objects:
// the pointer's identity is the resource's identity, so two roles that resolve to the same
// resource compare equal by address. Its handle leads the library that listed it back to its own
// record of where the bytes are.
//
// Values are immutable once published; any thread may read them.
#pragma once

#include "engine/photos/LibraryHandle.h"
#include "engine/photos/PackedDigest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

// What a resource is to its asset. Libraries map their own kinds onto these; the engine picks
// an asset's files by them (ResourceSelection).
enum class ResourceType : std::uint8_t {
    photo,
    video,
    audio,
    alternatePhoto,
    fullSizePhoto,
    fullSizeVideo,
    adjustmentData,
    adjustmentBasePhoto,
    pairedVideo,
    fullSizePairedVideo,
    adjustmentBasePairedVideo,
    adjustmentBaseVideo,
    photoProxy,
    // A kind the library names but the engine does not know: it plays no role, and stands in
    // as the primary resource only when an asset has neither a photo nor a video.
    other,
};

// The type's name as written in code ("fullSizePhoto"), for messages and test output.
std::string_view resourceTypeName(ResourceType type);

// A library makes one per file, by the hundred thousand for a large library, so the members are
// ordered to leave little padding between them.
struct AssetResource {
    ResourceType type = ResourceType::photo;
    // Camera sensor data (DNG, CR2, NEF, ...), as the library knows it: checked by its size,
    // since the pixel size the library reports describes the developed image.
    bool isRaw = false;
    std::string originalFilename;
    // Uniform type identifier such as "public.heic"; empty when the library does not say.
    std::string uniformTypeIdentifier;
    // What the library reports under "fileSize"; absent when it does not know. It may differ
    // from the size of the bytes the library eventually writes.
    std::optional<std::int64_t> fileSize;

    // The bytes the library writes for this resource, when it knows them without reading them
    // again: their count and ContentHash's digest of them. The engine then finds a file it
    // archived earlier with the same bytes instead of copying them once more.
    struct KnownContent {
        std::int64_t bytes = 0;
        PackedDigest digest;
        // The library read these very bytes as an image (MetadataInspector accepted them as
        // complete, with a size of at least 1×1): a copy with the same digest needs only its
        // header read to be checked.
        bool wholeImage = false;
    };
    std::optional<KnownContent> knownContent;

    // The listing library's record of the resource; empty for one that no library issued.
    LibraryHandle handle;
};

using ResourcePtr = std::shared_ptr<const AssetResource>;
// An asset's resources in the order the library returns them.
using ResourceList = std::vector<ResourcePtr>;

} // namespace harbory
