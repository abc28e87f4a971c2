// A file beside an asset's own files that describes one of them: an editor's settings (an XMP
// sidecar, RawTherapee's .pp3, DxO's .dop, the phone's .AAE adjustments) or an export's metadata
// (Google Takeout's JSON). Sidecars travel with the asset into the archive, named after the
// archived file they describe, but they are not part of the asset: a changed sidecar is copied
// again on its own, and the asset's files are not.
//
// Values are immutable once published; any thread may read them.
#pragma once

#include "engine/photos/AssetResource.h"

#include <string>
#include <vector>

namespace harbory {

struct AssetSidecar {
    // The sidecar's bytes, written like any resource's through PhotoLibrary::writeResourceData;
    // its originalFilename is the sidecar's own name ("IMG_1234.CR2.xmp").
    ResourcePtr file;
    // The asset's resource the sidecar describes: one of PhotoLibrary::resources(asset).
    ResourcePtr describes;
    // Changes whenever the sidecar's bytes may have changed (its size and modification time in
    // a folder). Equal versions mean an unchanged sidecar that need not be read again.
    std::string version;
};

using SidecarList = std::vector<AssetSidecar>;

} // namespace harbory
