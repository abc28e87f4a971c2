/*
 * Checks that isRawImageType accepts camera raw type identifiers and refuses others, judging the
 * identifier as a whole.
 */
#include "engine/RawImageTypes.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(RawImageTypesTest, RecognisesCameraRawTypes) {
    // The last entry repeats the Canon CR2 identifier in mixed case, since letter case must not
    // matter.
    for (const char* type :
         {"public.camera-raw-image",  "com.adobe.raw-image",     "com.canon.cr2-raw-image",
          "com.canon.cr3-raw-image",  "com.canon.crw-raw-image", "com.nikon.raw-image",
          "com.nikon.nrw-raw-image",  "com.sony.arw-raw-image",  "com.sony.sr2-raw-image",
          "com.sony.raw-image",       "com.fuji.raw-image",      "com.olympus.raw-image",
          "com.olympus.or-raw-image", "com.panasonic.raw-image", "com.panasonic.rw2-raw-image",
          "com.pentax.raw-image",     "com.leica.raw-image",     "com.hasselblad.3fr-raw-image",
          "com.phaseone.raw-image",   "com.samsung.raw-image",   "COM.Canon.CR2-Raw-Image"}) {
        EXPECT_TRUE(isRawImageType(type)) << type;
    }
}

TEST(RawImageTypesTest, RejectsOtherAndUnknownTypes) {
    // Besides ordinary types there are near misses: a known identifier with a suffix, one without
    // its last letter, and the bare ending. None may match.
    for (const char* type :
         {"", "public.jpeg", "public.heic", "public.png", "public.tiff", "public.image",
          "com.apple.quicktime-movie", "public.mpeg-4", "dyn.ah62d4rv4ge80k5pwsm",
          "com.adobe.raw-image.extra", "raw-image", "com.canon.cr2-raw-imag"}) {
        EXPECT_FALSE(isRawImageType(type)) << type;
    }
}

} // namespace
} // namespace harbory
