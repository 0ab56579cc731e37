/*
 * Checks a quantizer that loads a Gaussian mixture from three codebook parts (means, variances and
 * weights) and encodes each spatial-pyramid cell as the Fisher vector of the descriptors inside
 * it. Tests write a model under the name "gmm", load it with SetCodebook, and compare the cells
 * with unit lengths, zero vectors and a reference encoder built from the same model. A model the
 * mixture cannot take is logged and not installed. A fresh quantizer is then left with no model,
 * so Quantize returns null, while a quantizer that already has a model keeps it.
 */
#include "encoders/FisherQuantizer.h"

#include "Link/GMM/GmmTestSupport.h"
#include "QuantizerTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::EuclideanLength;
using LumivexTest::LogCapture;
using LumivexTest::ResultSet;
using LumivexTest::Rows;
using LumivexTest::TableOf;
using LumivexTest::VectorsOf;
using Oskavi::Core::Feature::FisherQuantizer;

struct Model
{
    Rows means;
    Rows variances;
    Rows weights; // one row per Gaussian, the weight in column 0
};

// For each Gaussian, draws a mean and then a variance per dimension, then the weight, all from a
// fixed seed, so changing the draw order changes every test. The ranges keep every variance and
// weight positive and finite.
Model RandomModel(int gaussians, int dimensions, std::uint64_t seed)
{
    GmmTest::FixedSeedRandom random(seed);
    Model model;
    for (int g = 0; g < gaussians; ++g) {
        std::vector<double> mean;
        std::vector<double> variance;
        for (int d = 0; d < dimensions; ++d) {
            mean.push_back(random.Uniform(-1.0, 1.0));
            variance.push_back(random.Uniform(0.2, 1.5));
        }
        model.means.push_back(mean);
        model.variances.push_back(variance);
        model.weights.push_back({random.Uniform(0.5, 2.0)});
    }
    return model;
}

Rows RandomDescriptors(int n, int dimensions, std::uint64_t seed)
{
    GmmTest::FixedSeedRandom random(seed);
    Rows rows(n, std::vector<double>(dimensions));
    for (auto& row : rows)
        for (double& v : row)
            v = random.Normal();
    return rows;
}

void WriteModel(CodebookFolder& folder, const Model& model)
{
    folder.WritePart("gmm", "gmm-mean", {model.means});
    folder.WritePart("gmm", "gmm-var", {model.variances});
    folder.WritePart("gmm", "gmm-weights", {model.weights});
}

// Reads from the working folder, so a CodebookFolder must already hold the parts when this is
// called.
std::unique_ptr<FisherQuantizer> Loaded(const std::string& pyramid)
{
    std::unique_ptr<FisherQuantizer> quantizer(new FisherQuantizer(pyramid, 0));
    auto locator = CodebookFolder::Locator("gmm");
    quantizer->SetCodebook(locator);
    return quantizer;
}

TEST(FisherQuantizer, EncodesEachCellAsTheFisherVectorOfItsDescriptors)
{
    CodebookFolder folder;
    const Model model = RandomModel(16, 128, 1);
    WriteModel(folder, model);
    const auto quantizer = Loaded("pyramid-1x1-2x2");
    ASSERT_TRUE(quantizer->GetModel());

    // Twelve points in the top-left quarter, eight in the bottom-right one.
    std::vector<std::vector<double>> positions;
    // With x = 10 + i or 60 + i, points 0 to 11 span x 10 to 21 at y 20, and points 12 to 19 span
    // x 72 to 79 at y 70. Both groups stay clear of the quarter boundary at 50.
    for (int i = 0; i < 20; ++i)
        positions.push_back(i < 12 ? std::vector<double>{10.0 + i, 20.0}
                                   : std::vector<double>{60.0 + i, 70.0});
    Rows descriptors = RandomDescriptors(20, 128, 2);
    const auto table = TableOf(positions, descriptors);
    LogCapture log;
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 100));
    ASSERT_TRUE(result);
    const Rows cells = VectorsOf(*result);
    // pyramid-1x1-2x2 gives the whole image followed by four quarters. Cell 1 holds the first
    // twelve points, cell 4 the last eight, and cells 2 and 3 none.
    ASSERT_EQ(cells.size(), 5u);
    // With gradients for means and variances only, 16 Gaussians of 128 values give 2 x 16 x 128 =
    // 4096 values.
    EXPECT_EQ(result->GetVectorLength(), 4096);
    for (int c : {0, 1, 4})
        EXPECT_NEAR(EuclideanLength(cells[c]), 1.0, 1e-12) << c;
    EXPECT_EQ(cells[2], std::vector<double>(4096, 0.0));
    EXPECT_EQ(cells[3], std::vector<double>(4096, 0.0));
    // Each empty cell logs one warning naming its index, and nothing else warns.
    EXPECT_TRUE(log.Has("WARN", "Oskavi.Core.Feature.FisherQuantizer", "Pyramid level 2 has 0 points"));
    EXPECT_TRUE(log.Has("WARN", "Oskavi.Core.Feature.FisherQuantizer", "Pyramid level 3 has 0 points"));
    EXPECT_EQ(log.Count("WARN"), 2u);

    // Cell 1 against an encoder made here from the same model and samples.
    std::vector<double*> means, variances;
    std::vector<double> weights;
    // The copy supplies the non-const pointers that set takes and leaves model untouched. The
    // weights go in as stored, before normalisation.
    Model copy = model;
    for (int g = 0; g < 16; ++g) {
        means.push_back(copy.means[g].data());
        variances.push_back(copy.variances[g].data());
        weights.push_back(copy.weights[g][0]);
    }
    gaussian_mixture<double> reference(16, 128);
    reference.set(means, variances, weights);
    fisher_param param;
    // These settings must match the quantizer's own, since the comparison below is exact.
    param.grad_weights = false;
    param.grad_means = true;
    param.grad_variances = true;
    param.alpha = 0.5f;
    param.pnorm = 2.0f;
    fisher<double> encoder(param);
    encoder.set_model(reference);
    ASSERT_EQ(encoder.dim(), 4096);
    std::vector<double*> samples;
    for (int i = 0; i < 12; ++i)
        samples.push_back(descriptors[i].data());
    std::vector<double> expected(4096);
    encoder.compute(samples, expected.data());
    // The vectors are compared exactly, not within a tolerance, so any change in sample order or
    // arithmetic inside the quantizer shows here.
    EXPECT_EQ(cells[1], expected);
}

TEST(FisherQuantizer, NormalisesTheStoredWeights)
{
    CodebookFolder folder;
    // Stored weights 2, 2 and 4 sum to 8, so the mixture holds 0.25, 0.25 and 0.5. Three Gaussians
    // of one value give dim 2 x 3 x 1 = 6.
    WriteModel(folder, Model{{{0.0}, {1.0}, {2.0}}, {{1.0}, {1.0}, {1.0}}, {{2.0}, {2.0}, {4.0}}});
    const auto quantizer = Loaded("");
    ASSERT_TRUE(quantizer->GetModel());
    const double* coef = quantizer->GetModel()->get_coef();
    EXPECT_EQ(coef[0], 0.25);
    EXPECT_EQ(coef[1], 0.25);
    EXPECT_EQ(coef[2], 0.5);
    EXPECT_EQ(quantizer->GetEncoder()->dim(), 6);
}

TEST(FisherQuantizer, APointInSeveralCellsEntersEachAndAnEmptyTableGivesZeros)
{
    CodebookFolder folder;
    WriteModel(folder, RandomModel(3, 4, 5));
    const auto quantizer = Loaded("pyramid-1x1-2x2-4x4");
    // Three levels give 1 + 4 + 16 = 21 cells, and three Gaussians of four values give vectors of
    // 24.
    const auto table = TableOf({{3, 3}}, RandomDescriptors(1, 4, 6));
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 100));
    ASSERT_TRUE(result);
    const Rows cells = VectorsOf(*result);
    ASSERT_EQ(cells.size(), 21u);
    EXPECT_NEAR(EuclideanLength(cells[0]), 1.0, 1e-12);
    // The point at (3, 3) lies in the whole image, in the top-left quarter (cell 1) and in the
    // top-left cell of the 4 x 4 grid (cell 5), so all three hold the same vector.
    EXPECT_EQ(cells[1], cells[0]);
    EXPECT_EQ(cells[5], cells[0]);

    const auto empty = TableOf({}, {});
    LogCapture log;
    result.reset(quantizer->Quantize(empty.get(), 100, 100));
    ASSERT_TRUE(result);
    EXPECT_EQ(VectorsOf(*result), Rows(21, std::vector<double>(24, 0.0)));
    // An empty table still yields all 21 cells as zero vectors, with one warning each, the last
    // numbered 20.
    EXPECT_EQ(log.Count("WARN"), 21u);
    EXPECT_TRUE(log.Has("WARN", "Oskavi.Core.Feature.FisherQuantizer", "Pyramid level 20 has 0 points"));
}

TEST(FisherQuantizer, RefusesAModelTheMixtureCannotTake)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Model good = {{{0.0, 1.0}, {1.0, 0.0}}, {{1.0, 2.0}, {0.5, 0.5}}, {{1.0}, {3.0}}};
    struct Case
    {
        const char* what;
        Model model;
        const char* skip; // a part left out
        const char* error;
    };
    const char* const unusable =
        "SetCodebook: the model needs finite means and positive, finite variances and weights";
    // skip names a part that is not written; an empty skip writes all three parts.
    const Case cases[] = {
        {"zero weight", {good.means, good.variances, {{1.0}, {0.0}}}, "", unusable},
        {"negative weight", {good.means, good.variances, {{1.0}, {-2.0}}}, "", unusable},
        {"zero variance", {good.means, {{1.0, 0.0}, {0.5, 0.5}}, good.weights}, "", unusable},
        {"negative variance", {good.means, {{1.0, 2.0}, {-0.5, 0.5}}, good.weights}, "", unusable},
        {"NaN mean", {{{0.0, nan}, {1.0, 0.0}}, good.variances, good.weights}, "", unusable},
        {"weights that overflow",
         {good.means, good.variances, {{1e308}, {1e308}}},
         "",
         "SetCodebook: the weight of Gaussian 0 is 0 once normalised"},
        {"too few variances",
         {good.means, {{1.0, 2.0}}, good.weights},
         "",
         "SetCodebook: variances of 1 x 2 and weights of 2 x 1 do not fit 2 Gaussians of 2 values"},
        {"no variances", good, "gmm-var", "Variance not found"},
        {"no weights", good, "gmm-weights", "Weights not found"},
        {"no means", good, "gmm-mean", "Mean not found"},
    };
    for (const Case& c : cases) {
        CodebookFolder folder;
        if (std::string(c.skip) != "gmm-mean")
            folder.WritePart("gmm", "gmm-mean", {c.model.means});
        if (std::string(c.skip) != "gmm-var")
            folder.WritePart("gmm", "gmm-var", {c.model.variances});
        if (std::string(c.skip) != "gmm-weights")
            folder.WritePart("gmm", "gmm-weights", {c.model.weights});
        LogCapture log;
        const auto quantizer = Loaded("");
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.FisherQuantizer", c.error)) << c.what;
        EXPECT_FALSE(quantizer->GetModel()) << c.what;
        const auto table = TableOf({{1, 1}}, {{0.5, 0.5}});
        // Clearing keeps the load errors from satisfying the check on Quantize.
        log.Clear();
        EXPECT_EQ(quantizer->Quantize(table.get(), 10, 10), nullptr) << c.what;
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.FisherQuantizer",
                            "Quantize: no model loaded"))
            << c.what;
    }

    // A refused model leaves the one loaded before.
    CodebookFolder folder;
    WriteModel(folder, good);
    const auto quantizer = Loaded("");
    ASSERT_TRUE(quantizer->GetModel());
    // The good weights 1 and 3 normalise to 0.25 and 0.75. A zero weight written over them is
    // refused on reload, so the first coefficient stays 0.25.
    folder.WritePart("gmm", "gmm-weights", {{{0.0}, {1.0}}});
    auto locator = CodebookFolder::Locator("gmm");
    quantizer->SetCodebook(locator);
    ASSERT_TRUE(quantizer->GetModel());
    EXPECT_EQ(quantizer->GetModel()->get_coef()[0], 0.25);
}

} // namespace
