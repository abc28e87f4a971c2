/*
 * Checks that OptionalText converts to and from std::optional<std::string> and that a copy owns
 * its text.
 */
#include "engine/photos/OptionalText.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(OptionalTextTest, BehavesAsAnOptionalStringThatCopiesItsText) {
    OptionalText none;
    EXPECT_FALSE(none);
    EXPECT_EQ(std::optional<std::string>(none), std::nullopt);
    EXPECT_EQ(OptionalText(std::optional<std::string>()), none);

    OptionalText damaged = std::optional<std::string>("The file is cut short.");
    ASSERT_TRUE(damaged);
    EXPECT_EQ(*damaged, "The file is cut short.");
    EXPECT_EQ(std::optional<std::string>(damaged), "The file is cut short.");

    OptionalText copy = damaged;
    // Clearing the source after copying shows that the two share no state: the copy must still
    // hold its 22 characters.
    damaged = std::nullopt;
    EXPECT_FALSE(damaged);
    ASSERT_TRUE(copy) << "a copy keeps its own text";
    EXPECT_EQ(copy->size(), 22u);
    EXPECT_EQ(copy, OptionalText("The file is cut short."));
    EXPECT_FALSE(copy == OptionalText("other"));
    EXPECT_FALSE(copy == none);

    OptionalText empty = std::string();
    EXPECT_TRUE(empty) << "an empty text is still a text";
    EXPECT_FALSE(empty == none);
    // Assigning an object to itself must not release the text before it has been copied.
    copy = copy;
    EXPECT_EQ(*copy, "The file is cut short.");
}

} // namespace
} // namespace harbory
