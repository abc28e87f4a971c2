/*
 * Translates between DateSource values and their words through one table, so the two directions
 * cannot disagree; a new enumerator needs a row there and a larger array size.
 */
#include "core/DateSource.h"

#include <array>
#include <utility>

namespace harbory {

namespace {

constexpr std::array<std::pair<DateSource, std::string_view>, 5> names{{
    {DateSource::library, "library"},
    {DateSource::embedded, "embedded"},
    {DateSource::sidecar, "sidecar"},
    {DateSource::fileName, "file-name"},
    {DateSource::fileTime, "file-time"},
}};

} // namespace

std::string_view dateSourceName(DateSource source) noexcept {
    for (const auto& [value, name] : names) {
        if (value == source) {
            return name;
        }
    }
    // Reached only by a value without a row, such as a number cast to the enum.
    return "library";
}

std::optional<DateSource> dateSourceFromName(std::string_view name) noexcept {
    for (const auto& [value, text] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace harbory
