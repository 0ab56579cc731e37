#include "pipeline/PyramidCells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Feature::MakePyramidSelectors;
using Oskavi::Core::Feature::PyramidCellList;
using Oskavi::Core::Feature::PyramidCellTexts;
using Oskavi::Core::Geometry::InterestPointSelector;

TEST(PyramidCells, NamesStandForTheirCellLists)
{
    struct Case
    {
        const char* pointSelector;
        const char* cells;
    };
    const Case cases[] = {
        {"pyramid-1x1", "P1x1#0"},
        {"pyramid-1x1-2x2", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3"},
        {"pyramid-1x1-2x2-3x1", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P3x1#0+P3x1#1+P3x1#2"},
        {"pyramid-1x1-1x3", "P1x1#0+P1x3#0+P1x3#1+P1x3#2"},
        {"pyramid-1x1-2x2-1x3", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P1x3#0+P1x3#1+P1x3#2"},
        {"pyramid-1x1-2x2-4x4",
         "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P4x4#0+P4x4#1+P4x4#2+P4x4#3+P4x4#4+P4x4#5+P4x4#6+"
         "P4x4#7+P4x4#8+P4x4#9+P4x4#10+P4x4#11+P4x4#12+P4x4#13+P4x4#14+P4x4#15"},
        {"pyramid-1x1-2x2-4x4-1x3",
         "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P4x4#0+P4x4#1+P4x4#2+P4x4#3+P4x4#4+P4x4#5+P4x4#6+"
         "P4x4#7+P4x4#8+P4x4#9+P4x4#10+P4x4#11+P4x4#12+P4x4#13+P4x4#14+P4x4#15+P1x3#0+P1x3#1+"
         "P1x3#2"},
        {"", "P1x1#0"},
        // Anything else is a cell list already, misspelt names included.
        {"P1x1#0+P2x2#1", "P1x1#0+P2x2#1"},
        {"Pyramid-1x1", "Pyramid-1x1"},
        {"pyramid-2x2", "pyramid-2x2"},
        {"pyramid-1x1 ", "pyramid-1x1 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PyramidCellList(c.pointSelector), c.cells) << c.pointSelector;
}

TEST(PyramidCells, ListsAreCutAtPlusUpToTheFirstEmptyPiece)
{
    struct Case
    {
        const char* pointSelector;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"", {"P1x1#0"}},
        {"pyramid-1x1-2x2", {"P1x1#0", "P2x2#0", "P2x2#1", "P2x2#2", "P2x2#3"}},
        {"P1x1#0+P2x2#0", {"P1x1#0", "P2x2#0"}},
        {"P1x1#0+", {"P1x1#0"}},
        // One "+" before a piece is skipped; a second one makes an empty piece.
        {"P1x1#0++P2x2#0", {"P1x1#0", "P2x2#0"}},
        {"P1x1#0+++P2x2#0", {"P1x1#0"}},
        {"  P1x1#0+ P2x2#3", {"P1x1#0", "P2x2#3"}},
        {"B1#100/1#50", {"B1#100/1#50"}},
        {"pyramid-2x2", {"pyramid-2x2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PyramidCellTexts(c.pointSelector), c.texts) << c.pointSelector;

    const std::vector<std::string> texts = PyramidCellTexts("pyramid-1x1-2x2-4x4-1x3");
    ASSERT_EQ(texts.size(), 24u);
    EXPECT_EQ(texts[0], "P1x1#0");
    EXPECT_EQ(texts[4], "P2x2#3");
    EXPECT_EQ(texts[20], "P4x4#15");
    EXPECT_EQ(texts[23], "P1x3#2");
}

TEST(PyramidCells, SelectorsTakeTheBorderAndFailWithoutLeaking)
{
    std::string refusal = "not cleared";
    std::vector<InterestPointSelector*> selectors =
        MakePyramidSelectors("B1#10/1#10+P2x2#3", 4, refusal);
    ASSERT_EQ(selectors.size(), 2u);
    EXPECT_EQ(refusal, "");
    std::unique_ptr<InterestPointSelector> box(selectors[0]);
    std::unique_ptr<InterestPointSelector> cell(selectors[1]);
    EXPECT_TRUE(box->IsBox());
    // Bounds 1..10 become -4..5 with the border 4.
    EXPECT_TRUE(box->Accept(-4, 5, 100, 100));
    EXPECT_FALSE(box->Accept(6, 5, 100, 100));
    EXPECT_TRUE(cell->IsPyramid());
    EXPECT_TRUE(cell->Accept(60, 60, 100, 100));
    EXPECT_FALSE(cell->Accept(40, 60, 100, 100));

    // The selectors made before the bad piece are freed (the sanitizer build
    // reports a leak otherwise).
    for (const char* bad : {"P1x1#0+P2x2#0+pyramid-2x2", "pyramid-2x2", "Pyramid-1x1",
                            "P1x1#0+P2.5x2#0", "B1#100/1#50+B1#nan/1#5"}) {
        EXPECT_TRUE(MakePyramidSelectors(bad, 0, refusal).empty()) << bad;
        EXPECT_EQ(refusal.rfind("Unknown pointSelector \"", 0), 0u) << refusal;
    }
}

// A list that yields no cell, or whose cut at its first empty piece would
// leave cells out, is refused as an unknown cell is; the forms that read as
// a plain list keep their cells.
TEST(PyramidCells, ListsThatYieldNoCellOrLoseCellsAreRefused)
{
    struct Case
    {
        const char* pointSelector;
        int cells; // -1: refused
    };
    const Case cases[] = {
        {"+", -1},
        {"++", -1},
        {" ", -1},
        {"++P1x1#0", -1},
        {"P1x1#0+++P2x2#0", -1},
        {"P1x1#0+++ P2x2#0", -1},
        {"P1x1#0++++", -1},
        {"P1x1#0abc", -1},
        {"P1x1#0+P2x2#1abc", -1},
        {"+P1x1#0", 1},
        {"P1x1#0+", 1},
        {"P1x1#0++", 1},
        {"P1x1#0++ ", -1}, // a blank cell, unknown as before
        {"P1x1#0++P2x2#1", 2},
        {" P1x1#0 + P2x2#3 ", 2},
        {"B1#100/1#50+P2x2#0", 2},
        {"pyramid-1x1", 1},
        {"pyramid-1x1-2x2", 5},
        {"pyramid-1x1-2x2-3x1", 8},
        {"pyramid-1x1-1x3", 4},
        {"pyramid-1x1-2x2-1x3", 8},
        {"pyramid-1x1-2x2-4x4", 21},
        {"pyramid-1x1-2x2-4x4-1x3", 24},
        {"", 1},
    };
    for (const Case& c : cases) {
        std::string refusal;
        const std::vector<InterestPointSelector*> selectors =
            MakePyramidSelectors(c.pointSelector, 0, refusal);
        const int made = static_cast<int>(selectors.size());
        for (InterestPointSelector* selector : selectors)
            delete selector;
        // The message of a refusal is there exactly when the text is refused,
        // and then no selector is.
        EXPECT_EQ(refusal.empty(), c.cells >= 0)
            << "\"" << c.pointSelector << "\"";
        EXPECT_EQ(made, c.cells < 0 ? 0 : c.cells) << "\"" << c.pointSelector << "\"";
        if (c.cells < 0) {
            EXPECT_EQ(refusal.rfind("Unknown pointSelector \"", 0), 0u) << refusal;
        }
    }
}

} // namespace
