/*
 * Reads a capture time from sidecar text by two separate routes. XMP goes through Exiv2 and
 * EmbeddedDate and is relabelled afterwards, while Takeout JSON is taken apart here and gets its
 * source when the time is built. Each route catches everything, because both functions are
 * noexcept and an escaping exception would end the process.
 */
#include "core/SidecarDate.h"

#include "core/EmbeddedDate.h"
#include "core/MediaDecoders.h"

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace harbory::SidecarDate {

namespace {

std::optional<CaptureTime> asSidecar(std::optional<CaptureTime> time) {
    if (time) {
        time->source = DateSource::sidecar;
    }
    return time;
}

// Takeout writes the seconds as a string ("1672576496"); a number is taken as well.
std::optional<std::int64_t> seconds(const nlohmann::json& value) {
    // A number with a fraction or exponent is a float to the JSON library, so it fails this test
    // and the string test and gives none.
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first character it cannot use, so "1672576496Z" parses but is
    // refused for its leftover "Z". Empty text and values beyond int64 set the error instead.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace

std::optional<CaptureTime> fromXmp(std::string_view text, Timestamp now) noexcept {
    try {
        MediaDecoders::prepare();
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, std::string(text)) != 0) {
            return std::nullopt;
        }
        return asSidecar(EmbeddedDate::fromXmp(xmp, now));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<CaptureTime> fromTakeout(std::string_view text, Timestamp now) noexcept {
    try {
        const auto document = nlohmann::json::parse(text, nullptr, false);
        if (!document.is_object()) {
            return std::nullopt;
        }
        const auto taken = document.find("photoTakenTime");
        if (taken == document.end() || !taken->is_object() || !taken->contains("timestamp")) {
            return std::nullopt;
        }
        const auto value = seconds(taken->at("timestamp"));
        if (!value) {
            return std::nullopt;
        }
        const auto time =
            CaptureTime::fromInstant(static_cast<double>(*value), DateSource::sidecar);
        // fromInstant yields a time for whatever number was read, so belief in it is decided here.
        return time.plausible(now) ? std::optional(time) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace harbory::SidecarDate
