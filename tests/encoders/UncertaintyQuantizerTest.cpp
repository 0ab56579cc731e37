/*
 * Checks UncertaintyQuantizer, which spreads a unit weight from each descriptor over the codewords
 * with a Gaussian kernel of the distance. Each pyramid cell then averages the weights of its
 * points. Loaded writes the codebook part, builds the quantizer, loads the codebook and sets
 * sigma, in that order, before any Quantize call. Several tests compare results exactly with the
 * "unc" projection, also where every kernel weight underflows, and log counts check that large
 * tables are handled in blocks.
 */
#include "encoders/UncertaintyQuantizer.h"

#include "ProjectionCrossCheck.h"
#include "QuantizerTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <sstream>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::LogCapture;
using LumivexTest::ResultSet;
using LumivexTest::Rows;
using LumivexTest::TableOf;
using LumivexTest::VectorsOf;
using Oskavi::Core::Feature::UncertaintyQuantizer;

// The part is written before SetCodebook reads it through the locator. A later call on the same
// folder rewrites it, as the loop over sigmas does.
std::unique_ptr<UncertaintyQuantizer> Loaded(CodebookFolder& folder, const std::string& pyramid,
                                             const Rows& codebook, double sigma)
{
    folder.WritePart("voc", "codebook", {codebook});
    std::unique_ptr<UncertaintyQuantizer> quantizer(new UncertaintyQuantizer(pyramid, 0));
    auto locator = CodebookFolder::Locator("voc");
    quantizer->SetCodebook(locator);
    quantizer->SetSigma(sigma);
    return quantizer;
}

// compare returns 0 only when the first prefix.size() characters match, so a shorter line never
// counts.
size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

TEST(UncertaintyQuantizer, SpreadsAUnitWeightWithAGaussianKernel)
{
    CodebookFolder folder;
    const auto quantizer = Loaded(folder, "", {{0}, {1}}, 1.0);
    const auto table = TableOf({{1, 1}}, {{0.0}});
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 10, 10));
    ASSERT_TRUE(result);
    // Distances 0 and 1 with sigma 1 give weights 1 and exp(-1/2). Dividing by their sum yields
    // 1/(1+e), about 0.6225, and e/(1+e).
    const double e = std::exp(-0.5);
    const Rows vectors = VectorsOf(*result);
    ASSERT_EQ(vectors.size(), 1u);
    EXPECT_NEAR(vectors[0][0], 1.0 / (1.0 + e), 1e-15);
    EXPECT_NEAR(vectors[0][1], e / (1.0 + e), 1e-15);
    EXPECT_NEAR(vectors[0][0], 0.6225, 1e-4);
}

TEST(UncertaintyQuantizer, CellsAverageTheWeightsOfTheirPoints)
{
    CodebookFolder folder;
    const auto quantizer = Loaded(folder, "pyramid-1x1-2x2", {{0}, {1}, {3}}, 0.8);
    // In 100 x 100 the first two points fall in the top left quarter (cell 1) and the third in the
    // bottom right (cell 4), so cells 2 and 3 stay empty.
    const auto table = TableOf({{10, 10}, {20, 30}, {90, 90}}, {{0.2}, {2.5}, {-1.0}});
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 100));
    ASSERT_TRUE(result);
    const Rows vectors = VectorsOf(*result);
    ASSERT_EQ(vectors.size(), 5u);
    for (int c : {0, 1, 4})
        EXPECT_NEAR(std::accumulate(vectors[c].begin(), vectors[c].end(), 0.0), 1.0, 1e-15) << c;
    // An empty cell gives zeros, not NaN.
    EXPECT_EQ(vectors[2], std::vector<double>(3, 0.0));
    EXPECT_EQ(vectors[3], std::vector<double>(3, 0.0));
    // The whole image holds all three points, each weighing a third.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(vectors[0][k], (vectors[1][k] * 2 + vectors[4][k]) / 3, 1e-15) << k;
}

TEST(UncertaintyQuantizer, RefusesAKernelWidthOfZero)
{
    CodebookFolder folder;
    // NaN is refused like 0, with exactly one ERROR each.
    for (double sigma : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        const auto quantizer = Loaded(folder, "", {{0}, {1}}, sigma);
        const auto table = TableOf({{1, 1}}, {{0.0}});
        LogCapture log;
        EXPECT_EQ(quantizer->Quantize(table.get(), 10, 10), nullptr) << sigma;
        EXPECT_EQ(log.Count("ERROR"), 1u) << sigma;
    }
    LogCapture log;
    const auto quantizer = Loaded(folder, "", {{0}, {1}}, 0.0);
    const auto table = TableOf({{1, 1}}, {{0.0}});
    EXPECT_EQ(quantizer->Quantize(table.get(), 10, 10), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.UncertaintyQuantizer",
                        "Quantize: kernel width sigma 0 gives no weights"));
}

TEST(UncertaintyQuantizer, APointBeyondTheKernelGoesToItsNearestCodeword)
{
    CodebookFolder folder;
    // With sigma 1e-3 the distance 0.4 gives exp(-0.16 / 2e-6), which underflows to zero.
    const auto quantizer = Loaded(folder, "", {{0}, {1}, {2}}, 1e-3);
    const auto table = TableOf({{1, 1}, {2, 2}}, {{1.4}, {1.0}});
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 10, 10));
    ASSERT_TRUE(result);
    // The first point's weights all underflow; the second sits on codeword 1.
    EXPECT_EQ(VectorsOf(*result), (Rows{{0.0, 1.0, 0.0}}));
}

// The quantizer and the "unc" projection share one rule, also where every
// kernel weight underflows: the weights are then taken relative to the
// nearest distance, so equally near codewords share the point.
TEST(UncertaintyQuantizer, GivesTheSoftProjectionsWeightsAlsoWhenEveryWeightUnderflows)
{
    const double e = std::exp(-0.5);
    struct Case
    {
        const char* name;
        Rows codebook;
        std::vector<double> point;
        double sigma;
        std::vector<double> expected; // within 1e-15
    } cases[] = {
        {"halfway between two codewords", {{0}, {2}}, {1.0}, 1e-3, {0.5, 0.5}},
        {"nearer to the middle codeword", {{0}, {1}, {2}}, {1.4}, 1e-3, {0.0, 1.0, 0.0}},
        {"equally near in two dimensions", {{0, 0}, {4, 0}, {2, 9}}, {2.0, 0.0}, 0.01,
         {0.5, 0.5, 0.0}},
        {"ordinary", {{0}, {1}}, {0.0}, 1.0, {1.0 / (1.0 + e), e / (1.0 + e)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodebookFolder folder;
        const auto quantizer = Loaded(folder, "", c.codebook, c.sigma);
        const auto table = TableOf({{1, 1}}, {c.point});
        std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 10, 10));
        ASSERT_TRUE(result);
        const Rows quantized = VectorsOf(*result);
        // The same position, descriptor and codebook feed the projection, which takes sigma as
        // text.
        const LumivexTest::CrossCheckData data({{1, 1}}, {c.point}, c.codebook);
        std::ostringstream sigma;
        // Seventeen significant digits let the text read back as the same double, so both sides
        // use one sigma.
        sigma.precision(17);
        sigma << c.sigma;
        EXPECT_EQ(quantized, LumivexTest::Projected("unc", "", data, 10, 10, {}, sigma.str()));
        ASSERT_EQ(quantized.size(), 1u);
        ASSERT_EQ(quantized[0].size(), c.expected.size());
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(quantized[0][k], c.expected[k], 1e-15) << k;
    }
}

TEST(UncertaintyQuantizer, WorksInBlocksOfAtMostTenThousandPoints)
{
    CodebookFolder folder;
    Rows codebook;
    // Codeword k holds k * 0.01, so the descriptor 3.3 lies nearest codeword 330.
    for (int k = 0; k < 1000; ++k)
        codebook.push_back({k * 0.01});
    const auto quantizer = Loaded(folder, "", codebook, 0.05);
    const auto table = TableOf(LumivexTest::Repeated(25000, 1, 1), Rows(25000, {3.3}));
    LogCapture log;
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 10, 10));
    ASSERT_TRUE(result);
    const std::string category = "Oskavi.Core.Feature.UncertaintyQuantizer: ";
    const auto debug = log.Of("DEBUG");
    // Blocks of at most 10000 split 25000 points into 10000, 10000 and 5000. That gives three of
    // each DEBUG line and one INFO line for the whole run.
    EXPECT_EQ(CountStartingWith(debug, category + "Codebook projection (matrix) took: "), 3u);
    EXPECT_EQ(CountStartingWith(debug, category + "Codebook projection (piece) took: "), 3u);
    EXPECT_EQ(CountStartingWith(log.Of("INFO"), category + "Codebook projection (UNC/25000) took: "),
              1u);
    const std::vector<double> cell = VectorsOf(*result)[0];
    // Every point has the same weights, so the single cell equals one point's weights and sums to
    // 1.
    EXPECT_NEAR(std::accumulate(cell.begin(), cell.end(), 0.0), 1.0, 1e-12);
    EXPECT_EQ(std::max_element(cell.begin(), cell.end()) - cell.begin(), 330);
}

TEST(UncertaintyQuantizer, GivesTheVectorsOfTheSoftProjection)
{
    const LumivexTest::CrossCheckData data(300, 16, 12, 100, 80, 10);
    CodebookFolder folder;
    // This pyramid has 1 + 4 + 3 = 8 cells.
    const auto quantizer = Loaded(folder, "pyramid-1x1-2x2-1x3", data.codebook, 0.4);
    const auto table = TableOf(data.positions, data.descriptors);
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 80));
    ASSERT_TRUE(result);
    const Rows projected =
        LumivexTest::Projected("unc", "pyramid-1x1-2x2-1x3", data, 100, 80, {}, "0.4");
    ASSERT_EQ(projected.size(), 8u);
    // EXPECT_EQ asks for equal doubles, not near ones.
    EXPECT_EQ(VectorsOf(*result), projected);
}

} // namespace
