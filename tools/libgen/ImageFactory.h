// Makes the bytes of generated pictures: JPEG through libjpeg, PNG through libpng, and a
// RAW-like file (a small uncompressed TIFF carrying a DNG version tag) that stands in for a
// camera RAW, which the archive checks by size only. Encoding a big picture is the slow part of
// generating a library, so each distinct (size, format, variant) is encoded once and reused;
// callers make the files distinct by adding a marker. One instance per thread.
#pragma once

#include "tools/libgen/LibraryPlan.h"

#include <map>
#include <string>
#include <tuple>

namespace harbory::libgen {

class ImageFactory {
public:
    // A picture of exactly width x height pixels: a gradient with a disc, grain for JPEG.
    // The reference stays valid for the life of the factory. Throws GeneratorError.
    const std::string& picture(int width, int height, ImageFormat format, int variant);

    // The picture with `marker` added as a JPEG comment or a PNG text chunk, so that two
    // assets never share bytes (a folder library treats identical files as one asset).
    std::string markedPicture(int width, int height, ImageFormat format, int variant,
                              const std::string& marker);

    // A RAW-like file for a width x height photo: a baseline TIFF whose image is a small
    // preview, with the DNG version tag and `description` as its image description.
    static std::string rawLike(int width, int height, int variant, const std::string& description);

    // `jpeg` with a comment segment after its JFIF header. Throws GeneratorError when `jpeg`
    // does not start with a JPEG marker.
    static std::string withJpegComment(const std::string& jpeg, const std::string& comment);

    // `png` with a tEXt chunk after its IHDR chunk. Throws GeneratorError when `png` is not a
    // PNG.
    static std::string withPngText(const std::string& png, const std::string& keyword,
                                   const std::string& text);

private:
    std::map<std::tuple<int, int, int, int>, std::string> cache_;
};

} // namespace harbory::libgen
