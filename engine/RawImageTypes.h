// Recognises camera-RAW images by their uniform type identifier: how the catalog reader tells the
// engine which of its resources are RAW (AssetResource::isRaw), so that such an original is
// verified by its size instead of by a pixel size the library reports for the developed image.
//
// Pure; safe on any thread.
#pragma once

#include <string_view>

namespace harbory {

// True for the generic camera-RAW type and the vendor RAW types that conform to it (DNG, CR2,
// CR3, NEF, ARW, RAF, ORF, RW2, ...). Identifiers compare without regard to ASCII letter case, as
// the platform compares them. Unknown identifiers, including the empty one, are not RAW.
bool isRawImageType(std::string_view uniformTypeIdentifier);

} // namespace harbory
