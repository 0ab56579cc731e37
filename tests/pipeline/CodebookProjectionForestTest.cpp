/*
 * Checks codebook mode "forest": every tree of a random forest sends each point to one leaf, and
 * that leaf's codeword gets a vote in every pyramid cell holding the point. A cell's row divides
 * its votes by their number. Forests that are missing, name no codewords or fail their checks make
 * the projection return null and log an ordered chain of ERROR lines.
 */
#include "pipeline/InterestPointFeature.h"

#include "encoders/RandomForest.h"
#include "pipeline/CodebookReader.h"
#include "pipeline/ProjectionTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace LumivexTest;
using namespace Oskavi::Core::Feature;
using Oskavi::Quid;

// Trees as node rows (codeword, dimension, threshold) in pre-order.
FeatureTable* ForestOf(const std::vector<std::vector<std::tuple<int, int, double>>>& trees)
{
    // Rows of all trees go into one table back to back, with nothing between them; in these rows a
    // codeword of -1 marks a split and a dimension of -1 marks a leaf.
    RandomTreeTable nodes;
    for (const auto& tree : trees)
        for (const auto& [cw, d, v] : tree)
            nodes.Add(cw, d, v);
    return MakeFeatureTable(&nodes);
}

// Three trees over two-value descriptors; the last row is the leaf of the
// highest codeword, so the codebook length is 5.
FeatureTable* ThreeTrees()
{
    // Tree 0 splits dimension 0 at 0.5 into leaves 0 and 1, tree 1 splits dimension 1 at 0.0 into
    // leaves 2 and 3, and tree 2 splits dimension 0 at 10.0 into leaves 1 and 4; a value below the
    // threshold goes left.
    return ForestOf({{{-1, 0, 0.5}, {0, -1, -1.0}, {1, -1, -1.0}},
                     {{-1, 1, 0.0}, {2, -1, -1.0}, {3, -1, -1.0}},
                     {{-1, 0, 10.0}, {1, -1, -1.0}, {4, -1, -1.0}}});
}

TEST(CodebookProjectionForest, EveryTreeVotesForOneLeafPerPoint)
{
    // Rows are the whole image, then the quarters, so (10, 10) and (20, 30) land in row 1 and (80,
    // 80) lands in row 4.
    Projector projector("pyramid-1x1-2x2");
    projector->SetForest(ThreeTrees());
    std::unique_ptr<PointDescriptorTable> result(projector->ProjectOntoCodebook(
        TableOf({{10.0, 10.0, {0.2, 1.0}}, {20.0, 30.0, {0.9, -1.0}}, {80.0, 80.0, {20.0, 1.0}}}),
        "forest", 100, 100, Quid()));
    ASSERT_TRUE(result);
    // Five cells give five rows, and the highest codeword 4 gives a length of 5; the two counts
    // agree only by chance.
    ASSERT_EQ(result->GetSize(), 5);
    EXPECT_EQ(result->GetDescriptorLength(), 5);
    const std::vector<Values> rows = RowsOf(*result);
    // Top left: point 1 votes 0, 3, 1 and point 2 votes 1, 2, 1: count 6.
    ExpectRowsNear({rows[1]}, {{1.0 / 6, 3.0 / 6, 1.0 / 6, 1.0 / 6, 0.0}});
    EXPECT_NEAR(Sum(rows[1]), 1.0, 1e-12);
    // Bottom right: point 3 votes 1, 3, 4.
    ExpectRowsNear({rows[4]}, {{0.0, 1.0 / 3, 0.0, 1.0 / 3, 1.0 / 3}});
    // Whole image: 9 votes, four of them for codeword 1.
    ExpectRowsNear({rows[0]}, {{1.0 / 9, 4.0 / 9, 1.0 / 9, 2.0 / 9, 1.0 / 9}});
}

TEST(CodebookProjectionForest, AbsentOrUnusableForestsAreRefused)
{
    const struct
    {
        const char* name;
        FeatureTable* forest;
        std::vector<std::string> errors;
    } cases[] = {
        {"no forest", nullptr,
         {"Oskavi.Core.Feature.InterestPointFeature: codebookMode forest needs a random-forest "
          "codebook, and none is loaded; the modes that can be served are hard, hardmatrix, "
          "hardindex, unc (with codebookSigma), sig..."}},
        {"no codewords", ForestOf({}),
         {"Oskavi.Core.Feature.InterestPointFeature: codebookMode forest: the random-forest "
          "codebook names no codewords; the modes that can be served are hard, hardmatrix, "
          "hardindex, unc (with codebookSigma), sig..."}},
        // The last row's codeword (1) is not the highest (4).
        {"leaf beyond the length", ForestOf({{{-1, 0, 0.5}, {4, -1, -1.0}, {1, -1, -1.0}}}),
         {"Oskavi.Core.Feature.CheckRandomForest: random forest: tree 0 has codeword 4 beyond "
          "the codebook length 2",
          "Oskavi.Core.Feature.InterestPointFeature: ProjectOntoCodebook: projection in mode "
          "forest failed"}},
        {"split beyond the descriptor", ForestOf({{{-1, 2, 0.5}, {0, -1, -1.0}, {1, -1, -1.0}}}),
         {"Oskavi.Core.Feature.CheckRandomForest: random forest: tree 0 splits dimension 2 of "
          "descriptors of 2 values",
          "Oskavi.Core.Feature.InterestPointFeature: ProjectOntoCodebook: projection in mode "
          "forest failed"}},
        {"tree cut short", ForestOf({{{-1, 0, 0.5}, {0, -1, -1.0}}}),
         {"Oskavi.Core.Feature.RandomTree.Read: parse error in Read(RandomTreeTable*,int)",
          "Oskavi.Core.Feature.InterestPointFeature: ProjectForest: the random-forest codebook "
          "holds no tree",
          "Oskavi.Core.Feature.InterestPointFeature: ProjectOntoCodebook: projection in mode "
          "forest failed"}},
    };
    // A fresh projector and log per case keep one case's forest and messages out of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Projector projector("");
        projector->SetForest(c.forest);
        LogCapture log;
        EXPECT_EQ(projector->ProjectOntoCodebook(TableOf({{1.0, 1.0, {0.0, 0.0}}}), "forest", 10,
                                                 10, Quid()),
                  nullptr);
        // The whole list is compared, so a missing line, an extra ERROR or a change of order all
        // fail.
        EXPECT_EQ(log.Of("ERROR"), c.errors);
    }
}

} // namespace
