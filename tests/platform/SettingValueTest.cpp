/*
 * Checks the readers that turn a stored setting of any kind into text, an integer, a real number
 * or a flag, with a default instead of an error where no conversion fits.
 */
#include <gtest/gtest.h>

#include "platform/SettingValue.h"

namespace lumora::platform {
namespace {

struct ConversionCase {
    OptionalSetting value;
    std::string text;
    std::int32_t integer;
    double real;
    bool flag;
};

TEST(SettingValueTest, ReadersConvertEveryKindAndTreatAbsentAsDefault) {
    // Numbers in text may have spaces around them, but the text form keeps them. The text "1920.5"
    // gives the integer 0, as it is not a whole number, while the stored real 2.5 is cut to 2.
    const std::vector<ConversionCase> cases{
        {std::nullopt, "", 0, 0.0, false},
        {std::string("True"), "True", 0, 0.0, true},
        {std::string("false"), "false", 0, 0.0, false},
        {std::string(" 42 "), " 42 ", 42, 42.0, false},
        {std::string("1920.5"), "1920.5", 0, 1920.5, false},
        {std::string("garbage"), "garbage", 0, 0.0, false},
        {std::int32_t{7}, "7", 7, 7.0, true},
        {2.5, "2.5", 2, 2.5, true},
        {true, "True", 1, 1.0, true},
        {SettingValue{SettingComposite{}}, "", 0, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToText(c.value), c.text);
        EXPECT_EQ(ToInt32(c.value), c.integer);
        EXPECT_DOUBLE_EQ(ToDouble(c.value), c.real);
        EXPECT_EQ(ToBoolean(c.value), c.flag);
    }
}

}  // namespace
}  // namespace lumora::platform
