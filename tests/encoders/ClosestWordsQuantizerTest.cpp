/*
 * Checks a quantizer that encodes each point as its position followed by the row numbers of the n
 * codewords nearest to its descriptor, nearest first. Each test writes a codebook part into a
 * temporary folder, loads it through SetCodebook and reads back the vectors Quantize returns.
 */
#include "encoders/ClosestWordsQuantizer.h"

#include "QuantizerTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::LogCapture;
using LumivexTest::ResultSet;
using LumivexTest::Rows;
using LumivexTest::TableOf;
using LumivexTest::VectorsOf;
using Oskavi::Core::Feature::ClosestWordsQuantizer;

// Writes the rows as the single array of Codebooks/voc.codebook.raw, then loads them through a
// locator that names "voc" with no type.
std::unique_ptr<ClosestWordsQuantizer> Loaded(CodebookFolder& folder, int n, const Rows& codebook)
{
    folder.WritePart("voc", "codebook", {codebook});
    std::unique_ptr<ClosestWordsQuantizer> quantizer(new ClosestWordsQuantizer(n));
    auto locator = CodebookFolder::Locator("voc");
    quantizer->SetCodebook(locator);
    return quantizer;
}

// Codewords on a line at 0, 1, 3, 6 and 10.
const Rows kLine = {{0}, {1}, {3}, {6}, {10}};

TEST(ClosestWordsQuantizer, ListsThePositionAndTheNearestCodewordsNearestFirst)
{
    CodebookFolder folder;
    const auto five = Loaded(folder, 5, kLine);
    const auto table = TableOf({{12.75, 3.5}, {0, 0}}, {{5.8}, {2.0}});
    // For descriptor 5.8 the distances to 0, 1, 3, 6 and 10 are 5.8, 4.8, 2.8, 0.2 and 4.2, so the
    // rows after the position run 3, 2, 4, 1, 0.
    std::unique_ptr<ResultSet> result(five->Quantize(table.get(), 0, 0));
    ASSERT_TRUE(result);
    // 2.0 is as near to 1 as to 3: the lower row comes first.
    EXPECT_EQ(VectorsOf(*result), (Rows{{12.75, 3.5, 3, 2, 4, 1, 0}, {0, 0, 1, 2, 0, 3, 4}}));

    const auto one = Loaded(folder, 1, kLine);
    result.reset(one->Quantize(table.get(), 0, 0));
    ASSERT_TRUE(result);
    EXPECT_EQ(VectorsOf(*result), (Rows{{12.75, 3.5, 3}, {0, 0, 1}}));
}

TEST(ClosestWordsQuantizer, WorksThroughTheDistancesInBlocks)
{
    // Two codewords: blocks of 10,000 points.
    CodebookFolder folder;
    const auto quantizer = Loaded(folder, 1, {{0}, {1}});
    Rows descriptors;
    std::vector<std::vector<double>> positions;
    // Every third point, counting from 0, has descriptor 0.9 and nearest row 1, and the rest have
    // 0.1 and nearest row 0. The x value is the index, so a misplaced block shows at element 0.
    for (int i = 0; i < 25000; ++i) {
        descriptors.push_back({i % 3 == 0 ? 0.9 : 0.1});
        positions.push_back({static_cast<double>(i), 0.0});
    }
    const auto table = TableOf(positions, descriptors);
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 0, 0));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetSize(), 25000);
    for (int i : {0, 1, 9999, 10000, 10001, 19999, 20000, 24999}) {
        EXPECT_EQ(result->GetVectorData(i)[0], i) << i;
        EXPECT_EQ(result->GetVectorData(i)[2], i % 3 == 0 ? 1.0 : 0.0) << i;
    }
}

TEST(ClosestWordsQuantizer, AnEmptyTableGivesNoVectors)
{
    CodebookFolder folder;
    const auto quantizer = Loaded(folder, 5, kLine);
    const auto table = TableOf({}, {});
    std::unique_ptr<ResultSet> result(quantizer->Quantize(table.get(), 0, 0));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetSize(), 0);
    // The length is fixed by n even with no points: two position values plus five row numbers.
    EXPECT_EQ(result->GetVectorLength(), 7);
}

TEST(ClosestWordsQuantizer, RefusesMoreWordsThanTheCodebookHas)
{
    CodebookFolder folder;
    const auto quantizer = Loaded(folder, 5, {{0}, {1}, {2}});
    const auto table = TableOf({{1, 1}}, {{0.5}});
    LogCapture log;
    // Five words cannot be listed from three codewords, so Quantize returns null rather than a
    // shorter list.
    EXPECT_EQ(quantizer->Quantize(table.get(), 0, 0), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.ClosestWordsQuantizer",
                        "Quantize: 5 closest words asked of a codebook of 3 codewords"));
}

} // namespace
