/*
 * Converts between a digest's 32 hex digits and its 16 bytes, high digit first: "af" becomes 10 *
 * 16 + 15 = 175. Text of another length, or with an upper-case letter, leaves the object empty.
 */
#include "engine/photos/PackedDigest.h"

namespace harbory {

namespace {

constexpr std::string_view digits = "0123456789abcdef";

int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

PackedDigest::PackedDigest(std::string_view hex) {
    if (hex.size() != 2 * bytes_.size()) {
        return;
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digitValue(hex[2 * i]);
        const int low = digitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return;
        }
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    // Stored only once every digit has passed, so rejected text leaves zero bytes and equals a
    // default digest.
    bytes_ = bytes;
    set_ = true;
}

std::string PackedDigest::hex() const {
    std::string text;
    if (!set_) {
        return text;
    }
    text.reserve(2 * bytes_.size());
    for (const std::uint8_t byte : bytes_) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

bool PackedDigest::matches(std::string_view hex) const {
    // Malformed text parses to the empty digest, which would equal an empty *this without the set_
    // test.
    return set_ && PackedDigest(hex) == *this;
}

} // namespace harbory
