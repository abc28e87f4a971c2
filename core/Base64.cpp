/*
 * Turns bytes into text and back in groups of three bytes and four characters, each group passing
 * through one 24-bit integer. Both directions share the alphabet: encode indexes it, and decode
 * looks characters up in the reverse table built from it at compile time. decode gives up at the
 * first fault and returns no partial bytes.
 */
#include "core/Base64.h"

#include <array>

namespace harbory::Base64 {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int invalid = -1;

constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    // "=" stays invalid too, so padding passes only where decode skips the lookup.
    table.fill(invalid);
    for (size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> decodeTable = makeDecodeTable();

} // namespace

std::string encode(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) |
                              std::uint32_t{bytes[i + 2]};
        text += alphabet[(group >> 18) & 0x3F];
        text += alphabet[(group >> 12) & 0x3F];
        text += alphabet[(group >> 6) & 0x3F];
        text += alphabet[group & 0x3F];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing low bytes stay zero, as decode demands. The single byte 0x4D splits into
        // 010011 and 010000, giving "TQ==".
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            group |= std::uint32_t{bytes[i + 1]} << 8;
        }
        text += alphabet[(group >> 18) & 0x3F];
        text += alphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // The text is a non-empty multiple of four here, so the second-last character exists.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t padded = last ? padding : 0;
        std::uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            // Only the counted final positions skip the table: in "A=B=" the first "=" is looked
            // up and rejected.
            int value = j < 4 - padded ? decodeTable[static_cast<unsigned char>(text[i + j])] : 0;
            if (value == invalid) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padded < 2) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        }
        if (padded < 1) {
            bytes.push_back(static_cast<std::uint8_t>(group));
        }
        // Non-zero bits under the padding would let two texts decode to the same bytes.
        std::uint32_t unused = padded == 2 ? 0xFFFF : padded == 1 ? 0xFF : 0;
        // "TR==" gives the group 0x4D1000; its low 16 bits are 0x1000, so it is refused, while
        // "TQ==" passes.
        if ((group & unused) != 0) {
            return std::nullopt;
        }
    }
    return bytes;
}

} // namespace harbory::Base64
