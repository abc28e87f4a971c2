/*
 * Decides whether a type identifier names a camera-RAW image by comparing it with a fixed table,
 * ignoring letter case.
 */
#include "engine/RawImageTypes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace harbory {

namespace {

// The identifiers the platform declares as conforming to public.camera-raw-image.
constexpr std::array<std::string_view, 37> rawImageTypes = {
    "public.camera-raw-image",
    "com.adobe.raw-image",
    "com.apple.raw-image",
    "com.canon.crw-raw-image",
    "com.canon.cr2-raw-image",
    "com.canon.cr3-raw-image",
    "com.canon.tif-raw-image",
    "com.dxo.raw-image",
    "com.epson.raw-image",
    "com.fuji.raw-image",
    "com.gopro.raw-image",
    "com.hasselblad.3fr-raw-image",
    "com.hasselblad.fff-raw-image",
    "com.hasselblad.raw-image",
    "com.kodak.raw-image",
    "com.konicaminolta.raw-image",
    "com.leafamerica.raw-image",
    "com.leica.raw-image",
    "com.leica.rwl-raw-image",
    "com.mamiya.raw-image",
    "com.nikon.raw-image",
    "com.nikon.nrw-raw-image",
    "com.olympus.raw-image",
    "com.olympus.or-raw-image",
    "com.olympus.sr-raw-image",
    "com.panasonic.raw-image",
    "com.panasonic.rw2-raw-image",
    "com.pentax.raw-image",
    "com.phaseone.raw-image",
    "com.samsung.raw-image",
    "com.sigma.raw-image",
    "com.sony.raw-image",
    "com.sony.arw-raw-image",
    "com.sony.sr2-raw-image",
    "com.sony.srf-raw-image",
    "com.arri.raw-image",
    "com.blackmagic-design.raw-image",
};

// The size test must come first, since std::equal takes its length from the first range alone and
// would read past a shorter second one. The casts to unsigned char keep std::tolower defined for
// bytes above 127.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Only whole identifiers match, not prefixes or file extensions. The table's declared size must
// equal its number of entries: a larger one would leave empty views at the end, and the empty
// identifier would then count as RAW.
bool isRawImageType(std::string_view uniformTypeIdentifier) {
    return std::any_of(rawImageTypes.begin(), rawImageTypes.end(), [&](std::string_view type) {
        return equalIgnoringAsciiCase(type, uniformTypeIdentifier);
    });
}

} // namespace harbory
