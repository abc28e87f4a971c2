// What the integrity checks learn from an image file's header. Plain value; safe on any thread.
#pragma once

#include <cstdint>

namespace harbory {

struct ImageMetadata {
    // Size of the file's first (primary) image as stored, before any orientation is applied;
    // 0 when the file does not say.
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    // True when the EXIF data holds a DateTimeOriginal entry stored as text.
    bool hasExifDate = false;

    bool operator==(const ImageMetadata&) const = default;
};

} // namespace harbory
