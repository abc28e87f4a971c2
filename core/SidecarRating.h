// The star rating an XMP sidecar gives its photo (xmp:Rating, as darktable, digiKam and other
// editors write it): 0 to 5, or none when the text holds no rating in that range (-1, "rejected",
// is none as well).
//
// A pure function of the file's text (the caller reads it); it never throws and any thread may
// call it.
#pragma once

#include <optional>
#include <string_view>

namespace harbory::SidecarRating {

std::optional<int> fromXmp(std::string_view text) noexcept;

} // namespace harbory::SidecarRating
