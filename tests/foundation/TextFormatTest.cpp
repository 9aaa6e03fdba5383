#include <gtest/gtest.h>

#include "foundation/TextFormat.h"

namespace lumora {
namespace {

TEST(TextFormatTest, FillsNumberedPlacesAndKeepsTheRest) {
    EXPECT_EQ(FormatText("Layout_{0}.txt", {"12"}), "Layout_12.txt");
    EXPECT_EQ(FormatText("{1}/{0}/{1}", {"a", "b"}), "b/a/b");
    EXPECT_EQ(FormatText("push_{0}{2}", {"7"}), "push_7{2}");
    EXPECT_EQ(FormatText("{x} {} {", {"v"}), "{x} {} {");
}

}  // namespace
}  // namespace lumora
