#include "arrays/InterestPointSelector.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using LumivexTest::LogCapture;
using Oskavi::Core::Geometry::InterestPointSelector;

// The accepted x range and y range of a selector over an image, as
// "x0-x1 y0-y1", found by asking about every row and column.
std::string AcceptedRanges(InterestPointSelector& s, int width, int height)
{
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    for (int y = -2; y < height + 2; ++y)
        for (int x = -2; x < width + 2; ++x)
            if (s.Accept(x, y, width, height)) {
                if (x0 < 0 || x < x0)
                    x0 = x;
                x1 = std::max(x1, x);
                if (y0 < 0)
                    y0 = y;
                y1 = y;
            }
    return std::to_string(x0) + "-" + std::to_string(x1) + " " + std::to_string(y0) + "-" +
           std::to_string(y1);
}

TEST(InterestPointSelector, PyramidCells)
{
    struct Case
    {
        const char* config;
        int width, height;
        const char* ranges;
    } cases[] = {
        {"P1x1#0", 640, 480, "0-639 0-479"},
        {"P2x2#3", 640, 480, "320-639 240-479"},
        {"P2x2#0", 640, 480, "0-319 0-239"},
        {"P1x3#1", 640, 480, "0-639 160-319"},
        {"P3x1#2", 640, 480, "426-639 0-479"},
        {"P 2x 2# 1  ", 10, 10, "5-9 0-4"},
        // Cells beyond the grid select nothing, also the last one an int can
        // number (the cell text is cut to it).
        {"P1x2#8888888888", 640, 480, "-1--1 -1--1"},
    };
    for (const Case& c : cases) {
        InterestPointSelector s(c.config, 7);
        EXPECT_TRUE(s.IsPyramid());
        EXPECT_EQ(AcceptedRanges(s, c.width, c.height), c.ranges) << c.config;
    }
}

TEST(InterestPointSelector, CellsOfAGridShareNoPixelAndCoverTheImage)
{
    const int width = 101, height = 37;
    for (const char* grid : {"P3x2", "P4x4", "P7x5"}) {
        std::vector<InterestPointSelector> cells;
        const int count = (grid[1] - '0') * (grid[3] - '0');
        for (int i = 0; i < count; ++i)
            cells.emplace_back(std::string(grid) + "#" + std::to_string(i), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int hits = 0;
                for (auto& cell : cells)
                    hits += cell.Accept(x, y, width, height);
                ASSERT_EQ(hits, 1) << grid << " at " << x << "," << y;
            }
    }
}

// Grids and points at the int limits: the bounds are those of exact
// arithmetic, with no product or sum overflowing.
TEST(InterestPointSelector, CellsAndPointsAtTheIntLimits)
{
    const int kMax = INT_MAX;
    struct Case
    {
        const char* config;
        int x, y, width, height;
        bool accepted;
    } cases[] = {
        // The last row of a grid of INT_MAX rows over INT_MAX pixels, and the
        // last column of as wide a grid.
        {"P1x2147483647#2147483646", 0, kMax - 1, 1, kMax, true},
        {"P1x2147483647#2147483646", 0, kMax - 2, 1, kMax, false},
        {"P2147483647x1#2147483646", kMax - 1, 0, kMax, 1, true},
        // The row after it selects no pixel of the image.
        {"P1x2147483647#2147483647", 0, kMax - 1, 1, kMax, false},
        // Points far outside the image.
        {"P1x1#0", kMax, kMax, 640, 480, false},
        {"P1x1#0", INT_MIN, 0, 640, 480, false},
        {"P2x2#3", kMax, 479, kMax, 480, false},
        {"P2x2#3", kMax - 1, 479, kMax, 480, true},
    };
    for (const Case& c : cases) {
        InterestPointSelector s(c.config, 0);
        EXPECT_EQ(s.Accept(c.x, c.y, c.width, c.height), c.accepted)
            << c.config << " at " << c.x << "," << c.y << " of " << c.width << "x" << c.height;
    }
}

TEST(InterestPointSelector, Boxes)
{
    InterestPointSelector box("B11#20/11#20", 0);
    EXPECT_TRUE(box.IsBox());
    EXPECT_EQ(AcceptedRanges(box, 100, 100), "10-19 10-19");
    InterestPointSelector shifted("B11#20/11#20", 5);
    EXPECT_EQ(AcceptedRanges(shifted, 100, 100), "5-14 5-14");
    InterestPointSelector fractions("B1.5#3.5/2#2 ", 0);
    EXPECT_EQ(AcceptedRanges(fractions, 10, 10), "1-2 1-1");

    // A missing delimiter is noticed by the parser; the field takes the rest.
    LogCapture log;
    InterestPointSelector partial("B3#4", 0);
    EXPECT_TRUE(log.Has("INFO", "Oskavi.Util.StringParser", "[GetDouble] delim not found"));
    // x from 3 to 4, y from 0 to 0 (empty fields), 1-based.
    EXPECT_TRUE(partial.Accept(2, -1, 10, 10));
    EXPECT_TRUE(partial.Accept(3, -1, 10, 10));
    EXPECT_FALSE(partial.Accept(4, -1, 10, 10));
    EXPECT_FALSE(partial.Accept(2, 0, 10, 10));
}

// A cell text that ends with its last number, blanks aside, is read as
// before, also when fields are left out.
TEST(InterestPointSelector, TextsEndingWithTheirLastNumber)
{
    struct Case
    {
        const char* config;
        const char* ranges;
    } cases[] = {
        {"P2x2#3", "5-9 5-9"},
        {"P2x2#3   ", "5-9 5-9"},
        {"P 2x 2# +3", "5-9 5-9"},
        {"P2x2#03", "5-9 5-9"},
        // No cell field: cell 0.
        {"P2x2", "0-4 0-4"},
        {"B3#4/5#6", "2-3 4-5"},
        {"B3#4/5#6.", "2-3 4-5"},
        {"B3#4/5#6e0 ", "2-3 4-5"},
    };
    for (const Case& c : cases) {
        InterestPointSelector s(c.config, 0);
        EXPECT_EQ(AcceptedRanges(s, 10, 10), c.ranges) << c.config;
    }
}

TEST(InterestPointSelector, RefusedSpecs)
{
    // Also a cell text that goes on after its last number, blanks aside,
    // which would otherwise be read as the cell before it.
    for (const char* config :
         {"", "X1x1#0", "p1x1#0", "P0x2#0", "P2x0#1", "Pyramid-1x1", "Px#", "P1x1#0abc",
          "P1x1#0 abc", "P1x1#0.5", "P1x1#1e1", "P2x2#", "P2x2# ", "P2x2#abc", "P2x2#0+",
          "B1#2/3#4abc", "B1#2/3#4 5", "B1#2/3#", "B1#2/3#4#", "B1#2/3#0x10"}) {
        try {
            InterestPointSelector s(config, 0);
            ADD_FAILURE() << "accepted " << config;
        } catch (const char* text) {
            EXPECT_STREQ(text, "Unknown pointSelector") << config;
        }
    }
}

} // namespace
