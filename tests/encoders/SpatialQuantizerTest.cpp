/*
 * Checks the shared base of the spatial quantizers: how a pyramid text sets the cell count, and
 * which cells a point's position falls in. It also checks how descriptors are tested against a
 * codebook before encoding, and the nearest-codeword, signed-square-root and L2 helpers. Probe
 * makes the protected members public through using-declarations and can report its own
 * destruction. ExpectedCells recomputes cell membership for one fixed pyramid with integer
 * arithmetic and is the reference FindCells is compared with.
 */
#include "encoders/SpatialQuantizer.h"

#include "QuantizerTestSupport.h"
#include "foundation/Log.h"
#include "pipeline/CodebookProjectionSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using LumivexTest::LogCapture;
using LumivexTest::Matrix;
using LumivexTest::TableOf;
using Oskavi::Core::Feature::SpatialQuantizer;
using Oskavi::Core::Feature::TakeNearest;

// Opens the shared frame of the family to the tests.
class Probe : public SpatialQuantizer
{
public:
    // destroyed may be null, and the destructor then reports nothing.
    Probe(std::string pyramid, int border, bool* destroyed = nullptr)
        : SpatialQuantizer(pyramid, border), mDestroyed(destroyed)
    {
    }
    ~Probe() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }
    using SpatialQuantizer::FindCells;
    using SpatialQuantizer::FindPointsOfCells;
    using SpatialQuantizer::L2Normalize;
    using SpatialQuantizer::PrepareDescriptors;
    using SpatialQuantizer::SignedSquareRoot;

    // Builds the membership for every point of the table, then copies out only this point's cell
    // indices, in the order Begin to End gives them.
    std::vector<int> CellsOf(const Oskavi::Core::Feature::PointDescriptorTable& table, int width,
                             int height, int point) const
    {
        const CellMembership membership = FindCells(table, width, height);
        return std::vector<int>(membership.Begin(point), membership.End(point));
    }

private:
    bool* mDestroyed;
};

// Matrix takes the width first, so rows becomes its height. With zero rows or columns the loops do
// nothing and the matrix stays empty, as the codebook checks below need.
std::unique_ptr<Matrix> MatrixOf(int rows, int columns, double value)
{
    std::unique_ptr<Matrix> matrix(new Matrix(columns, rows, 0, 0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            matrix->RowPtr(r)[c] = value;
    return matrix;
}

TEST(SpatialQuantizer, MakesOneCellPerPieceOfThePyramid)
{
    struct Case
    {
        const char* pyramid;
        int cells;
    };
    // Each level adds across times down cells, so 1x1-2x2-3x1 gives 1 + 4 + 3 = 8 and
    // 1x1-2x2-4x4-1x3 gives 1 + 4 + 16 + 3 = 24. An empty text still yields the one whole-image
    // cell.
    const Case cases[] = {
        {"", 1},
        {"pyramid-1x1", 1},
        {"pyramid-1x1-2x2", 5},
        {"pyramid-1x1-2x2-3x1", 8},
        {"pyramid-1x1-2x2-4x4-1x3", 24},
        {"P1x1#0+B1#10/1#10", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Probe(c.pyramid, 0).GetCellCount(), c.cells) << c.pyramid;

    // No pyramid name: taken as a cell text, which the selector refuses.
    try {
        Probe misspelt("pyramid-2x2", 0);
        // This line is reached only if the constructor returned. Only a thrown const char* is
        // caught, so any other exception type escapes and fails the test.
        ADD_FAILURE() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Unknown pointSelector");
    }
}

// The cells of "pyramid-1x1-2x2-4x4-1x3" that contain (x, y), worked out
// level by level.
std::vector<int> ExpectedCells(int x, int y, int width, int height)
{
    const int levels[][2] = {{1, 1}, {2, 2}, {4, 4}, {1, 3}};
    std::vector<int> cells;
    int first = 0;
    for (const auto& level : levels) {
        const int across = level[0];
        const int down = level[1];
        // A point outside the image joins no level, so it gets an empty list rather than clamped
        // cells.
        if (x >= 0 && y >= 0 && x < width && y < height)
            cells.push_back(first + (y * down / height) * across + x * across / width);
        // first moves past this level's cells so that cell numbers run on across levels.
        first += across * down;
    }
    return cells;
}

TEST(SpatialQuantizer, APointLiesInEveryCellThatAcceptsItsTruncatedPosition)
{
    // Casting truncates toward zero. -0.5 becomes 0 and lies inside, -1.5 becomes -1 and lies
    // outside, and 80.0 equals the width and lies outside.
    const std::vector<std::vector<double>> positions = {
        {70.9, 10.2}, {0.0, 59.0}, {39.99, 30.0}, {-0.5, 5.0}, {-1.5, 5.0}, {80.0, 5.0}};
    const auto table = TableOf(positions, LumivexTest::Rows(positions.size(), {0.0}));
    Probe probe("pyramid-1x1-2x2-4x4-1x3", 0);
    for (size_t i = 0; i < positions.size(); ++i) {
        const int x = static_cast<int>(positions[i][0]);
        const int y = static_cast<int>(positions[i][1]);
        EXPECT_EQ(probe.CellsOf(*table, 80, 60, static_cast<int>(i)), ExpectedCells(x, y, 80, 60))
            << "point " << i;
    }
    EXPECT_EQ(probe.CellsOf(*table, 80, 60, 0), (std::vector<int>{0, 2, 8, 21}));

    const auto byCell = probe.FindPointsOfCells(*table, 80, 60);
    ASSERT_EQ(byCell.size(), 24u);
    // Cell 0 covers the whole image, so it holds the four points inside it and neither of the last
    // two.
    EXPECT_EQ(byCell[0], (std::vector<int>{0, 1, 2, 3}));
    // In the 2x2 level only point 0 lies in the top right quarter. Points 1 and 2 fall in cell 3
    // and point 3 in cell 1.
    EXPECT_EQ(byCell[2], (std::vector<int>{0}));
}

TEST(SpatialQuantizer, PositionsOutsideTheIntRangeLieInNoCell)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN and values of plus or minus 1e300 have no int value, and the test expects such points to
    // join no cell.
    const std::vector<std::vector<double>> positions = {{nan, 1.0}, {1e300, 1.0}, {-1e300, 1.0}};
    const auto table = TableOf(positions, LumivexTest::Rows(positions.size(), {0.0}));
    Probe probe("B-1e12#1e12/-1e12#1e12", 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(probe.CellsOf(*table, 80, 60, i).empty()) << i;
}

TEST(SpatialQuantizer, BoxesTakeTheBorder)
{
    const auto table = TableOf({{7.0, 7.0}, {8.0, 7.0}}, {{0.0}, {0.0}});
    // With border 2 the test expects (7, 7) inside this box and (8, 7), one pixel to the right,
    // outside.
    Probe probe("B1#10/1#10", 2);
    EXPECT_EQ(probe.CellsOf(*table, 80, 60, 0), (std::vector<int>{0}));
    EXPECT_TRUE(probe.CellsOf(*table, 80, 60, 1).empty());
}

TEST(SpatialQuantizer, TheRootOnlySaysItIsNotOverriddenAndIsDeletedThroughItsBase)
{
    LogCapture log;
    SpatialQuantizer root("", 0);
    const auto table = TableOf({{1.0, 1.0}}, {{0.0}});
    EXPECT_EQ(root.Quantize(table.get(), 10, 10), nullptr);
    auto locator = LumivexTest::CodebookFolder::Locator("voc");
    root.SetCodebook(locator);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.SpatialQuantizer", "Quantize not instantiated"));
    EXPECT_TRUE(
        log.Has("ERROR", "Oskavi.Core.Feature.SpatialQuantizer", "SetCodebook not instantiated"));

    bool destroyed = false;
    // The derived destructor must run when the object is deleted through the base pointer, and
    // destroyed records that it did.
    std::unique_ptr<SpatialQuantizer> derived(new Probe("pyramid-1x1-2x2", 0, &destroyed));
    derived.reset();
    EXPECT_TRUE(destroyed);
}

TEST(SpatialQuantizer, RefusesToEncodeWithoutAUsableCodebook)
{
    Probe probe("", 0);
    log4cpp::Category& category = Oskavi::GetLogCategory("Oskavi.Core.Feature.SpatialQuantizer");
    const auto table = TableOf({{1.0, 1.0}, {2.0, 2.0}}, {{1.0, 2.0}, {3.0, 4.0}});
    const auto codebook = MatrixOf(3, 2, 0.0);
    const auto noWords = MatrixOf(0, 2, 0.0);
    const auto noValues = MatrixOf(3, 0, 0.0);
    const auto longer = MatrixOf(3, 3, 0.0);
    struct Case
    {
        const Oskavi::Core::Feature::PointDescriptorTable* table;
        const Matrix* codebook;
        const char* error;
    };
    // The cases follow the order of the checks: no table, no codebook, no rows, zero-width rows,
    // then a codeword length that differs from the descriptors'.
    const Case cases[] = {
        {nullptr, codebook.get(), "Quantize: no point table"},
        {table.get(), nullptr, "Quantize: no codebook loaded"},
        {table.get(), noWords.get(), "Quantize: the codebook has no codewords"},
        {table.get(), noValues.get(), "Quantize: the codewords have no values"},
        {table.get(), longer.get(), "Quantize: codewords of length 3 and descriptors of length 2 differ"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(probe.PrepareDescriptors(c.table, c.codebook, category), nullptr) << c.error;
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.SpatialQuantizer", c.error)) << c.error;
    }

    // On success the result holds one row per point, and row 1 value 1 is the second point's
    // second descriptor value.
    std::unique_ptr<Matrix> view = probe.PrepareDescriptors(table.get(), codebook.get(), category);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Height(), 2);
    EXPECT_EQ(view->RowPtr(1)[1], 4.0);

    // An empty table has nothing to compare.
    const auto empty = TableOf({}, {});
    EXPECT_TRUE(probe.PrepareDescriptors(empty.get(), longer.get(), category));

    // Storage that holds fewer rows than the table has points.
    table->Descriptors().SetStorage(new Matrix(2, 1, 0, 0));
    LogCapture log;
    EXPECT_EQ(probe.PrepareDescriptors(table.get(), codebook.get(), category), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.SpatialQuantizer",
                        "Quantize: the table has 2 points but only 1 descriptors"));
}

TEST(SpatialQuantizer, ScansForTheNextNearestCodewordAndNormalises)
{
    // Equal distances: the first wins; every pass moves on to the next.
    double distances[] = {2.0, 1.0, 1.0, 3.0};
    std::vector<std::int64_t> chosen;
    // TakeNearest changes the array it is given, so five calls on one array give five different
    // choices.
    for (int pass = 0; pass < 5; ++pass)
        chosen.push_back(TakeNearest(distances, 4));
    // Pass 1 takes the first 1.0 at index 1, pass 2 the other at index 2, then 2.0 at 0 and 3.0 at
    // 3. The fifth pass, with all four taken, starts again at 1.
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{1, 2, 0, 3, 1}));
    // Nothing below 9999999: codeword 0.
    double far[] = {1e8, 1e9};
    EXPECT_EQ(TakeNearest(far, 2), 0);

    double values[] = {-4.0, 9.0, 0.0, -0.0};
    Probe::SignedSquareRoot(values, 4);
    EXPECT_EQ(values[0], -2.0);
    EXPECT_EQ(values[1], 3.0);
    EXPECT_EQ(values[2], 0.0);
    EXPECT_FALSE(std::signbit(values[3]));
    // The vector is now (-2, 3, 0, 0), whose length is sqrt(4 + 9) = sqrt(13).
    Probe::L2Normalize(values, 4);
    EXPECT_DOUBLE_EQ(values[0], -2.0 / std::sqrt(13.0));
    EXPECT_DOUBLE_EQ(values[1], 3.0 / std::sqrt(13.0));
    double zeros[] = {0.0, 0.0};
    // An all-zero vector stays zero rather than becoming NaN from a division by zero.
    Probe::L2Normalize(zeros, 2);
    EXPECT_EQ(zeros[0], 0.0);
    EXPECT_EQ(zeros[1], 0.0);
}

} // namespace
