/*
 * Checks that PackedDigest turns a 32-digit lower-case hex text into a digest that gives the same
 * text back, and turns other texts into one empty digest that matches nothing.
 */
#include "engine/photos/PackedDigest.h"

#include "core/ContentHash.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(PackedDigestTest, ContentHashDigestsComeBackAsTheSameText) {
    for (const char* bytes : {"", "a", "the movie's bytes", "\xff\x00\x10"}) {
        const std::string hex = ContentHash::of(bytes);
        const PackedDigest digest(hex);
        EXPECT_FALSE(digest.empty()) << hex;
        EXPECT_EQ(digest.hex(), hex);
        EXPECT_TRUE(digest.matches(hex));
        // One more byte of content gives another digest, so matches has to compare values and not
        // just accept well-formed text.
        EXPECT_FALSE(digest.matches(ContentHash::of(std::string(bytes) + "x"))) << hex;
    }
    EXPECT_EQ(PackedDigest("00000000000000000000000000000000").hex(),
              "00000000000000000000000000000000")
        << "a digest of zero bytes is still a digest";
}

// Texts ContentHash never writes can match no file: they are kept as no digest at all.
TEST(PackedDigestTest, TextsThatAreNoDigestGiveTheEmptyDigest) {
    struct Case {
        const char* name;
        const char* text;
    };
    // Each text misses the accepted form in one respect: 31, 33 or 64 digits, capitals, or a final
    // g.
    const Case cases[] = {
        {"empty", ""},
        {"one digit short", "0123456789abcdef0123456789abcde"},
        {"one digit long", "0123456789abcdef0123456789abcdef0"},
        {"upper case", "0123456789ABCDEF0123456789abcdef"},
        {"not hex", "0123456789abcdef0123456789abcdeg"},
        {"SHA-256 length", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const Case& c : cases) {
        const PackedDigest digest(c.text);
        EXPECT_TRUE(digest.empty()) << c.name;
        EXPECT_EQ(digest.hex(), "") << c.name;
        // An empty digest doesn't even match the text it was built from, so a damaged record can't
        // pass for a verified file.
        EXPECT_FALSE(digest.matches(c.text)) << c.name;
        EXPECT_FALSE(digest.matches("")) << c.name;
        EXPECT_EQ(digest, PackedDigest()) << c.name;
    }
}

} // namespace
} // namespace harbory
