/*
 * Checks how random forests are read from feature tables and validated. ForestTable packs one node
 * per row under the forest marker, with the node's word in the row's quid and its split dimension
 * and threshold as values. MakeRandomTreeTable turns such a table into node columns, and
 * ReadRandomForest reads consecutive pre-order trees from it. CheckRandomForest then validates the
 * trees against a descriptor length and a codebook length. Forests come back as raw tree pointers,
 * which each test frees with DeleteForest.
 */
#include "encoders/RandomForest.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Oskavi::Core::Feature;
using Oskavi::Quid;
using Oskavi::Core::Vector::VectorTem;

// Word of a row that stands for an inner node; the decoding test expects it to yield codeword -1.
const std::uint64_t kInner = 0x8000000000000000ULL;

// One node of a forest table: word goes into the row's quid, and dimension and threshold go into
// its values.
struct ForestRow
{
    std::uint64_t word;
    double dimension;
    double threshold;
};

// Builds a table under the forest marker with length values per row. With length 1 the threshold
// is dropped, which leaves rows too short to hold a node.
std::unique_ptr<FeatureTable> ForestTable(const std::vector<ForestRow>& rows, int length = 2)
{
    auto table = std::make_unique<FeatureTable>(FeatureDefinition(sRandomForestMarker), 0, length);
    VectorTem<double> values(length);
    for (const ForestRow& row : rows) {
        values[0] = row.dimension;
        if (length > 1)
            values[1] = row.threshold;
        table->Add(Quid(0, row.word), values);
    }
    return table;
}

// Two trees of three nodes: split dimension 3 at 0.5 between codewords 7 and 9,
// then split dimension 0 at -1.0 between codewords 1 and 2.
const std::vector<ForestRow> kTwoTrees = {
    {kInner, 3.0, 0.5}, {7, -1.0, -1.0}, {9, -1.0, -1.0},
    {kInner, 0.9, -1.0}, {1, -1.0, -1.0}, {2, -1.0, -1.0},
};

// The marker must parse to a name plus four parameters and must print back as the same string, so
// a table tagged with it keeps its definition.
TEST(RandomForest, TheMarkerParsesToFourParametersAndPrintsAsItself)
{
    const FeatureDefinition marker(sRandomForestMarker);
    EXPECT_EQ(marker.GetName(), "ceci");
    EXPECT_EQ(marker.GetParameter("nest"), "pas");
    EXPECT_EQ(marker.GetParameter("un"), "feature");
    EXPECT_EQ(marker.GetParameter("table"), "its");
    EXPECT_EQ(marker.GetParameter("a"), "random-forest");
    EXPECT_EQ(marker.AsString(), sRandomForestMarker);
}

TEST(RandomForest, MakeRandomTreeTableDecodesMarkersCodewordsAndTruncatedDimensions)
{
    auto table = ForestTable({{kInner, 3.9, 0.5},
                              {0xFFFFFFFFFFFFFFFBULL, -2.7, 1.0}, // codeword -5: inner
                              {0x80000000000000FFULL, NAN, 2.0},  // marker byte wins
                              {0x0000000100000007ULL, 1e300, 3.0}, // low 32 bits: 7
                              {12, -1.0, -1.0}});
    std::unique_ptr<RandomTreeTable> nodes(MakeRandomTreeTable(table.get()));
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->GetRowCount(), 5);
    // Dimensions truncate toward zero, 3.9 to 3 and -2.7 to -2. NaN and 1e300, which have no int
    // value, become -1. Thresholds pass through as stored.
    const int cw[] = {-1, -5, -1, 7, 12};
    const int d[] = {3, -2, -1, -1, -1};
    const double v[] = {0.5, 1.0, 2.0, 3.0, -1.0};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(nodes->CodeWords()[r], cw[r]) << r;
        EXPECT_EQ(nodes->Dimensions()[r], d[r]) << r;
        EXPECT_EQ(nodes->Thresholds()[r], v[r]) << r;
    }
}

TEST(RandomForest, ReadsEveryTreeOfANodeTableOrAFeatureTable)
{
    auto table = ForestTable(kTwoTrees);
    // The six rows hold two complete pre-order trees, so reading stops after exactly two. The
    // second root's 0.9 truncates to dimension 0.
    std::vector<RandomTree*> forest = ReadRandomForest(table.get());
    ASSERT_EQ(forest.size(), 2u);
    // Valid because every split dimension, 3 and 0, is below 4 and every codeword, 7, 9, 1 and 2,
    // is below 10.
    EXPECT_TRUE(CheckRandomForest(forest, 4, 10));

    const struct
    {
        double x0, x3;
        int first, second;
    } cases[] = {{-2.0, 0.2, 7, 1}, {-1.0, 0.5, 9, 2}, {5.0, 0.49, 7, 2}};
    VectorTem<double> x(4);
    for (const auto& c : cases) {
        x[0] = c.x0;
        x[1] = x[2] = 0.0;
        x[3] = c.x3;
        EXPECT_EQ(forest[0]->GetCodeWord(x), c.first);
        EXPECT_EQ(forest[1]->GetCodeWord(x), c.second);
    }
    DeleteForest(forest);
}

TEST(RandomForest, ABrokenTreeGivesAnEmptyForest)
{
    LumivexTest::LogCapture log;
    // The first tree is complete, but the second inner node has only one child before the rows run
    // out.
    auto table = ForestTable({{kInner, 3.0, 0.5}, {7, -1.0, -1.0}, {9, -1.0, -1.0},
                              {kInner, 0.0, 0.0}, {1, -1.0, -1.0}});
    // One broken tree empties the whole forest, the complete first tree included, and the error is
    // logged by the tree reader.
    EXPECT_TRUE(ReadRandomForest(table.get()).empty());
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.RandomTree.Read",
                        "parse error in Read(RandomTreeTable*,int)"));

    // Length 1 gives rows without a threshold, too short for a node table, so both the conversion
    // and the read give nothing.
    auto shortRows = ForestTable({{4, -1.0, -1.0}}, 1);
    EXPECT_EQ(MakeRandomTreeTable(shortRows.get()), nullptr);
    EXPECT_TRUE(ReadRandomForest(shortRows.get()).empty());
    // Null tables give null from the conversion and an empty forest from both ReadRandomForest
    // overloads.
    EXPECT_EQ(MakeRandomTreeTable(nullptr), nullptr);
    EXPECT_TRUE(ReadRandomForest(static_cast<FeatureTable*>(nullptr)).empty());
    EXPECT_TRUE(ReadRandomForest(static_cast<RandomTreeTable*>(nullptr)).empty());
}

TEST(RandomForest, CheckRefusesSplitsOutsideTheDescriptorAndCodewordsBeyondTheLength)
{
    // Each case pairs a forest with the descriptor dimension count and codebook length it is
    // checked against. A split needs a dimension from 0 to dimensions-1, and a leaf needs a
    // codeword below length.
    const struct
    {
        std::vector<ForestRow> rows;
        int dimensions;
        int length;
        bool ok;
    } cases[] = {
        {kTwoTrees, 4, 10, true},
        {kTwoTrees, 3, 10, false},  // dimension 3 of a 3-value descriptor
        {kTwoTrees, 4, 9, false},   // codeword 9 of a 9-word codebook
        {{{kInner, -1.0, 0.0}, {0, -1.0, -1.0}, {1, -1.0, -1.0}}, 4, 2, false},
        {{{kInner, NAN, 0.0}, {0, -1.0, -1.0}, {1, -1.0, -1.0}}, 4, 2, false},
        {{{0, -1.0, -1.0}}, 0, 1, true}, // a leaf reads no dimension
    };
    for (const auto& c : cases) {
        LumivexTest::LogCapture log;
        auto table = ForestTable(c.rows);
        std::vector<RandomTree*> forest = ReadRandomForest(table.get());
        // Reading succeeds even for the bad splits; an inner node with dimension -1, whether given
        // directly or decoded from NaN, is refused only by the check.
        ASSERT_FALSE(forest.empty());
        EXPECT_EQ(CheckRandomForest(forest, c.dimensions, c.length), c.ok);
        // A refusal logs exactly one error, and an accepted forest logs none.
        EXPECT_EQ(log.Count("ERROR"), c.ok ? 0u : 1u);
        DeleteForest(forest);
    }
}

} // namespace
