/*
 * Checks SDCQuantizer's encodings on small codebooks whose results can be worked out by hand.
 * Loaded writes the codebook and, when given, the three-matrix diffstat part into a CodebookFolder
 * before SetCodebook reads them. Quantized runs Quantize over positions and descriptors and
 * returns the result vectors, or none when Quantize fails. Each descriptor is assigned in four
 * passes with weights kWeights, one codeword per pass. Sig modes sum weighted residuals, sdc
 * standardises residuals by the spreads, and mdc counts residuals into bins between the two bound
 * matrices.
 */
#include "encoders/SDCQuantizer.h"

#include "ProjectionCrossCheck.h"
#include "QuantizerTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::EuclideanLength;
using LumivexTest::LogCapture;
using LumivexTest::ResultSet;
using LumivexTest::Rows;
using LumivexTest::TableOf;
using LumivexTest::VectorsOf;
using Oskavi::Core::Feature::SDCQuantizer;

// Weights of the four passes. They sum to 1.875, the factor seen whenever every pass hits the same
// codeword.
const std::vector<double> kWeights = {1.0, 0.5, 0.25, 0.125};

// A quantizer of the mode over the codebook rows, with the diffstat arrays
// when there are any.
std::unique_ptr<SDCQuantizer> Loaded(CodebookFolder& folder, const std::string& mode,
                                     const std::string& pyramid, const Rows& codebook,
                                     const std::vector<Rows>& diffStat = {})
{
    folder.WritePart("voc", "codebook", {codebook});
    if (!diffStat.empty())
        folder.WritePart("voc", "diffstat", diffStat);
    // The parts must be on disk before SetCodebook, since it is there that the codebook and any
    // diffstat are loaded.
    std::unique_ptr<SDCQuantizer> quantizer(new SDCQuantizer(pyramid, 0, mode));
    auto locator = CodebookFolder::Locator("voc");
    quantizer->SetCodebook(locator);
    return quantizer;
}

Rows Quantized(SDCQuantizer& quantizer, const std::vector<std::vector<double>>& positions,
               const Rows& descriptors, int width = 100, int height = 100)
{
    const auto table = TableOf(positions, descriptors);
    std::unique_ptr<ResultSet> result(quantizer.Quantize(table.get(), width, height));
    // A failed Quantize yields no rows, so callers can compare against expected rows in either
    // case.
    return result ? VectorsOf(*result) : Rows();
}

std::vector<double> SignedRoots(std::vector<double> v)
{
    for (double& x : v)
        x = x < 0 ? -std::sqrt(-x) : std::sqrt(x);
    return v;
}

TEST(SDCQuantizer, Sig0SumsResidualsAndOtherSigModesTakeSignedRoots)
{
    CodebookFolder folder;
    const Rows codebook = {{0, 0}, {1, 0}, {3, 0}, {6, 0}, {10, 0}};
    const std::vector<double> x = {5.8, 1.0};
    // The four passes choose codewords 3, 2, 4 and 1.
    std::vector<double> sums(10, 0.0);
    // These are the four nearest codewords to (5.8, 1): 6 at distance 0.2, 3 at 2.8, 10 at 4.2 and
    // 1 at 4.8. Codeword 0, at 5.8, comes fifth and gets nothing.
    const int order[] = {3, 2, 4, 1};
    for (int pass = 0; pass < 4; ++pass)
        for (int e = 0; e < 2; ++e)
            sums[order[pass] * 2 + e] += kWeights[pass] * (x[e] - codebook[order[pass]][e]);

    const auto sig0 = Loaded(folder, "sig0", "", codebook);
    EXPECT_EQ(Quantized(*sig0, {{1, 1}}, {x}), Rows{sums});
    const auto sig1 = Loaded(folder, "sig1", "", codebook);
    EXPECT_EQ(Quantized(*sig1, {{1, 1}}, {x}), Rows{SignedRoots(sums)});
    // Without the factory, sig2 is one more signature mode: no L2 step.
    const auto sig2 = Loaded(folder, "sig2", "", codebook);
    EXPECT_EQ(Quantized(*sig2, {{1, 1}}, {x}), Rows{SignedRoots(sums)});
}

TEST(SDCQuantizer, SdcStandardisesTheResidualAndItsSquare)
{
    CodebookFolder folder;
    const Rows codebook = {{1.0, 2.0}};
    const Rows spreads = {{0.5, 4.0}};
    const std::vector<Rows> diffStat = {{{0, 0}}, {{1, 1}}, spreads};
    const auto quantizer = Loaded(folder, "sdc", "", codebook, diffStat);

    // On its codeword: 0 and -1 per pass, so (0, -1.875) per dimension
    // before the signed root and the L2 step.
    const Rows onCodeword = Quantized(*quantizer, {{1, 1}}, {{1.0, 2.0}});
    ASSERT_EQ(onCodeword.size(), 1u);
    // After the signed root, both non-zero entries are -sqrt(1.875), and scaling to unit length
    // turns each into -1/sqrt(2).
    const double half = 1.0 / std::sqrt(2.0);
    const std::vector<double> expected = {0.0, -half, 0.0, -half};
    ASSERT_EQ(onCodeword[0].size(), 4u);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(onCodeword[0][j], expected[j], 1e-15) << j;

    const std::vector<double> x = {2.5, -1.0};
    std::vector<double> sums(4, 0.0);
    // With one codeword every pass picks it, so each term is counted once per weight, 1.875 times
    // in all.
    for (double w : kWeights) {
        for (int e = 0; e < 2; ++e) {
            const double r = x[e] - codebook[0][e];
            const double s = spreads[0][e];
            // Each dimension gives r/s and r*r/(s*s) - 1 per pass. For 2.5 against 1 with spread
            // 0.5 that is 3 and 8; for -1 against 2 with spread 4 it is -0.75 and -0.4375.
            sums[2 * e] += w * r / s;
            sums[2 * e + 1] += w * (r * r / (s * s) - 1.0);
        }
    }
    // Unlike sig1, sdc ends with the L2 step, so the signed roots are scaled to unit length.
    std::vector<double> unit = SignedRoots(sums);
    const double length = EuclideanLength(unit);
    for (double& v : unit)
        v /= length;
    const Rows result = Quantized(*quantizer, {{1, 1}}, {x});
    ASSERT_EQ(result.size(), 1u);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(result[0][j], unit[j], 1e-15) << j;
}

TEST(SDCQuantizer, MdcCountsResidualsIntoBins)
{
    CodebookFolder folder;
    // Bounds 0 and 8 over four bins: bins of width 2.
    const std::vector<Rows> diffStat = {{{0, 0, 0, 0, 0, 0}}, {{8, 8, 8, 8, 8, 8}}, {{1, 1, 1, 1, 1, 1}}};
    const auto quantizer = Loaded(folder, "mdc4", "", {{0, 0, 0, 0, 0, 0}}, diffStat);
    // Residuals 3, 9, -1, 2 (on an edge), 8 (the upper bound) and 1.99.
    const Rows result = Quantized(*quantizer, {{1, 1}}, {{3, 9, -1, 2, 8, 1.99}});
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result[0].size(), 24u);
    // Bin is floor(residual/2) kept within 0..3. So 3 goes to bin 1, 2 goes to bin 1 because an
    // edge opens the upper bin, and 1.99 goes to bin 0; 9 and 8 land in bin 3 and -1 in bin 0.
    const int bins[] = {1, 3, 0, 1, 3, 0};
    // Each dimension's run is one bin of length 1, then the whole is scaled.
    std::vector<double> expected(24, 0.0);
    for (int e = 0; e < 6; ++e)
        expected[e * 4 + bins[e]] = 1.0 / std::sqrt(6.0);
    for (int j = 0; j < 24; ++j)
        EXPECT_NEAR(result[0][j], expected[j], 1e-15) << j;
}

TEST(SDCQuantizer, ABinOfZeroWidthSplitsAtItsBound)
{
    CodebookFolder folder;
    // Lower and upper bounds are both 1, so each of the two bins has zero width.
    const std::vector<Rows> diffStat = {{{1, 1, 1}}, {{1, 1, 1}}, {{1, 1, 1}}};
    const auto quantizer = Loaded(folder, "mdc2", "", {{0, 0, 0}}, diffStat);
    const Rows result = Quantized(*quantizer, {{1, 1}}, {{2, 1, 0}});
    ASSERT_EQ(result.size(), 1u);
    const double third = 1.0 / std::sqrt(3.0);
    // Residual 2 lies above the bound and goes to the second bin; 1, on the bound, and 0, below
    // it, go to the first. The three ones then scale to 1/sqrt(3).
    const std::vector<double> expected = {0, third, third, 0, third, 0};
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(result[0][j], expected[j], 1e-15) << j;
}

TEST(SDCQuantizer, NormalisedCellsHaveUnitLength)
{
    const Rows codebook = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {5, 5}};
    const std::vector<Rows> diffStat = {Rows(5, {-3, -3}), Rows(5, {3, 3}), Rows(5, {0.7, 1.3})};
    const Rows descriptors = {{0.3, 0.1}, {1.7, 2.4}, {4.0, 4.5}, {-1.0, 0.5}};
    // In the 100 by 100 image, each point falls in one 2x2 quadrant: the first two share a
    // quadrant, and one quadrant is left empty.
    const std::vector<std::vector<double>> positions = {{10, 10}, {20, 30}, {90, 90}, {60, 20}};
    for (const char* mode : {"sdc", "mdc3"}) {
        CodebookFolder folder;
        // pyramid-1x1-2x2 gives five cells: the whole image and four quadrants.
        const auto quantizer = Loaded(folder, mode, "pyramid-1x1-2x2", codebook, diffStat);
        const Rows cells = Quantized(*quantizer, positions, descriptors);
        ASSERT_EQ(cells.size(), 5u) << mode;
        for (int c : {0, 1, 2, 4})
            EXPECT_NEAR(EuclideanLength(cells[c]), 1.0, 1e-15) << mode << " cell " << c;
        // Cell 3 receives no point, so it stays all zero instead of being scaled.
        EXPECT_EQ(EuclideanLength(cells[3]), 0.0) << mode;
    }
    // In mdc every non-zero run had length 1 before the whole vector was
    // scaled: a cell of one point holds runs of one common length.
    CodebookFolder folder;
    const auto mdc = Loaded(folder, "mdc3", "", codebook, diffStat);
    const Rows single = Quantized(*mdc, {{1, 1}}, {{1.7, 2.4}});
    ASSERT_EQ(single.size(), 1u);
    // Each run is 3 bins for one codeword dimension. Four passes fill 4 codewords times 2
    // dimensions = 8 one-hot runs, so each non-zero run has length 1/sqrt(8) after scaling.
    for (size_t run = 0; run < single[0].size(); run += 3) {
        const std::vector<double> bins(single[0].begin() + run, single[0].begin() + run + 3);
        const double length = EuclideanLength(bins);
        if (length != 0.0) {
            EXPECT_NEAR(length, 1.0 / std::sqrt(8.0), 1e-15) << run;
        }
    }
}

TEST(SDCQuantizer, LoadsTheWholeDiffstatPartWhenItExists)
{
    CodebookFolder folder;
    const auto withStat = Loaded(folder, "sdc", "", {{0, 0}}, {{{1, 1}}, {{2, 2}}, {{3, 3}}});
    ASSERT_TRUE(withStat->GetDiffStat());
    ASSERT_EQ(withStat->GetDiffStat()->size(), 3u);
    // The third matrix is kept as written: its first value is 3.
    EXPECT_EQ((*withStat->GetDiffStat())[2]->RowPtr(0)[0], 3.0);

    CodebookFolder empty;
    LogCapture log;
    const auto noStat = Loaded(empty, "sig0", "", {{0, 0}});
    // sig0 has no need for the diffstat, so its absence is not logged as an error.
    EXPECT_FALSE(noStat->GetDiffStat());
    EXPECT_EQ(log.Count("ERROR"), 0u);
    // The one codeword (0, 0) takes all four passes, so each residual is scaled by 1.875.
    EXPECT_EQ(Quantized(*noStat, {{1, 1}}, {{1.0, -1.0}}),
              (Rows{{1.875 * 1.0, 1.875 * -1.0}}));

    // Without the codebook the diffstat is not tried.
    CodebookFolder none;
    std::unique_ptr<SDCQuantizer> quantizer(new SDCQuantizer("", 0, "sdc"));
    auto locator = CodebookFolder::Locator("voc");
    quantizer->SetCodebook(locator);
    // The type is still codebook, so the diffstat part was never asked for. After a load that
    // succeeds, the factory test finds the type at diffstat.
    EXPECT_EQ(locator.GetType(), "codebook");
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.SDCQuantizer", "Codebook not found"));
}

TEST(SDCQuantizer, RefusesModesWhoseStatisticsAreMissingOrUnusable)
{
    struct Case
    {
        const char* mode;
        std::vector<Rows> diffStat;
        const char* error;
    };
    const Rows codebook = {{0, 0}, {1, 1}};
    const Rows bounds = Rows(2, {0, 0});
    const Case cases[] = {
        {"sdc", {}, "Quantize: mode sdc needs the diffstat part of three matrices"},
        {"mdc4", {}, "Quantize: mode mdc4 needs the diffstat part of three matrices"},
        {"mdc4", {bounds, bounds}, "Quantize: mode mdc4 needs the diffstat part of three matrices"},
        {"mdc", {bounds, bounds, bounds}, "Quantize: mode mdc has no usable number of bins"},
        {"mdc0", {bounds, bounds, bounds}, "Quantize: mode mdc0 has no usable number of bins"},
        {"mdc-3", {bounds, bounds, bounds}, "Quantize: mode mdc-3 has no usable number of bins"},
        {"mdc4", {Rows(1, {0, 0}), Rows(1, {0, 0}), Rows(1, {0, 0})},
         "Quantize: the diffstat bounds do not fit 2 codewords of 2 values"},
        {"sdc", {Rows(2, {0}), Rows(2, {0}), Rows(2, {1})},
         "Quantize: the diffstat spreads do not fit 2 codewords of 2 values"},
        {"sdc", {bounds, bounds, Rows{{1, 1}, {1, 0}}},
         "Quantize: diffstat spread 0 of codeword 1 is not positive"},
    };
    // Loading succeeds for every case; the statistics are checked only when Quantize runs, which
    // then returns null with one error naming the problem. An mdc mode needs a positive bin count
    // after its name, and the diffstat matrices must fit the codebook's rows and values.
    for (const Case& c : cases) {
        CodebookFolder folder;
        const auto quantizer = Loaded(folder, c.mode, "", codebook, c.diffStat);
        const auto table = TableOf({{1, 1}}, {{0.5, 0.5}});
        LogCapture log;
        EXPECT_EQ(quantizer->Quantize(table.get(), 10, 10), nullptr) << c.error;
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.SDCQuantizer", c.error)) << c.error;
    }
}

// The signature modes of the pipeline's projection encode alike; "sdc"
// divides before it weighs there, which may move the last bit.
TEST(SDCQuantizer, GivesTheVectorsOfTheSignatureProjections)
{
    const LumivexTest::CrossCheckData data(300, 16, 12, 100, 80, 9);
    const std::vector<Rows> diffStat = {Rows(12, std::vector<double>(16, -0.5)),
                                        Rows(12, std::vector<double>(16, 0.5)),
                                        Rows(12, std::vector<double>(16, 0.3))};
    struct Case
    {
        const char* mode;
        double tolerance;
    };
    const Case cases[] = {{"sig0", 0.0}, {"sig1", 0.0}, {"mdc4", 0.0}, {"sdc", 1e-15}};
    for (const Case& c : cases) {
        CodebookFolder folder;
        const auto quantizer =
            Loaded(folder, c.mode, "pyramid-1x1-2x2-1x3", data.codebook, diffStat);
        const Rows quantized = Quantized(*quantizer, data.positions, data.descriptors, 100, 80);
        const Rows projected =
            LumivexTest::Projected(c.mode, "pyramid-1x1-2x2-1x3", data, 100, 80, diffStat);
        // pyramid-1x1-2x2-1x3 gives 1 + 4 + 3 = 8 cells, one vector each.
        ASSERT_EQ(projected.size(), 8u) << c.mode;
        if (c.tolerance == 0.0)
            EXPECT_EQ(quantized, projected) << c.mode;
        else
            LumivexTest::ExpectRowsNear(quantized, projected, c.tolerance);
    }
}

} // namespace
