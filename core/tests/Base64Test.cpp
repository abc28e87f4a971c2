#include "core/Base64.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::encode(bytesOf(c.plain)), c.encoded) << c.plain;
        EXPECT_EQ(Base64::decode(c.encoded), bytesOf(c.plain)) << c.encoded;
    }
}

TEST(Base64, EveryByteValueRoundTripsWithPlusAndSlash) {
    std::vector<std::uint8_t> all;
    for (int value = 0; value < 256; ++value) {
        all.push_back(static_cast<std::uint8_t>(value));
    }
    for (size_t length : {all.size(), all.size() - 1, all.size() - 2}) {
        std::vector<std::uint8_t> bytes(all.begin(), all.begin() + static_cast<long>(length));
        std::string text = Base64::encode(bytes);
        EXPECT_EQ(Base64::decode(text), bytes) << length;
    }
    EXPECT_EQ(Base64::encode({0xFB, 0xFF, 0xBF}), "+/+/");
}

TEST(Base64, RejectsAnythingButCanonicalPaddedText) {
    const char* rejected[] = {
        "Zg",       // padding missing
        "Zg=",      // length not a multiple of four
        "Z===",     // three padding characters
        "=Zg=",     // padding at the start
        "Zg==Zg==", // padding in the middle
        "Zm9v\n",   // line break
        "Zm 9v",    // space
        "Zm9-",     // URL-safe alphabet
        "Zm9_",     // URL-safe alphabet
        "Zh==",     // non-zero bits under the padding
        "Zm9=",     // non-zero bits under the padding
        "Zm9v\xC3\xA9"
        "A=", // non-ASCII bytes
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(Base64::decode(text).has_value()) << text;
    }
}

} // namespace
} // namespace harbory
