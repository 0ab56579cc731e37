#include "pipeline/InterestPointFeature.h"

#include "arrays/MatList.h"
#include "pipeline/ProjectionTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace LumivexTest;
using Oskavi::Quid;
using Oskavi::Core::Feature::PointDescriptorTable;

std::vector<Values> Project(Projector& projector, const std::vector<HandPoint>& points,
                            const std::string& mode, int width = 100, int height = 100)
{
    std::unique_ptr<PointDescriptorTable> result(
        projector->ProjectOntoCodebook(TableOf(points), mode, width, height, Quid()));
    if (!result)
        return {};
    return RowsOf(*result);
}

Values SignedSqrt(Values v)
{
    for (double& x : v)
        x = x < 0 ? -std::sqrt(-x) : std::sqrt(x);
    return v;
}

Values Normalised(Values v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    for (double& x : v)
        x /= std::sqrt(sum);
    return v;
}

// Lower bounds, upper bounds and spreads, one row per codeword.
void SetStatistics(Projector& projector, const std::vector<Values>& lower,
                   const std::vector<Values>& upper, const std::vector<Values>& spread)
{
    auto* list = new Oskavi::Core::Matrix::MatList();
    list->push_back(MatrixOf(lower).release());
    list->push_back(MatrixOf(upper).release());
    list->push_back(MatrixOf(spread).release());
    projector->SetCodebookMatrices(list);
}

TEST(CodebookProjectionSig, Sig0WithOneCodewordAddsTheResidualFourTimes)
{
    Projector projector("");
    projector.SetCodebook({{0.5, 1.0, -0.75}});
    ExpectRowsNear(Project(projector, {{1.0, 1.0, {1.5, -2.0, 3.25}}}, "sig0"),
                   {{1.875 * 1.0, 1.875 * -3.0, 1.875 * 4.0}});
    // Not averaged over the cell's points: two points give twice as much.
    ExpectRowsNear(Project(projector, {{1.0, 1.0, {1.5, -2.0, 3.25}}, {2.0, 2.0, {1.5, -2.0, 3.25}}},
                           "sig0"),
                   {{3.75, -11.25, 15.0}});
}

TEST(CodebookProjectionSig, PassesAlternateBetweenTwoCodewordsAndStayOnWordZeroWhenAllAreFar)
{
    Projector projector("");
    // Word 0 is nearest: it gets weights 1 and 1/4, word 1 gets 1/2 and 1/8.
    projector.SetCodebook({{1.0, 0.0}, {0.0, 3.0}});
    ExpectRowsNear(Project(projector, {{1.0, 1.0, {0.0, 0.0}}}, "sig0"),
                   {{-1.25, 0.0, 0.0, -1.875}});
    // Word 1 nearest this time.
    ExpectRowsNear(Project(projector, {{1.0, 1.0, {0.0, 2.5}}}, "sig0"),
                   {{-1.0 * 0.625, 2.5 * 0.625, 0.0, -0.5 * 1.25}});

    // Distances of 9999999 or more are never chosen: every pass takes word 0.
    projector.SetCodebook({{1e7, 0.0}, {2e7, 0.0}});
    ExpectRowsNear(Project(projector, {{1.0, 1.0, {0.0, 0.0}}}, "sig0"),
                   {{-1.875e7, 0.0, 0.0, 0.0}});
}

TEST(CodebookProjectionSig, SignedSquareRootsAndNormalisationPerMode)
{
    Values x(128);
    Values c(128);
    Values r(128);
    for (int j = 0; j < 128; ++j) {
        x[j] = std::sin(0.3 * j) * 40.0 + 40.0;
        c[j] = std::cos(0.2 * j) * 30.0 + 45.0;
        r[j] = 1.875 * (x[j] - c[j]);
    }
    Projector projector("");
    projector.SetCodebook({c});

    const std::vector<Values> sig2 = Project(projector, {{3.0, 3.0, x}}, "sig2");
    ASSERT_EQ(sig2.size(), 1u);
    double norm = 0.0;
    for (double v : sig2[0])
        norm += v * v;
    EXPECT_NEAR(norm, 1.0, 1e-12);
    ExpectRowsNear(sig2, {Normalised(SignedSqrt(r))});

    // Other "sig" modes take the signed square root only.
    ExpectRowsNear(Project(projector, {{3.0, 3.0, x}}, "sig1"), {SignedSqrt(r)});
    ExpectRowsNear(Project(projector, {{3.0, 3.0, x}}, "signature"), {SignedSqrt(r)});
}

TEST(CodebookProjectionSig, SdcAddsScaledResidualsAndTheirSquares)
{
    Projector projector("");
    projector.SetCodebook({{1.0, 2.0}});
    SetStatistics(projector, {{-5.0, -5.0}}, {{5.0, 5.0}}, {{2.0, 0.5}});
    // r = (3, -1): r / s = (1.5, -2), r^2 / s^2 - 1 = (1.25, 3), each times 1.875.
    const Values raw = {1.5 * 1.875, 1.25 * 1.875, -2.0 * 1.875, 3.0 * 1.875};
    ExpectRowsNear(Project(projector, {{1.0, 1.0, {4.0, 1.0}}}, "sdc"), {Normalised(SignedSqrt(raw))});
}

TEST(CodebookProjectionSig, MdcBinsResidualsAndNormalisesEachDimensionThenAll)
{
    Projector projector("pyramid-1x1-2x2");
    projector.SetCodebook({{0.0, 0.0, 0.0, 0.0, 0.0}});
    // Bins of width 0.5 from -1 to 1 in the first four dimensions; the last
    // has no width at all.
    SetStatistics(projector, {{-1.0, -1.0, -1.0, -1.0, 2.0}}, {{1.0, 1.0, 1.0, 1.0, 2.0}},
                  {{1.0, 1.0, 1.0, 1.0, 1.0}});
    // Residuals on the lower bound (bin 0), on the edge of bin 2, on the upper
    // bound (bin 3, the last) and below the lower bound (bin 0).
    const std::vector<Values> rows =
        Project(projector, {{10.0, 10.0, {-1.0, 0.0, 1.0, -3.0, 7.0}}}, "mdc4");
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(rows[0].size(), 20u);
    const int hits[] = {0, 4 + 2, 8 + 3, 12 + 0};
    for (int c : {0, 1}) {
        // Each dimension's group holds one value, 1 after its own
        // normalisation; the whole vector then holds four of them. The
        // zero-width dimension lands in some bin of its own.
        double fromHits = 0.0;
        for (int h : hits)
            fromHits += rows[c][h];
        EXPECT_NEAR(fromHits, 4.0 / std::sqrt(5.0), 1e-12) << c;
        EXPECT_NEAR(Sum(Values(rows[c].begin() + 16, rows[c].end())), 1.0 / std::sqrt(5.0), 1e-12);
    }
    for (int c : {2, 3, 4})
        EXPECT_EQ(rows[c], Values(20, 0.0));
}

TEST(CodebookProjectionSig, DifferenceModesWithoutStatisticsOrBinsAreRefused)
{
    const char* kCategory = "Oskavi.Core.Feature.InterestPointFeature";
    for (const char* mode : {"sdc", "sdc1", "mdc8"}) {
        Projector projector("");
        projector.SetCodebook({{0.0, 1.0}});
        LogCapture log;
        EXPECT_FALSE(projector->CheckCodebookMode(mode));
        EXPECT_TRUE(Project(projector, {{1.0, 1.0, {0.0, 0.0}}}, mode).empty());
        EXPECT_TRUE(log.Has("ERROR", kCategory,
                            std::string("codebookMode ") + mode +
                                " needs the difference statistics of the codebook (lower bounds, "
                                "upper bounds and spreads of the residuals, 1 x 2 each), and none "
                                "are loaded; the modes that can be served are hard, hardmatrix, "
                                "hardindex, unc (with codebookSigma), sig..."));
    }
    for (const char* mode : {"mdc", "mdc0", "mdc-3", "mdcx"}) {
        Projector projector("");
        projector.SetCodebook({{0.0, 1.0}});
        SetStatistics(projector, {{0.0, 0.0}}, {{1.0, 1.0}}, {{1.0, 1.0}});
        LogCapture log;
        EXPECT_TRUE(Project(projector, {{1.0, 1.0, {0.0, 0.0}}}, mode).empty());
        EXPECT_TRUE(log.Has("ERROR", kCategory,
                            std::string("codebookMode ") + mode +
                                " needs a number of bins of 1 or more"));
    }
    // Statistics of another shape than the codebook count as missing.
    Projector projector("");
    projector.SetCodebook({{0.0, 1.0}});
    SetStatistics(projector, {{0.0, 0.0, 0.0}}, {{1.0, 1.0, 1.0}}, {{1.0, 1.0, 1.0}});
    EXPECT_FALSE(projector->CheckCodebookMode("sdc"));
}

TEST(CodebookProjectionSig, PointsBeyondOneBlockLandInTheirOwnCells)
{
    std::vector<HandPoint> points;
    for (int i = 0; i < 10003; ++i)
        points.push_back({i < 10000 ? 10.0 : 90.0, 10.0, {0.0}});
    Projector projector("pyramid-1x1-2x2");
    projector.SetCodebook({{1.0}, {3.0}});
    const std::vector<Values> rows = Project(projector, points, "sig0");
    ASSERT_EQ(rows.size(), 5u);
    ExpectRowsNear({rows[1], rows[2]}, {{-1.25 * 10000, -1.875 * 10000}, {-1.25 * 3, -1.875 * 3}}, 0.0);
}

} // namespace
