// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks) for the
// opaque byte strings kept in the application's JSON files. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbory::Base64 {

std::string encode(const std::vector<std::uint8_t>& bytes);

// Strict decoding: the length must be a multiple of four, only the alphabet may appear, "="
// only as one or two final padding characters, and the bits the padding leaves unused must be
// zero. Anything else (whitespace and line breaks included) gives no value, so one text has
// exactly one meaning.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace harbory::Base64
