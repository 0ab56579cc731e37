/*
 * Checks codebook mode "unc": each point gets a Gaussian kernel weight exp(-d² / 2σ²) per
 * codeword, the weights are scaled to sum to 1, and each cell's row averages these vectors over
 * the points it accepts. The kernel width comes from the projector's second argument. The tests
 * cover hand-computed weights, a brute-force reference over a pyramid, underflowing weights,
 * points spread over more than one block, and the refusal of unusable widths.
 */
#include "pipeline/InterestPointFeature.h"

#include "pipeline/ProjectionTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace LumivexTest;
using Oskavi::Quid;
using Oskavi::Core::Feature::PointDescriptorTable;

TEST(CodebookProjectionSoft, KernelWeightsOfWidthOne)
{
    Projector projector("", "1.0");
    // Distances 0 and 1 from the point.
    projector.SetCodebook({{3.0, 4.0}, {3.0, 5.0}});
    std::unique_ptr<PointDescriptorTable> result(projector->ProjectOntoCodebook(
        TableOf({{5.0, 5.0, {3.0, 4.0}}}), "unc", 10, 10, Quid()));
    ASSERT_TRUE(result);
    const double e = std::exp(-0.5);
    // exp(-0.5) is about 0.6065, so the weights are 1 / 1.6065 ≈ 0.6225 and 0.3775, which the two
    // loose checks below pin down.
    ExpectRowsNear(RowsOf(*result), {{1.0 / (1.0 + e), e / (1.0 + e)}});
    EXPECT_NEAR(RowsOf(*result)[0][0], 0.6225, 5e-5);
    EXPECT_NEAR(RowsOf(*result)[0][1], 0.3775, 5e-5);
}

// The average kernel weight vector of the points each cell accepts, computed
// here from squared distances instead of the distance matrix.
std::vector<Values> AverageWeights(const std::vector<HandPoint>& points,
                                   const std::vector<Values>& words, double sigma,
                                   const std::vector<std::vector<int>>& cellsOfPoint, int cells)
{
    std::vector<Values> sums(cells, Values(words.size(), 0.0));
    std::vector<int> counts(cells, 0);
    // Each point's weights are scaled to sum to 1 before they are added, so a cell's average also
    // sums to 1.
    for (std::size_t i = 0; i < points.size(); ++i) {
        Values w(words.size());
        double total = 0.0;
        for (std::size_t k = 0; k < words.size(); ++k) {
            double d2 = 0.0;
            for (std::size_t j = 0; j < words[k].size(); ++j)
                d2 += (points[i].descriptor[j] - words[k][j]) * (points[i].descriptor[j] - words[k][j]);
            w[k] = std::exp(-0.5 * d2 / (sigma * sigma));
            total += w[k];
        }
        for (int c : cellsOfPoint[i]) {
            for (std::size_t k = 0; k < words.size(); ++k)
                sums[c][k] += w[k] / total;
            ++counts[c];
        }
    }
    // Empty cells divide by 1, so they stay all zero instead of becoming NaN.
    for (int c = 0; c < cells; ++c)
        for (double& v : sums[c])
            v /= counts[c] == 0 ? 1 : counts[c];
    return sums;
}

TEST(CodebookProjectionSoft, EveryCellWithPointsHoldsTheirAverageWeightsSummingToOne)
{
    const std::vector<Values> words = {{0.0, 0.0, 1.0}, {2.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {-1.0, 0.5, 2.0}};
    // 100 x 100 in a 2 x 2 grid; the bottom-right quarter stays empty.
    std::vector<HandPoint> points;
    std::vector<std::vector<int>> cellsOfPoint;
    for (int i = 0; i < 12; ++i) {
        // Odd i lie at x 60 to 80 and y 11 to 21, the top-right quarter. Even i lie at x 0 to 20
        // with y = 20 + 6i, so i = 0, 2 and 4 are top left and i = 6 to 10 are bottom left; for
        // example, i = 6 sits at (5, 56), cell 3.
        const double x = (i % 2) * 60.0 + 5.0 * (i % 5);
        const double y = (i % 2 == 1) ? 10.0 + i : 20.0 + 6.0 * i;
        points.push_back({x, y, {0.3 * i - 1.0, std::sin(i * 1.0), 0.1 * (i % 4)}});
        const int quarter = (x >= 50 ? 1 : 0) + (y >= 50 ? 2 : 0);
        cellsOfPoint.push_back({0, 1 + quarter});
    }
    Projector projector("pyramid-1x1-2x2", "0.8");
    projector.SetCodebook(words);
    std::unique_ptr<PointDescriptorTable> result(
        projector->ProjectOntoCodebook(TableOf(points), "unc", 100, 100, Quid()));
    ASSERT_TRUE(result);
    const std::vector<Values> rows = RowsOf(*result);
    ExpectRowsNear(rows, AverageWeights(points, words, 0.8, cellsOfPoint, 5));
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(Sum(rows[c]), 1.0, 1e-12) << c;
    // Row 4, the bottom right, gets no point and stays zero.
    EXPECT_EQ(rows[4], Values(4, 0.0));
}

TEST(CodebookProjectionSoft, RowsWhoseWeightsAllUnderflowAreTakenRelativeToTheNearestWord)
{
    Projector projector("", "0.001");
    // Squared distances 1, 1 + 2e-6 and 4: every exp(-d^2 / 2e-6) is 0, while
    // relative to the nearest word the second weighs exp(-1).
    projector.SetCodebook({{1.0, 0.0}, {std::sqrt(1.0 + 2e-6), 0.0}, {2.0, 0.0}});
    std::unique_ptr<PointDescriptorTable> result(projector->ProjectOntoCodebook(
        TableOf({{1.0, 1.0, {0.0, 0.0}}}), "unc", 10, 10, Quid()));
    ASSERT_TRUE(result);
    const double e = std::exp(-1.0);
    // The third word is 3 further in squared distance, so even relative to the nearest word its
    // weight, exp(-1.5e6), underflows to 0.
    ExpectRowsNear(RowsOf(*result), {{1.0 / (1.0 + e), e / (1.0 + e), 0.0}}, 1e-9);
    // Scaling all-zero weights would divide 0 by 0; the far word must come out as 0, not NaN.
    EXPECT_FALSE(std::isnan(RowsOf(*result)[0][2]));
}

TEST(CodebookProjectionSoft, PointsBeyondOneBlockLandInTheirOwnCells)
{
    // Two codewords allow 10,000 points per block; 10,003 points take two.
    const std::vector<Values> words = {{0.0}, {1.0}};
    std::vector<HandPoint> points;
    for (int i = 0; i < 10003; ++i)
        points.push_back({i < 10000 ? 10.0 : 90.0, 10.0, {i < 10000 ? 0.0 : 1.0}});
    Projector projector("pyramid-1x1-2x2", "1");
    projector.SetCodebook(words);
    std::unique_ptr<PointDescriptorTable> result(
        projector->ProjectOntoCodebook(TableOf(points), "unc", 100, 100, Quid()));
    ASSERT_TRUE(result);
    // With σ = 1 the other word, at distance 1, weighs exp(-0.5) of the nearest.
    const double near = 1.0 / (1.0 + std::exp(-0.5));
    const double far = 1.0 - near;
    const std::vector<Values> rows = RowsOf(*result);
    // Row 1 is the top-left quarter and row 2 the top right; a point filed under another block's
    // cell would mix the two rows.
    ExpectRowsNear({rows[1], rows[2]}, {{near, far}, {far, near}});
}

TEST(CodebookProjectionSoft, AKernelWidthOfZeroIsRefused)
{
    // Empty, zero, unparsable and vanishingly small widths are each refused by both the check and
    // the projection, with the same logged message.
    for (const char* sigma : {"", "0", "abc", "1e-200"}) {
        Projector projector("", sigma);
        projector.SetCodebook({{0.0}, {1.0}});
        LogCapture log;
        EXPECT_FALSE(projector->CheckCodebookMode("unc")) << sigma;
        EXPECT_EQ(projector->ProjectOntoCodebook(TableOf({{1.0, 1.0, {0.5}}}), "unc", 10, 10, Quid()),
                  nullptr);
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.InterestPointFeature",
                            "codebookMode unc needs a kernel width: codebookSigma is empty, 0 or "
                            "too close to 0"));
    }
    // A negative width passes the check, unlike the four widths above.
    Projector projector("", "-2");
    projector.SetCodebook({{0.0}, {1.0}});
    EXPECT_TRUE(projector->CheckCodebookMode("unc"));
}

} // namespace
