// The capture time that a file beside a photo states for it (SidecarNames says which files
// those are): an XMP sidecar's date, in EmbeddedDate's XMP order, or a Google Takeout JSON
// file's photoTakenTime (seconds since 1970, UTC). Readings carry the source `sidecar`.
//
// Pure functions of the file's text (the caller reads it); they never throw and any thread may
// call them. A text that is not of its kind or holds no believable date
// (CaptureTime::plausible at `now`) gives none.
#pragma once

#include "core/CaptureTime.h"
#include "core/Timestamp.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace harbory::SidecarDate {

// Sidecars hold a few kilobytes; a file far larger is something else and is not read.
inline constexpr std::size_t largestSidecar = 4 * 1024 * 1024;

std::optional<CaptureTime> fromXmp(std::string_view text, Timestamp now) noexcept;
std::optional<CaptureTime> fromTakeout(std::string_view text, Timestamp now) noexcept;

} // namespace harbory::SidecarDate
