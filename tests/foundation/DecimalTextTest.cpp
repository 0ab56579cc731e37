#include "foundation/DecimalText.h"

#include <gtest/gtest.h>

namespace {

TEST(DecimalText, NumbersWholeNumbersAndIntegers)
{
    struct Case
    {
        const char* text;
        bool decimal;
        bool whole;
        bool integer;
    };
    const Case cases[] = {
        {"8", true, true, true},
        {"+8", true, true, true},
        {"-8", true, true, true},
        {"08", true, true, true},
        {"8.0", true, true, false},
        {"8.", true, true, false},
        {"1e3", true, true, false},
        {"1E+3", true, true, false},
        {"1250e-2", true, false, false},
        {"1200e-2", true, true, false},
        {".5e1", true, true, false},
        {"0.5", true, false, false},
        {".5", true, false, false},
        {"1e-3", true, false, false},
        {"0e-5", true, true, false},
        {"1e400", true, true, false},
        {"1e-400", true, false, false},
        {"1e99999999999999999999", true, true, false},
        {"", false, false, false},
        {"+", false, false, false},
        {".", false, false, false},
        {"e3", false, false, false},
        {"1e", false, false, false},
        {"1e+", false, false, false},
        {"1.2.3", false, false, false},
        {" 8", false, false, false},
        {"8 ", false, false, false},
        {"8abc", false, false, false},
        {"0x10", false, false, false},
        {"inf", false, false, false},
        {"nan", false, false, false},
        {"--8", false, false, false},
        {"1,5", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Oskavi::IsDecimalNumber(c.text), c.decimal) << '"' << c.text << '"';
        EXPECT_EQ(Oskavi::IsWholeDecimalNumber(c.text), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(Oskavi::IsIntegerText(c.text), c.integer) << '"' << c.text << '"';
    }
}

} // namespace
