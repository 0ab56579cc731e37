#include "features/FISTSampleWindowTem.h"

#include <gtest/gtest.h>

namespace {

typedef Oskavi::Core::Feature::FISTSampleWindowTem<4, 8> Window;

TEST(FISTSampleWindowTem, RadiusGrowsWithScale)
{
    EXPECT_EQ(Window::RadiusOf(0.0), 0.0);
    EXPECT_EQ(Window::RadiusOf(1.0), 8.0);   // 3 * 1.414 * 2 + 0.5 = 8.98
    EXPECT_EQ(Window::RadiusOf(2.0), 17.0);  // 16.97 + 0.5
    EXPECT_EQ(Window::RadiusOf(51.19), 434.0);
    EXPECT_LT(Window::RadiusOf(-1.0), 0.0);
}

TEST(FISTSampleWindowTem, UnrotatedWindowKeepsTheSamplesOfTheCellGridAndItsHalfCellMargin)
{
    // Cells of 6 pixels: rows and columns -14..14 lie within 2.5 cells of the
    // centre (|offset| / 6 < 2.5); the window radius 17 reaches beyond them.
    Window window;
    window.Build(2.0, 0.0, 0.0, 0.0, false, -17, 17, -17, 17);
    EXPECT_EQ(window.SampleCount(), 29u * 29u);
    // Cut to an image whose first row is 3 rows above the point.
    window.Build(2.0, 0.0, 0.0, 0.0, false, -3, 17, -17, 17);
    EXPECT_EQ(window.SampleCount(), 18u * 29u);
}

TEST(FISTSampleWindowTem, MatchesOnlyTheExactKey)
{
    Window window;
    EXPECT_FALSE(window.Matches(2.0, 0.0, 0.0, 0.0, false));
    window.Build(2.0, 0.0, 0.0, 0.0, false, -17, 17, -17, 17);
    EXPECT_TRUE(window.Matches(2.0, 0.0, 0.0, 0.0, false));
    EXPECT_FALSE(window.Matches(2.0, 0.0, 0.0, 0.0, true));
    EXPECT_FALSE(window.Matches(2.0, -0.0, 0.0, 0.0, false));
    EXPECT_FALSE(window.Matches(2.0, 0.0, 0.25, 0.0, false));
    EXPECT_FALSE(window.Matches(2.0000000000000004, 0.0, 0.0, 0.0, false));
}

} // namespace
