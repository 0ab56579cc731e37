#include "features/MakeDenseInterpolator.h"

#include "arrays/Array2dTem.h"
#include "features/DenseTentWeights.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Feature::DenseSampleCount;
using Oskavi::Core::Feature::DenseWindows;
using Oskavi::Core::Feature::MakeDenseInterpolator;
using Oskavi::Core::Feature::MakeDenseWindows;

std::unique_ptr<Array2dScalarReal64> Make(int size, int spacing, int cell, bool transpose)
{
    return std::unique_ptr<Array2dScalarReal64>(
        MakeDenseInterpolator<Array2dScalarReal64>(size, spacing, cell, transpose));
}

// Column j of the plain (size x samples) matrix.
std::vector<double> Column(const Array2dScalarReal64& m, int j)
{
    std::vector<double> column;
    for (int y = 0; y < m.Height(); ++y)
        column.push_back(m.Value(j, y));
    return column;
}

// The expected window of one sample: `values` from row `first` on, zero elsewhere.
std::vector<double> Window(int size, int first, const std::vector<double>& values)
{
    std::vector<double> column(size, 0.0);
    for (size_t k = 0; k < values.size(); ++k)
        column[first + k] = values[k];
    return column;
}

// Cell 4: the full tent (k + 0.5) / 16 up and down over 8 pixels, and the half
// tent of 2 flat pixels and a falling ramp of 4, (1, 1, 7/8, 5/8, 3/8, 1/8) / 4.
const std::vector<double> sFull4 = {0.5 / 16, 1.5 / 16, 2.5 / 16, 3.5 / 16,
                                    3.5 / 16, 2.5 / 16, 1.5 / 16, 0.5 / 16};
const std::vector<double> sHalf4 = {0.25, 0.25, 0.875 / 4, 0.625 / 4, 0.375 / 4, 0.125 / 4};
const std::vector<double> sHalf4Reversed(sHalf4.rbegin(), sHalf4.rend());

TEST(MakeDenseInterpolator, HundredPixelsSpacingFourCellFour)
{
    std::unique_ptr<Array2dScalarReal64> m = Make(100, 4, 4, false);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Height(), 100);
    ASSERT_EQ(m->Width(), 25);
    EXPECT_EQ(Column(*m, 0), Window(100, 0, sHalf4));
    for (int j = 1; j <= 23; ++j)
        EXPECT_EQ(Column(*m, j), Window(100, 4 * j - 2, sFull4)) << "sample " << j;
    EXPECT_EQ(Column(*m, 24), Window(100, 94, sHalf4Reversed));

    // The transposed form is the same matrix, samples as rows.
    std::unique_ptr<Array2dScalarReal64> t = Make(100, 4, 4, true);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Height(), 25);
    ASSERT_EQ(t->Width(), 100);
    for (int j = 0; j < 25; ++j)
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(t->Value(y, j), m->Value(j, y));
}

TEST(MakeDenseInterpolator, WindowsThatDoNotFitStayEmpty)
{
    // Cell 8: 24 samples starting at 0, 4, ..., 92; the full tent of 16 fits
    // up to start 80, the reversed half tent of 12 at 84 and 88, and the last
    // window (92 + 12 > 100) is empty. Every other window sums to 1.
    std::unique_ptr<Array2dScalarReal64> m = Make(100, 4, 8, false);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Width(), 24);
    for (int j = 0; j < 24; ++j) {
        double sum = 0.0;
        int first = -1;
        int last = -1;
        for (int y = 0; y < 100; ++y)
            if (m->Value(j, y) != 0.0) {
                sum += m->Value(j, y);
                last = y;
                if (first < 0)
                    first = y;
            }
        SCOPED_TRACE(j);
        if (j == 23) {
            EXPECT_EQ(first, -1);
            continue;
        }
        EXPECT_NEAR(sum, 1.0, 1e-15);
        EXPECT_EQ(first, 4 * j);
        EXPECT_EQ(last, j <= 20 ? 4 * j + 15 : 4 * j + 11);
    }
    // The reversed half tent ends in 4 flat values of 1/8.
    EXPECT_EQ(m->Value(22, 99), 1.0 / 8);
    EXPECT_EQ(m->Value(22, 96), 1.0 / 8);
    EXPECT_EQ(m->Value(22, 95), (7.5 / 8) / 8);
}

TEST(MakeDenseInterpolator, RefusesWhatItCannotBuild)
{
    struct Case
    {
        int size, spacing, cell;
        const char* level;
        const char* text; // null: a message of our own
    } cases[] = {
        {7, 4, 4, "ERROR", "Image too small"},
        {0, 4, 4, "ERROR", "Image too small"},
        {100, 4, 5, "INFO", "not implemented"},
        {100, 0, 4, "ERROR", nullptr},
        {100, -3, 4, "ERROR", nullptr},
        {100, 4, 0, "ERROR", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.spacing) + " " +
                     std::to_string(c.cell));
        LumivexTest::LogCapture log;
        EXPECT_FALSE(Make(c.size, c.spacing, c.cell, false));
        EXPECT_FALSE(Make(c.size, c.spacing, c.cell, true));
        ASSERT_EQ(log.Count(c.level), 2u);
        if (c.text) {
            EXPECT_TRUE(
                log.Has(c.level, "Oskavi.Core.Feature.MakeDenseInterpolator", c.text));
        }
    }
    // The smallest axis that is accepted is two cells: one sample.
    std::unique_ptr<Array2dScalarReal64> m = Make(8, 4, 4, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Width(), 2);
}

struct AxisCase
{
    int size, spacing, cell;
};

// Axes of every kind: half tents at both ends, a window that does not fit,
// a spacing of 1, spacings larger than a cell, the smallest axis, and cell
// sizes whose half tent does not add up exactly (6, 14).
const AxisCase sAxes[] = {{100, 4, 4}, {100, 4, 8}, {37, 3, 6}, {8, 4, 4},  {50, 1, 4},
                          {61, 7, 2},  {30, 16, 6}, {45, 5, 14}, {29, 2, 14}, {64, 6, 8}};

std::string Describe(const AxisCase& c)
{
    return std::to_string(c.size) + " " + std::to_string(c.spacing) + " " + std::to_string(c.cell);
}

// Both orientations of the matrix hold the weights of the tent rules, to the
// bit.
TEST(MakeDenseInterpolator, HoldsTheTentWeights)
{
    for (const AxisCase& c : sAxes) {
        SCOPED_TRACE(Describe(c));
        const std::vector<std::vector<double>> weights =
            DenseTest::TentWeights(c.size, c.spacing, c.cell);
        const int samples = static_cast<int>(weights.size());
        std::unique_ptr<Array2dScalarReal64> m = Make(c.size, c.spacing, c.cell, false);
        std::unique_ptr<Array2dScalarReal64> t = Make(c.size, c.spacing, c.cell, true);
        ASSERT_TRUE(m && t);
        ASSERT_EQ(m->Height(), c.size);
        ASSERT_EQ(m->Width(), samples);
        ASSERT_EQ(t->Height(), samples);
        ASSERT_EQ(t->Width(), c.size);
        for (int j = 0; j < samples; ++j) {
            EXPECT_EQ(Column(*m, j), weights[j]) << "sample " << j;
            for (int y = 0; y < c.size; ++y)
                ASSERT_EQ(t->Value(y, j), weights[j][y]) << "sample " << j << " pixel " << y;
        }
    }
}

// The windows hold the same weights without the zeros around them: every
// window lies inside the axis, its first pixels do not decrease from sample
// to sample, and a sample that pools nothing has an empty window. An axis the
// interpolator refuses gives no windows after the same message, and no
// samples.
TEST(MakeDenseWindows, HoldTheTentWeightsWithoutTheirZeros)
{
    for (const AxisCase& c : sAxes) {
        SCOPED_TRACE(Describe(c));
        const std::vector<std::vector<double>> weights =
            DenseTest::TentWeights(c.size, c.spacing, c.cell);
        DenseWindows windows;
        ASSERT_TRUE(MakeDenseWindows(windows, c.size, c.spacing, c.cell));
        ASSERT_EQ(windows.windows.size(), weights.size());
        EXPECT_EQ(DenseSampleCount(c.size, c.spacing, c.cell),
                  static_cast<std::int64_t>(weights.size()));
        std::int64_t previousFirst = 0;
        for (size_t j = 0; j < weights.size(); ++j) {
            const DenseWindows::Window& window = windows.windows[j];
            EXPECT_GE(window.first, previousFirst) << "sample " << j;
            previousFirst = window.first;
            ASSERT_GE(window.length, 0) << "sample " << j;
            if (window.length == 0) {
                EXPECT_EQ(weights[j], std::vector<double>(c.size, 0.0)) << "sample " << j;
                continue;
            }
            ASSERT_GE(window.first, 0) << "sample " << j;
            ASSERT_LE(window.first + window.length, c.size) << "sample " << j;
            ASSERT_LE(window.tap + window.length, static_cast<std::int64_t>(windows.taps.size()));
            const std::vector<double> taps(windows.taps.begin() + window.tap,
                                           windows.taps.begin() + window.tap + window.length);
            EXPECT_EQ(Window(c.size, static_cast<int>(window.first), taps), weights[j])
                << "sample " << j;
        }
    }

    const AxisCase refused[] = {{7, 4, 4}, {100, 4, 5}, {100, 0, 4}, {100, 4, -2}};
    for (const AxisCase& c : refused) {
        SCOPED_TRACE(Describe(c));
        LumivexTest::LogCapture log;
        EXPECT_FALSE(Make(c.size, c.spacing, c.cell, false));
        const std::vector<std::string> interpolator = log.Lines();
        log.Clear();
        DenseWindows windows;
        windows.windows.resize(3);
        EXPECT_FALSE(MakeDenseWindows(windows, c.size, c.spacing, c.cell));
        EXPECT_TRUE(windows.windows.empty());
        EXPECT_EQ(log.Lines(), interpolator);
        EXPECT_EQ(DenseSampleCount(c.size, c.spacing, c.cell), 0);
    }
}

} // namespace
