/*
 * Checks IdentifierSet as an exact membership test: repeats collapse, near misses are refused, and
 * equality ignores order. Sets come from initializer lists or, for the large case, from a Builder.
 */
#include "engine/IdentifierSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harbory {
namespace {

TEST(IdentifierSetTest, AnswersExactlyTheIdentifiersGiven) {
    const IdentifierSet set{"B4F12E27-1DA4", "a", "", "ab", "a", "é/2023"};
    EXPECT_EQ(set.size(), 5u) << "a repeat counts once";
    for (const char* present : {"B4F12E27-1DA4", "a", "", "ab", "é/2023"}) {
        EXPECT_TRUE(set.contains(present)) << present;
    }
    // Each differs from a member only slightly, by case, a leading space, a repeated letter or a
    // missing last character, so neither folding nor prefix matching would pass.
    for (const char* absent : {"b4f12e27-1da4", "A", "aa", "b", " a", "B4F12E27-1DA"}) {
        EXPECT_FALSE(set.contains(absent)) << absent;
    }
    EXPECT_TRUE(IdentifierSet().empty());
    EXPECT_FALSE(IdentifierSet().contains(""));
}

// Enough identifiers that many share a first slot in the table.
TEST(IdentifierSetTest, ManyIdentifiersAreAllFoundAndOthersNot) {
    std::vector<std::string> every;
    for (int i = 0; i < 20000; ++i) {
        every.push_back("id-" + std::to_string(i));
    }
    const IdentifierSet evens = [&] {
        IdentifierSet::Builder builder;
        for (std::size_t i = 0; i < every.size(); i += 2) {
            builder.add(every[i]);
        }
        // build is called on an rvalue, so the builder is given up here.
        return std::move(builder).build();
    }();
    // Only even positions were added: 10000 of 20000.
    ASSERT_EQ(evens.size(), every.size() / 2);
    for (std::size_t i = 0; i < every.size(); ++i) {
        ASSERT_EQ(evens.contains(every[i]), i % 2 == 0) << every[i];
    }
}

TEST(IdentifierSetTest, EqualSetsAreEqualWhateverTheOrder) {
    EXPECT_EQ((IdentifierSet{"x", "y", "z"}), (IdentifierSet{"z", "x", "y", "x"}));
    EXPECT_FALSE((IdentifierSet{"x", "y"}) == (IdentifierSet{"x", "z"}));
    // One set contains the other, so comparing in a single direction would not be enough.
    EXPECT_FALSE((IdentifierSet{"x"}) == (IdentifierSet{"x", "y"}));
    EXPECT_EQ(IdentifierSet(), IdentifierSet{});
}

} // namespace
} // namespace harbory
