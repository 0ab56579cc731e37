/*
 * Checks a quantizer that gives each spatial-pyramid cell, for every codebook row, the share of
 * its points whose descriptor is nearest to that row. The result is also held against the
 * pipeline's hard projection of the same data.
 */
#include "encoders/HardQuantizer.h"

#include "ProjectionCrossCheck.h"
#include "QuantizerTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::ResultSet;
using LumivexTest::Rows;
using LumivexTest::TableOf;
using LumivexTest::VectorsOf;
using Oskavi::Core::Feature::HardQuantizer;

// A hard quantizer over the codebook rows, loaded from a temporary folder.
std::unique_ptr<HardQuantizer> Loaded(CodebookFolder& folder, const std::string& pyramid,
                                      const Rows& codebook)
{
    folder.WritePart("voc", "codebook", {codebook});
    std::unique_ptr<HardQuantizer> quantizer(new HardQuantizer(pyramid, 0));
    auto locator = CodebookFolder::Locator("voc");
    quantizer->SetCodebook(locator);
    return quantizer;
}

TEST(HardQuantizer, GivesEachCellTheSharesOfItsNearestCodewords)
{
    CodebookFolder folder;
    // (0.5, 9), (1, 8) and (-1, 11) are nearest to codeword 2 at (0, 10), and (1, 1) is nearest to
    // codeword 0. That gives shares of 1/4, 0 and 3/4.
    const auto quantizer = Loaded(folder, "pyramid-1x1-2x2", {{0, 0}, {10, 0}, {0, 10}});
    // Three points nearest to codeword 2 and one to codeword 0, all in the
    // top-left quarter of a 100 x 100 image.
    const auto table = TableOf({{10, 10}, {20, 5}, {5, 20}, {49, 49}},
                               {{0.5, 9.0}, {1.0, 8.0}, {-1.0, 11.0}, {1.0, 1.0}});
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 100));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetVectorLength(), 3);
    // The point at (49, 49) still lies in the top-left quarter, so that quarter matches the whole
    // image and the other three quarters are zero.
    const Rows expected = {{0.25, 0.0, 0.75}, {0.25, 0.0, 0.75}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(VectorsOf(*result), expected);
}

TEST(HardQuantizer, EqualDistancesVoteForTheLowerRow)
{
    CodebookFolder folder;
    // (0, 0) lies at distance 1 from both (1, 0) and (-1, 0), and the vote goes to row 0. The
    // empty pyramid gives a single cell.
    const auto quantizer = Loaded(folder, "", {{1, 0}, {-1, 0}, {5, 5}});
    const auto table = TableOf({{1, 1}}, {{0.0, 0.0}});
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 10, 10));
    ASSERT_TRUE(result);
    EXPECT_EQ(VectorsOf(*result), (Rows{{1.0, 0.0, 0.0}}));
}

TEST(HardQuantizer, AnEmptyTableGivesOneZeroVectorPerCell)
{
    CodebookFolder folder;
    const auto quantizer = Loaded(folder, "pyramid-1x1-2x2", {{0, 0}, {10, 0}});
    const auto table = TableOf({}, {});
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 100));
    ASSERT_TRUE(result);
    EXPECT_EQ(VectorsOf(*result), Rows(5, {0.0, 0.0}));
}

TEST(HardQuantizer, GivesTheVectorsOfTheHardProjection)
{
    // 300 points of 16 values over a 100 x 80 image, with 12 codewords, drawn from seed 7. The
    // pyramid's 1 + 4 + 3 cells give the 8 rows.
    const LumivexTest::CrossCheckData data(300, 16, 12, 100, 80, 7);
    CodebookFolder folder;
    const auto quantizer = Loaded(folder, "pyramid-1x1-2x2-1x3", data.codebook);
    const auto table = TableOf(data.positions, data.descriptors);
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 100, 80));
    ASSERT_TRUE(result);
    const Rows projected = LumivexTest::Projected("hard", "pyramid-1x1-2x2-1x3", data, 100, 80);
    ASSERT_EQ(projected.size(), 8u);
    EXPECT_EQ(VectorsOf(*result), projected);
}

} // namespace
