#include "features/DenseDetector.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dVec3UInt8;
using Oskavi::Core::Feature::DenseAllDetector;
using Oskavi::Core::Feature::DenseDetector;
using Oskavi::Core::Feature::DenseSamplingDetector;
using Oskavi::Core::Feature::PointDescriptorTable;

typedef std::tuple<double, double, double> Row; // x, y, scale

// The rows of a dense table, checking that orientation and cornerness are 0.
std::vector<Row> Rows(const PointDescriptorTable& table)
{
    std::vector<Row> rows;
    for (int i = 0; i < table.GetSize(); ++i) {
        EXPECT_EQ(table.Orientation()[i], 0.0);
        EXPECT_EQ(table.Cornerness()[i], 0.0);
        rows.emplace_back(table.X()[i], table.Y()[i], table.Scale()[i]);
    }
    return rows;
}

// The detectors read only the size: a wrapper over one byte stands for an
// image of any size.
struct SizedImage
{
    SizedImage(std::int64_t width, std::int64_t height) : mImage(width, height, 0, 0, mByte, true)
    {
    }
    unsigned char mByte[3] = {0, 0, 0};
    Array2dVec3UInt8 mImage;
};

TEST(DenseDetector, StaggeredGrid)
{
    struct Case
    {
        int width, height, spacing;
        std::vector<double> scales;
        std::vector<Row> expected;
    };
    const Case cases[] = {
        // Rows at y = 6 and 12; even rows start at 9, odd ones at 6.
        {30, 20, 6, {1.2}, {{9, 6, 1.2}, {15, 6, 1.2}, {21, 6, 1.2}, {6, 12, 1.2},
                            {12, 12, 1.2}, {18, 12, 1.2}}},
        // No row below H - s.
        {12, 12, 6, {1.2}, {}},
        // Even rows start at W - s and stay empty, but still alternate.
        {15, 30, 6, {2.0, 3.0}, {{6, 12, 2.0}, {6, 12, 3.0}}},
        {30, 20, 6, {}, {}},
        // Spacing 1: every pixel one away from the edge (even rows from x = 1).
        {4, 4, 1, {1.0}, {{1, 1, 1.0}, {2, 1, 1.0}, {1, 2, 1.0}, {2, 2, 1.0}}},
    };
    for (const Case& c : cases) {
        SizedImage image(c.width, c.height);
        std::unique_ptr<PointDescriptorTable> table(
            DenseSamplingDetector(&image.mImage, c.spacing, c.scales));
        ASSERT_TRUE(table);
        EXPECT_EQ(Rows(*table), c.expected) << c.width << " x " << c.height;
        EXPECT_EQ(table->GetDefinition().GetName(), "");
    }
}

TEST(DenseDetector, PlainGridAndEveryPixel)
{
    SizedImage image(13, 7);
    std::unique_ptr<PointDescriptorTable> table(DenseDetector(&image.mImage, 6, {1.0, 2.0}));
    const std::vector<Row> expected = {{0, 0, 1}, {0, 0, 2},  {6, 0, 1},  {6, 0, 2},
                                       {12, 0, 1}, {12, 0, 2}, {0, 6, 1},  {0, 6, 2},
                                       {6, 6, 1},  {6, 6, 2},  {12, 6, 1}, {12, 6, 2}};
    EXPECT_EQ(Rows(*table), expected);

    SizedImage small(4, 3);
    LumivexTest::LogCapture log;
    std::unique_ptr<PointDescriptorTable> all(DenseAllDetector(&small.mImage, {1.5, 2.5, 3.5}));
    const std::vector<Row> rows = Rows(*all);
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_EQ(rows[0], Row(0, 0, 1.5));
    EXPECT_EQ(rows[1], Row(0, 0, 2.5));
    EXPECT_EQ(rows[2], Row(0, 0, 3.5));
    EXPECT_EQ(rows[3], Row(1, 0, 1.5));
    EXPECT_EQ(rows[12], Row(0, 1, 1.5));
    EXPECT_EQ(rows[35], Row(3, 2, 3.5));
    EXPECT_EQ(all->GetCapacity(), 36);
    EXPECT_TRUE(log.Has("INFO", "Core.Feature.DenseAllDetector", "Points detected: 36"));

    log.Clear();
    std::unique_ptr<PointDescriptorTable> none(DenseAllDetector(&small.mImage, {}));
    EXPECT_EQ(none->GetSize(), 0);
    EXPECT_TRUE(log.Has("INFO", "Core.Feature.DenseAllDetector", "Points detected: 0"));
}

// A spacing that would never advance the grid, and grids that no table can
// hold, are refused with an ERROR and an empty table.
TEST(DenseDetector, RefusesGridsThatCannotBeMade)
{
    SizedImage image(30, 20);
    for (const int spacing : {0, -6}) {
        LumivexTest::LogCapture log;
        std::unique_ptr<PointDescriptorTable> sampled(
            DenseSamplingDetector(&image.mImage, spacing, {1.0}));
        std::unique_ptr<PointDescriptorTable> plain(DenseDetector(&image.mImage, spacing, {1.0}));
        ASSERT_TRUE(sampled && plain);
        EXPECT_EQ(sampled->GetSize(), 0);
        EXPECT_EQ(plain->GetSize(), 0);
        const std::string refused = "spacing " + std::to_string(spacing) +
                                    " refused; the grid needs a spacing of at least 1";
        EXPECT_TRUE(log.Has("ERROR", "Core.Feature.DenseSamplingDetector",
                            "DenseSamplingDetector: " + refused));
        EXPECT_TRUE(log.Has("ERROR", "Core.Feature.DenseDetector", "DenseDetector: " + refused));
    }

    // 50,000 x 50,000 pixels are 2.5e9 rows, more than a table holds; with
    // 2^20 scales even a sparse grid is too large.
    SizedImage huge(50000, 50000);
    LumivexTest::LogCapture log;
    std::unique_ptr<PointDescriptorTable> all(DenseAllDetector(&huge.mImage, {1.0}));
    EXPECT_EQ(all->GetSize(), 0);
    EXPECT_TRUE(log.Has("ERROR", "Core.Feature.DenseAllDetector",
                        "DenseAllDetector: a grid of 2500000000 points cannot be stored in a "
                        "point table"));
    EXPECT_TRUE(log.Has("INFO", "Core.Feature.DenseAllDetector", "Points detected: 0"));
    std::unique_ptr<PointDescriptorTable> plain(DenseDetector(&huge.mImage, 1, {1.0}));
    EXPECT_EQ(plain->GetSize(), 0);
    std::unique_ptr<PointDescriptorTable> many(
        DenseSamplingDetector(&huge.mImage, 1000, std::vector<double>(1 << 20, 1.0)));
    EXPECT_EQ(many->GetSize(), 0);
    EXPECT_EQ(log.Count("ERROR"), 3u);
}

} // namespace
