// Where an asset's capture date came from, so the guessed ones can be told from the ones the
// file states. Plain values; safe on any thread.
#pragma once

#include <optional>
#include <string_view>

namespace harbory {

enum class DateSource {
    // The photo library's own record (a catalog's field); adapters that read files use the others.
    library,
    // Metadata inside the photo or movie file (EXIF, XMP, IPTC, the container's creation time).
    embedded,
    // A file beside it that describes it: an XMP sidecar or a Google Takeout JSON file.
    sidecar,
    // A date written in the file's name by the app that made it.
    fileName,
    // The file's modification time: a guess, right only when nothing rewrote the file.
    fileTime,
};

// A stable lower-case word for files and reports: "library", "embedded", "sidecar",
// "file-name", "file-time".
std::string_view dateSourceName(DateSource source) noexcept;

// The source named by dateSourceName; none for any other text.
std::optional<DateSource> dateSourceFromName(std::string_view name) noexcept;

} // namespace harbory
