/*
 * Tests Rectangle's border growth, scaling by a factor with truncation toward zero, and its text
 * form on streams.
 */
#include "arrays/Rectangle.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Oskavi::Core::Geometry::Rectangle;

TEST(Rectangle, GrowBorder)
{
    // Every side moves out by 5, and a negative amount moves them in.
    EXPECT_EQ(GrowBorder(Rectangle(10, 20, 30, 40), 5), Rectangle(5, 15, 35, 45));
    EXPECT_EQ(GrowBorder(Rectangle(10, 20, 30, 40), -5), Rectangle(15, 25, 25, 35));
}

TEST(Rectangle, ScalingTruncatesTowardZero)
{
    const Rectangle r(10, 20, 30, 41);
    // 41 / 2 = 20.5 becomes 20.
    EXPECT_EQ(r / 2.0, Rectangle(5, 10, 15, 20));
    EXPECT_EQ(r, Rectangle(10, 20, 30, 41)) << "the operand is not changed";
    // -3 / 2 = -1.5 becomes -1, which rounds toward zero rather than down.
    EXPECT_EQ(Rectangle(-3, 0, 3, 3) / 2.0, Rectangle(-1, 0, 1, 1));
    // 4.5, 7.5, 10.5 and 13.5 become 4, 7, 10 and 13.
    EXPECT_EQ(Rectangle(3, 5, 7, 9) * 1.5, Rectangle(4, 7, 10, 13));
}

TEST(Rectangle, TextFormRoundTrips)
{
    std::ostringstream out;
    out << Rectangle(10, 20, 30, 40);
    EXPECT_EQ(out.str(), "10 20 30 40");
    // Reading accepts any whitespace, including a newline, between the numbers.
    std::istringstream in(" 10 20\n30 40");
    Rectangle back;
    EXPECT_TRUE(static_cast<bool>(in >> back));
    EXPECT_EQ(back, Rectangle(10, 20, 30, 40));
}

} // namespace
