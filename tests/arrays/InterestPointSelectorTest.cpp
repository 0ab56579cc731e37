#include "arrays/InterestPointSelector.h"


#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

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
        // number.
        {"P1x2#2147483647", 640, 480, "-1--1 -1--1"},
    };
    for (const Case& c : cases) {
        InterestPointSelector s(c.config, 7);
        EXPECT_TRUE(s.IsPyramid());
        EXPECT_EQ(AcceptedRanges(s, c.width, c.height), c.ranges) << c.config;
    }

    // Nor does a negative cell select a pixel of the image.
    for (const char* config : {"P1x2#-1", "P3x2#-4", "P2x2#-2147483648"}) {
        InterestPointSelector s(config, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_FALSE(s.Accept(x, y, 64, 48)) << config << " at " << x << "," << y;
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

    // A missing delimiter leaves fields missing, which refuses the box.
    EXPECT_THROW(InterestPointSelector("B3#4", 0), const char*);
}

// Every field is read whole, white space around it aside: grid sizes in any
// form of a whole decimal number, cell numbers as integers, box bounds as
// decimal numbers or infinity words.
TEST(InterestPointSelector, FieldsAreReadWhole)
{
    struct Case
    {
        const char* config;
        const char* ranges;
    } cases[] = {
        {"P2x2#3", "5-9 5-9"},
        {"P2x2#3   ", "5-9 5-9"},
        {"P 2x 2# +3", "5-9 5-9"},
        {"P2 x2 #3\t", "5-9 5-9"},
        {"P2x2#03", "5-9 5-9"},
        {"P2.0x2#3", "5-9 5-9"},
        {"P+2x20e-1#3", "5-9 5-9"},
        // Ten columns, not one.
        {"P1e1x1#3", "3-3 0-9"},
        {"P1x5.e0#4", "0-9 8-9"},
        {"B3#4/5#6", "2-3 4-5"},
        {"B3#4/5#6.", "2-3 4-5"},
        {"B3#4/5#6e0 ", "2-3 4-5"},
        {"B 3 # 4 / 5 # 6 ", "2-3 4-5"},
        {"B3#inf/5#6", "2-11 4-5"},
        {"B3#4/5#INFINITY", "2-3 4-11"},
        {"B3#1e999/5#6", "2-11 4-5"},
    };
    for (const Case& c : cases) {
        InterestPointSelector s(c.config, 0);
        EXPECT_EQ(AcceptedRanges(s, 10, 10), c.ranges) << c.config;
    }

    // Bounds of minus infinity, in any spelling, hold the points far before
    // the image as well.
    struct Point
    {
        const char* config;
        int x, y;
        bool accepted;
    } points[] = {
        {"B-inf#+Inf/-INF#1e999", INT_MIN, INT_MIN, true},
        {"B-inf#+Inf/-INF#1e999", INT_MAX, INT_MAX, true},
        {"B-Infinity#4/5#6", INT_MIN, 4, true},
        {"B-Infinity#4/5#6", 4, 4, false},
        {"B-1e999#4/5#6", INT_MIN, 4, true},
        {"B-1e999#4/5#6", 3, 3, false},
    };
    for (const Point& p : points) {
        InterestPointSelector s(p.config, 0);
        EXPECT_EQ(s.Accept(p.x, p.y, 10, 10), p.accepted)
            << p.config << " at " << p.x << "," << p.y;
    }
}

TEST(InterestPointSelector, RefusedSpecs)
{
    // Also a cell text with a field that is missing or is not wholly a
    // number of its kind, which would otherwise be read by its leading number.
    for (const char* config :
         {"", "X1x1#0", "p1x1#0", "P0x2#0", "P2x0#1", "Pyramid-1x1", "Px#", "P1x1#0abc",
          "P1x1#0 abc", "P1x1#0.5", "P1x1#1e1", "P2x2#", "P2x2# ", "P2x2#abc", "P2x2#0+",
          // Grid sizes and cell numbers.
          "P2x2", "P2#0", "P2x", "x2#0", "P2.5x2#0", "P2abcx2#0", "P2x2abc#1", "P2x2.9#0",
          "P0.5x2#0", "P-2x2#0", "P2x-0#0", "P2147483648x1#0", "P1x2147483648#0", "P1e10x1#0",
          "P2x0x10#0", "Pinfx2#0", "Pnanx2#0", "P1x1#1.0", "P1x2#8888888888",
          "P1x2#-2147483649", "P2x2#nan", "P2x2#0 1",
          // Box bounds.
          "B1#2/3#4abc", "B1#2/3#4 5", "B1#2/3#", "B1#2/3#4#", "B1#2/3#0x10", "B3#4", "B1#2/3",
          "B#2/3#4", "B1#/3#4", "Babc#5/1#5", "B5abc#5/1#5", "B1#5a/1#5", "B0x10#5/1#5",
          "B1#nan/1#5", "B1#NaN/1#5", "B-nan#5/1#5", "B1#5/nan(1)#5", "B1#5/1#nan",
          "B1#infinite/1#5", "B1#in/1#5", "B1#5/1#inf inf", "B1#5//1#5", "B1#5/1##5",
          "B1 2#5/1#5", "B1#5/1#5/",
          // A delimiter doubled or standing first leaves a field empty.
          "Px2x2#0", "P2xx2#0", "P2x#2#0", "P2x2##0", "P x2x2#0", "B#1#80/1#50",
          "B1##80/1#50", "B1#/80/1#50", "B1#80//1#50", "B1#80/#1#50", "B1#80/1##50"}) {
        try {
            InterestPointSelector s(config, 0);
            ADD_FAILURE() << "accepted " << config;
        } catch (const char* text) {
            EXPECT_STREQ(text, "Unknown pointSelector") << config;
        }
    }
}

} // namespace
