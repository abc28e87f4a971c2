/*
 * Parses sidecar text with Exiv2 and reduces its rating to a whole number, or none.
 */
#include "core/SidecarRating.h"

#include "core/MediaDecoders.h"

#include <exiv2/exiv2.hpp>
#include <string>

namespace harbory::SidecarRating {

std::optional<int> fromXmp(std::string_view text) noexcept {
    try {
        MediaDecoders::prepare();
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, std::string(text)) != 0) {
            return std::nullopt;
        }
        const auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
        if (found == xmp.end() || found->count() == 0) {
            return std::nullopt;
        }
        // Some editors write the rating as a decimal ("5.0").
        const float rating = found->toFloat();
        // The test is negated so that NaN, which fails both comparisons, is refused too.
        if (!(rating >= 0 && rating <= 5)) {
            return std::nullopt;
        }
        // Rounds to the nearest star: 4.6 becomes 5.1 and is cut to 5.
        return static_cast<int>(rating + 0.5f);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace harbory::SidecarRating
