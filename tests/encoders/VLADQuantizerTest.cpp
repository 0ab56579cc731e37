/*
 * Checks VLADQuantizer. Each descriptor adds its residuals against the codewords chosen in four
 * passes of nearest search, with weights halving from 1, and each cell sums the residuals of its
 * points. With normalize set, each cell then takes signed square roots and is scaled to unit
 * length. Residuals computes the expected sums for one point from a given choice order. The last
 * test compares with the "sig2" projection.
 */
#include "encoders/VLADQuantizer.h"

#include "ProjectionCrossCheck.h"
#include "QuantizerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::EuclideanLength;
using LumivexTest::ResultSet;
using LumivexTest::Rows;
using LumivexTest::TableOf;
using LumivexTest::VectorsOf;
using Oskavi::Core::Feature::VLADQuantizer;

std::unique_ptr<VLADQuantizer> Loaded(CodebookFolder& folder, const std::string& pyramid,
                                      const Rows& codebook, bool normalize)
{
    folder.WritePart("voc", "codebook", {codebook});
    // normalize is fixed at construction, and the codebook is loaded before any Quantize call.
    std::unique_ptr<VLADQuantizer> quantizer(new VLADQuantizer(pyramid, 0, normalize));
    auto locator = CodebookFolder::Locator("voc");
    quantizer->SetCodebook(locator);
    return quantizer;
}

// The summed residuals of one point at x whose passes choose the codewords in
// `order`, with the weights 1, 1/2, 1/4 and 1/8 in that order.
std::vector<double> Residuals(const Rows& codebook, const std::vector<double>& x,
                              const std::vector<int>& order)
{
    // sums is laid out codeword by codeword, and codeword k owns entries k*e to k*e+e-1.
    const size_t e = x.size();
    std::vector<double> sums(codebook.size() * e, 0.0);
    double w = 1.0;
    for (int k : order) {
        for (size_t j = 0; j < e; ++j)
            sums[k * e + j] += w * (x[j] - codebook[k][j]);
        // Weights 1, 0.5, 0.25 and 0.125 add up to 1.875, the factor of a codeword chosen in all
        // four passes.
        w *= 0.5;
    }
    return sums;
}

TEST(VLADQuantizer, GivesTheFourNearestCodewordsHalvingWeights)
{
    struct Case
    {
        Rows codebook;
        std::vector<double> x;
        std::vector<int> order;
    };
    const Case cases[] = {
        // Distances 5.89, 4.90, 3.0, 1.02, 4.32: codewords 3, 2, 4, 1.
        {{{0, 0}, {1, 0}, {3, 0}, {6, 0}, {10, 0}}, {5.8, 1.0}, {3, 2, 4, 1}},
        // Two codewords: nearest, other, nearest, other.
        {{{0, 0}, {4, 4}}, {1.0, 1.5}, {0, 1, 0, 1}},
        // One codeword takes 1.875 times the residual.
        {{{2, -1}}, {0.5, 0.25}, {0, 0, 0, 0}},
        // Equally near: the lower row first.
        {{{1, 0}, {-1, 0}}, {0.0, 0.0}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        CodebookFolder folder;
        const auto quantizer = Loaded(folder, "", c.codebook, false);
        const auto table = TableOf({{1, 1}}, {c.x});
        std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 10, 10));
        ASSERT_TRUE(result);
        // This is exact equality, so the quantizer must give the same doubles as this sum.
        EXPECT_EQ(VectorsOf(*result), Rows{Residuals(c.codebook, c.x, c.order)});
    }
    // 1.875 * (0.5 - 2) = -2.8125 for the first value.
    EXPECT_DOUBLE_EQ(Residuals({{2, -1}}, {0.5, 0.25}, {0, 0, 0, 0})[0], 1.875 * (0.5 - 2));
}

TEST(VLADQuantizer, NormalisesEveryCellToUnitLengthKeepingSigns)
{
    const Rows codebook = {{0, 0}, {1, 0}, {3, 0}, {6, 0}, {10, 0}};
    const auto table =
        TableOf({{10, 10}, {20, 30}, {90, 90}}, {{5.8, 1.0}, {-2.0, 0.5}, {7.0, -3.0}});
    CodebookFolder folder;
    std::unique_ptr<ResultSet> sums(
        Loaded(folder, "pyramid-1x1-2x2", codebook, false)->Quantize(table.get(), 100, 100));
    std::unique_ptr<ResultSet> normalised(
        Loaded(folder, "pyramid-1x1-2x2", codebook, true)->Quantize(table.get(), 100, 100));
    ASSERT_TRUE(sums);
    ASSERT_TRUE(normalised);
    const Rows raw = VectorsOf(*sums);
    const Rows unit = VectorsOf(*normalised);
    ASSERT_EQ(unit.size(), 5u);
    // Cells are sums, not averages.
    for (size_t j = 0; j < raw[0].size(); ++j)
        EXPECT_DOUBLE_EQ(raw[0][j], raw[1][j] + raw[4][j]) << j;
    // Cell 0 holds all three points, cell 1 the first two and cell 4 the third. Summing |v| over a
    // cell's raw values gives the sum of squares of their signed roots, the squared length to
    // divide by.
    for (int c : {0, 1, 4}) {
        EXPECT_NEAR(EuclideanLength(unit[c]), 1.0, 1e-15) << c;
        double squares = 0.0;
        for (double v : raw[c])
            squares += std::fabs(v);
        for (size_t j = 0; j < raw[c].size(); ++j) {
            const double root = std::sqrt(std::fabs(raw[c][j]));
            // The expected value is the sign of v times sqrt|v|, divided by the square root of
            // that sum.
            EXPECT_NEAR(unit[c][j], (raw[c][j] < 0 ? -root : root) / std::sqrt(squares), 1e-15);
        }
    }
    // Empty cells stay at 5 codewords x 2 values = 10 zeros rather than NaN.
    EXPECT_EQ(unit[2], std::vector<double>(10, 0.0));
    EXPECT_EQ(unit[3], std::vector<double>(10, 0.0));
}

TEST(VLADQuantizer, GivesTheVectorsOfTheSig2Projection)
{
    const LumivexTest::CrossCheckData data(300, 16, 12, 100, 80, 8);
    CodebookFolder folder;
    // The pyramid gives 8 cells, and normalization is on for the sig2 comparison.
    const auto quantizer = Loaded(folder, "pyramid-1x1-2x2-1x3", data.codebook, true);
    const auto table = TableOf(data.positions, data.descriptors);
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 80));
    ASSERT_TRUE(result);
    const Rows projected = LumivexTest::Projected("sig2", "pyramid-1x1-2x2-1x3", data, 100, 80);
    ASSERT_EQ(projected.size(), 8u);
    EXPECT_EQ(VectorsOf(*result), projected);
}

} // namespace
