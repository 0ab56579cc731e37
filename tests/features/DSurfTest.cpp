/*
 * Checks DSurf, which fills a PointDescriptorTable with a dense grid of positions and returns a
 * matrix with one descriptor row per table row and 4 p^2 columns. Descriptor values are compared
 * with Reference, which rebuilds each descriptor straight from the pixels. Further tests cover a
 * second call on a filled table, tables that already hold rows, channels too small for any
 * position, refused settings, and reading the settings from a PropertySet.
 */
#include "features/DSurf.h"

#include "features/DenseTestImages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::DSurf;
using Oskavi::Core::Feature::GetDSurfOptions;
using Oskavi::Core::Feature::PointDescriptorTable;

typedef std::unique_ptr<Array2dScalarReal64> Matrix;
typedef std::unique_ptr<PointDescriptorTable> Table;
using DenseTest::EmptyTable;

// Reflects an index into [0, n) with the edge element repeated: -1 maps to 0, -2 to 1, and n to n
// - 1. The loop repeats the reflection because one pass can overshoot when i lies more than n
// outside.
int Mirror(int i, int n)
{
    while (i < 0 || i >= n)
        i = i < 0 ? -1 - i : 2 * n - 1 - i;
    return i;
}

// The descriptor of grid position (i, j) straight from the pixels: every
// wavelet summed over its 2h x 2h pixels, every cell the weighted window of
// responses (weights 0.33, 0.67, 1, ..., 0.67, 0.33, the response maps
// mirrored at their edges), then scaled to unit length.
std::vector<double> Reference(const Array2dScalarReal64& image, int h, int s, int p, int i, int j)
{
    // Response columns: the channel holds Width / h whole blocks, and each wavelet spans two
    // neighbouring blocks, so there is one response fewer. For 640 / 3 this gives 213 blocks and
    // 212 responses.
    const int rw = static_cast<int>(image.Width()) / h - 1;
    const int rh = static_cast<int>(image.Height()) / h - 1;
    // Kind 0 is the right half minus the left half of the 2h x 2h square at block (c, r). Kind 1
    // is the bottom half minus the top half.
    auto response = [&](int kind, int c, int r) {
        double first = 0.0;
        double second = 0.0;
        for (int y = r * h; y < (r + 2) * h; ++y)
            for (int x = c * h; x < (c + 2) * h; ++x) {
                const bool later = kind == 0 ? x >= (c + 1) * h : y >= (r + 1) * h;
                (later ? second : first) += image.Value(x, y);
            }
        const double d = second - first;
        return kind < 2 ? d : std::fabs(d);
    };
    // The window covers s + 2 responses, one extra on each side. For s = 2 the weights are 0.33,
    // 0.67, 0.67, 0.33, and for s = 3 they are 0.33, 0.67, 1, 0.67, 0.33.
    std::vector<double> weight(s + 2, 1.0);
    weight[0] = weight[s + 1] = 0.33;
    weight[1] = weight[s] = 0.67;
    std::vector<double> d;
    for (int kind : {0, 1, 2, 3}) {
        const int k = kind == 2 ? 0 : (kind == 3 ? 1 : kind);
        for (int cy = 0; cy < p; ++cy)
            for (int cx = 0; cx < p; ++cx) {
                double cell = 0.0;
                for (int a = 0; a < s + 2; ++a)
                    for (int b = 0; b < s + 2; ++b) {
                        // Cell (cx, cy) starts one response before its own s responses, so
                        // neighbouring cells share their weighted margins. For i = cx = 0 and s =
                        // 2, columns -1, 0, 1, 2 become 0, 0, 1, 2 after Mirror.
                        const int c = Mirror((i + cx) * s - 1 + b, rw);
                        const int r = Mirror((j + cy) * s - 1 + a, rh);
                        const double v = response(k, c, r);
                        cell += weight[a] * weight[b] * (kind >= 2 ? std::fabs(v) : v);
                    }
                d.push_back(cell);
            }
    }
    double sum = 0.0;
    for (double v : d)
        sum += v * v;
    // An all-zero descriptor is left at zero instead of being divided by zero.
    if (sum > 0.0)
        for (double& v : d)
            v /= std::sqrt(sum);
    return d;
}

// Default settings h = 3, s = 2, p = 4 on a 640 x 480 textured channel.
TEST(DSurf, DefaultsOnA640By480ChannelGiveTheGridOfTheExample)
{
    Matrix channel = DenseTest::Plane(640, 480, 0, [](int x, int y) { return DenseTest::Texture(x, y); });
    Table table = EmptyTable();
    LumivexTest::LogCapture log;
    Matrix m(DSurf(channel.get(), table.get(), 3, 2, 4));
    ASSERT_TRUE(m);
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Core.Feature.DSurf", "image w=640, h=480"));
    // Blocks 213 x 160, responses 212 x 159, cells 106 x 79: 103 x 76 positions.
    ASSERT_EQ(table->GetSize(), 103 * 76);
    ASSERT_EQ(m->Height(), 7828);
    ASSERT_EQ(m->Width(), 64);
    for (int k : {0, 1, 102, 103, 7827}) {
        SCOPED_TRACE(k);
        // The grid steps by h * s = 6 pixels. It starts at 12, half of the 24-pixel patch p * h *
        // s.
        EXPECT_EQ(table->X()[k], 12 + 6 * (k % 103));
        EXPECT_EQ(table->Y()[k], 12 + 6 * (k / 103));
        EXPECT_EQ(table->Scale()[k], 25.0);
        EXPECT_EQ(table->Orientation()[k], 25.0);
        EXPECT_EQ(table->Cornerness()[k], 0.0);
    }
    // Last position: 12 + 6 * 102 = 624 and 12 + 6 * 75 = 462.
    EXPECT_EQ(table->X()[7827], 624.0);
    EXPECT_EQ(table->Y()[7827], 462.0);
    // Every row is scaled to unit length; this textured channel has no all-zero descriptor.
    for (int k = 0; k < 7828; ++k) {
        double sum = 0.0;
        for (int v = 0; v < 64; ++v)
            sum += m->Value(v, k) * m->Value(v, k);
        ASSERT_NEAR(sum, 1.0, 1e-12) << k;
    }
    // Values against the pixels for a few positions.
    for (int k : {0, 5000, 7827}) {
        // Position k sits at column k % 103 and row k / 103 of the grid.
        const std::vector<double> expected = Reference(*channel, 3, 2, 4, k % 103, k / 103);
        for (int v = 0; v < 64; ++v)
            ASSERT_NEAR(m->Value(v, k), expected[v], 1e-9) << k << " value " << v;
    }

    // A second call with a channel of the same size describes the same grid
    // without adding rows.
    Matrix again(DSurf(channel.get(), table.get(), 3, 2, 4));
    ASSERT_TRUE(again);
    // The table's existing rows are described again, so its size stays at 7828.
    EXPECT_EQ(table->GetSize(), 7828);
    ASSERT_EQ(again->Height(), 7828);
    for (int k = 0; k < 7828; k += 97)
        for (int v = 0; v < 64; ++v)
            ASSERT_EQ(again->Value(v, k), m->Value(v, k));
}

TEST(DSurf, OtherSettingsAgainstThePixels)
{
    struct Case
    {
        // Channel size, then h, s and p in the order DSurf takes them.
        int w, h, haar, sub, spatial;
    } cases[] = {{61, 47, 2, 3, 2}, {50, 40, 1, 2, 3}, {37, 44, 4, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.haar) + " " + std::to_string(c.sub) + " " +
                     std::to_string(c.spatial));
        // Adding x makes a ramp, so the x responses are never all zero.
        Matrix channel = DenseTest::Plane(c.w, c.h, 2, [](int x, int y) {
            return DenseTest::Texture(x, y) * 0.5 + x;
        });
        Table table = EmptyTable();
        Matrix m(DSurf(channel.get(), table.get(), c.haar, c.sub, c.spatial));
        ASSERT_TRUE(m);
        // Positions per axis: response columns w / h - 1, whole cells of s responses, then cells -
        // p + 1. For the first case, 61/2 - 1 = 29, 29/3 = 9 and 9 - 2 + 1 = 8. Vertically, 47/2 -
        // 1 = 22, 22/3 = 7 and 6 rows.
        const int gx = ((c.w / c.haar - 1) / c.sub) - c.spatial + 1;
        const int gy = ((c.h / c.haar - 1) / c.sub) - c.spatial + 1;
        ASSERT_EQ(table->GetSize(), gx * gy);
        ASSERT_EQ(m->Width(), 4 * c.spatial * c.spatial);
        const double patch = c.spatial * c.haar * c.sub;
        for (int k = 0; k < gx * gy; ++k) {
            // X is half the patch rounded and then truncated. With patch 12 this gives trunc(6.5)
            // = 6, and with patch 24 it gives 12.
            ASSERT_EQ(table->X()[k], std::trunc((k % gx) * c.haar * c.sub + 0.5 * patch + 0.5));
            ASSERT_EQ(table->Scale()[k], patch + 1);
            const std::vector<double> expected =
                Reference(*channel, c.haar, c.sub, c.spatial, k % gx, k / gx);
            for (int v = 0; v < m->Width(); ++v)
                ASSERT_NEAR(m->Value(v, k), expected[v], 1e-9) << k << " value " << v;
        }
    }
}

TEST(DSurf, ConstantChannelGivesAllZeroDescriptors)
{
    // Every wavelet difference on a constant channel is zero, so every descriptor stays at zero.
    Matrix channel = DenseTest::Plane(100, 90, 0, [](int, int) { return 77.3; });
    Table table = EmptyTable();
    Matrix m(DSurf(channel.get(), table.get(), 3, 2, 4));
    ASSERT_TRUE(m);
    // 100/3 - 1 = 32 and 32/2 = 16 cells; 90/3 - 1 = 29 and 29/2 = 14 cells. That gives 13 x 11
    // positions.
    ASSERT_EQ(m->Height(), (16 - 3) * (14 - 3));
    for (int k = 0; k < m->Height(); ++k)
        for (int v = 0; v < 64; ++v)
            ASSERT_EQ(m->Value(v, k), 0.0);
}

// A table that already holds rows keeps them: grid descriptor k goes to row
// k, rows beyond the grid are zero, grid positions beyond the table dropped.
TEST(DSurf, ATableWithRowsKeepsThemAndEveryWriteStaysInside)
{
    Matrix channel = DenseTest::Plane(60, 54, 0, [](int x, int y) { return DenseTest::Texture(x, y); });
    Table grid = EmptyTable();
    // The reference: the grid this channel gives on an empty table.
    Matrix own(DSurf(channel.get(), grid.get(), 3, 2, 4));
    ASSERT_TRUE(own);
    const int g = grid->GetSize();
    // 60/3 - 1 = 19 and 19/2 = 9; 54/3 - 1 = 17 and 17/2 = 8. That gives 6 x 5 = 30 positions.
    ASSERT_EQ(g, (9 - 3) * (8 - 3));
    // Fewer rows than the grid, one short of it, and five more than it.
    for (int rows : {1, g - 1, g + 5}) {
        SCOPED_TRACE(rows);
        Table table = EmptyTable();
        for (int r = 0; r < rows; ++r)
            ASSERT_TRUE(table->AddPoint(r, 2.0 * r, 1.5, 0.25, 9.0));
        Matrix m(DSurf(channel.get(), table.get(), 3, 2, 4));
        ASSERT_TRUE(m);
        ASSERT_EQ(table->GetSize(), rows);
        ASSERT_EQ(m->Height(), rows);
        for (int r = 0; r < rows; ++r) {
            // Point data already in the table is left unchanged; only the descriptors are written.
            ASSERT_EQ(table->X()[r], r);
            ASSERT_EQ(table->Cornerness()[r], 9.0);
            for (int v = 0; v < 64; ++v)
                ASSERT_EQ(m->Value(v, r), r < g ? own->Value(v, r) : 0.0);
        }
    }
}

TEST(DSurf, TooSmallChannelsGiveZeroRows)
{
    // Channels below one grid position, down to none at all.
    struct Case
    {
        int w, h, spatial;
    } cases[] = {{23, 100, 4}, {100, 23, 4}, {2, 2, 4}, {0, 0, 1}, {100, 100, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Matrix channel = DenseTest::Plane(c.w, c.h, 0, [](int x, int y) { return x * y; });
        Table empty = EmptyTable();
        Matrix none(DSurf(channel.get(), empty.get(), 3, 2, c.spatial));
        ASSERT_TRUE(none);
        EXPECT_EQ(empty->GetSize(), 0);
        EXPECT_EQ(none->Height(), 0);
        // Even with no rows, the matrix keeps its 4 p^2 columns.
        EXPECT_EQ(none->Width(), 4 * c.spatial * c.spatial);

        Table filled = EmptyTable();
        for (int r = 0; r < 3; ++r)
            filled->AddPoint(r, r, 1.0, 0.0, 0.0);
        // A filled table keeps its three rows, and each gets a zero descriptor because the grid
        // has no positions.
        Matrix zeros(DSurf(channel.get(), filled.get(), 3, 2, c.spatial));
        ASSERT_TRUE(zeros);
        ASSERT_EQ(zeros->Height(), 3);
        for (int r = 0; r < 3; ++r)
            for (int v = 0; v < zeros->Width(); ++v)
                ASSERT_EQ(zeros->Value(v, r), 0.0);
    }
}

TEST(DSurf, SettingsBelowOneAreRefused)
{
    Matrix channel = DenseTest::Plane(60, 60, 0, [](int x, int y) { return x + y; });
    // The last: a descriptor of 4 p^2 values cannot be indexed.
    const int settings[][3] = {{0, 2, 4}, {3, 0, 4}, {3, 2, 0}, {-1, 2, 4}, {3, 2, -4}, {3, 2, 30000}};
    for (const auto& s : settings) {
        LumivexTest::LogCapture log;
        Table table = EmptyTable();
        // A refused call returns null, leaves the table untouched, and logs exactly one ERROR
        // starting with the logger name.
        EXPECT_FALSE(Matrix(DSurf(channel.get(), table.get(), s[0], s[1], s[2])));
        EXPECT_EQ(table->GetSize(), 0);
        ASSERT_EQ(log.Count("ERROR"), 1u);
        // rfind at position 0 tests for a prefix.
        EXPECT_EQ(log.Of("ERROR").front().rfind("Oskavi.Core.Feature.DSurf: ", 0), 0u);
    }
}

TEST(DSurf, GetDSurfOptionsReadsTheThreeKeysWithDefaultZero)
{
    Oskavi::Util::PropertySet properties;
    int h = -1, s = -1, p = -1;
    // Missing keys write 0 into the outputs, overwriting the -1 starting values.
    GetDSurfOptions(properties, h, s, p);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(p, 0);
    properties.Add("surf-haar-size", "3");
    // The key is spelled "surf-spaciality", exactly as GetDSurfOptions reads it.
    properties.Add("surf-spaciality", "5");
    GetDSurfOptions(properties, h, s, p);
    EXPECT_EQ(h, 3);
    // Each call reads all three keys, so s stays 0 until its key is added.
    EXPECT_EQ(s, 0);
    EXPECT_EQ(p, 5);
    properties.Add("surf-subregion-size", "2");
    GetDSurfOptions(properties, h, s, p);
    EXPECT_EQ(s, 2);
}

} // namespace
