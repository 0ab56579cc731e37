#include "pipeline/InterestPointFeature.h"

#include "pipeline/CodebookReader.h"
#include "pipeline/ProjectionTestSupport.h"
#include "support/BufferSupport.h"
#include "support/CodebookFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace LumivexTest;
using Oskavi::Quid;
using Oskavi::Core::Feature::PointDescriptorTable;

const std::vector<Values> kWords = {{0.0, 0.0}, {10.0, 0.0}, {0.0, 10.0}};

// Points of a 100 x 100 area, each near one codeword: two in the top-left
// quarter... see the expected histograms below.
const std::vector<HandPoint> kPoints = {
    {10.0, 10.0, {1.0, 1.0}},   // word 0, top left
    {60.0, 20.0, {9.0, 1.0}},   // word 1, top right
    {50.0, 49.9, {10.0, 0.0}},  // word 1, top right: x = 50 starts the right half
    {20.0, 80.0, {1.0, 9.0}},   // word 2, bottom left
    {49.9, 70.0, {0.0, 0.5}},   // word 0, bottom left: 49.9 is pixel 49
};

TEST(CodebookProjectionHard, HistogramsPerPyramidCellForEveryKindOfCodebookFile)
{
    auto words = MatrixOf(kWords);
    // The whole area, then the four quarters; the bottom right gets no point.
    const std::vector<Values> expected = {{2.0 / 5.0, 2.0 / 5.0, 1.0 / 5.0},
                                          {1.0, 0.0, 0.0},
                                          {0.0, 1.0, 0.0},
                                          {0.5, 0.0, 0.5},
                                          {0.0, 0.0, 0.0}};
    for (CodebookKind kind : {CodebookKind::Yorn1, CodebookKind::Bindesc1, CodebookKind::Raw,
                              CodebookKind::Table}) {
        SCOPED_TRACE(CodebookKindName(kind));
        Projector projector("pyramid-1x1-2x2");
        auto buffer = MemoryBufferWith(CodebookFileBytes(*words, kind));
        projector->SetCodebook(Oskavi::Core::Feature::ReadCodebookFromBuffer(buffer.get()));
        for (const char* mode : {"hard", "hardmatrix"}) {
            std::unique_ptr<PointDescriptorTable> result(
                projector->ProjectOntoCodebook(TableOf(kPoints), mode, 100, 100, Quid()));
            ASSERT_TRUE(result);
            EXPECT_EQ(result->GetDefinition().AsString(), "test_p_1");
            ExpectRowsNear(RowsOf(*result), expected, 0.0);
            for (int r = 0; r < result->GetSize(); ++r) {
                EXPECT_EQ(result->X()[r], 0.0);
                EXPECT_EQ(result->Cornerness()[r], 0.0);
            }
        }
    }
}

TEST(CodebookProjectionHard, TiesGoToTheLowerCodewordAndPointsCountInEveryLevel)
{
    Projector projector("pyramid-1x1-2x2-4x4");
    // Words 1 and 2 lie equally far from (5, 0); word 0 is farther.
    projector.SetCodebook({{-20.0, 0.0}, {0.0, 0.0}, {10.0, 0.0}});
    std::unique_ptr<PointDescriptorTable> result(projector->ProjectOntoCodebook(
        TableOf({{10.0, 10.0, {5.0, 0.0}}}), "hard", 80, 80, Quid()));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetSize(), 21);
    const std::vector<Values> rows = RowsOf(*result);
    // The point lies in cell 0 of every level: 1x1, P2x2#0 and P4x4#0.
    for (int r = 0; r < 21; ++r) {
        const bool holds = r == 0 || r == 1 || r == 5;
        EXPECT_EQ(rows[r], (holds ? Values{0.0, 1.0, 0.0} : Values{0.0, 0.0, 0.0})) << r;
    }
}

TEST(CodebookProjectionHard, ReducedDescriptorsAreMeasuredAgainstTheCodewords)
{
    Projector projector("");
    projector.SetCodebook({{0.0, 0.0}, {1.0, 1.0}});
    // Three-value descriptors reduced to two: (a, b, c) -> (a + c, b).
    projector->SetReduction(MatrixOf({{1.0, 0.0}, {0.0, 1.0}, {1.0, 0.0}}).release());
    std::unique_ptr<PointDescriptorTable> result(projector->ProjectOntoCodebook(
        TableOf({{1.0, 1.0, {0.5, 0.9, 0.5}}, {2.0, 2.0, {0.1, 0.1, 0.1}}}), "hard", 10, 10,
        Quid()));
    ASSERT_TRUE(result);
    ExpectRowsNear(RowsOf(*result), {{0.5, 0.5}}, 0.0);
}

TEST(CodebookProjectionHard, HardIndexKeepsThePointsWithTheirNearestCodewordNumber)
{
    Projector projector("pyramid-1x1-2x2");
    projector.SetCodebook(kWords);
    std::vector<HandPoint> points;
    for (int i = 0; i < 10; ++i)
        points.push_back({i * 7.0, i * 3.0, {static_cast<double>(i % 3) * 4.0, (i % 2) * 6.0}});
    PointDescriptorTable* table = TableOf(points);
    PointDescriptorTable* result = projector->ProjectOntoCodebook(table, "hardindex", 100, 100, Quid());
    ASSERT_EQ(result, table);
    std::unique_ptr<PointDescriptorTable> owned(result);
    ASSERT_EQ(result->GetSize(), 10);
    EXPECT_EQ(result->GetDescriptorLength(), 1);
    for (int i = 0; i < 10; ++i) {
        // The nearest word by hand: squared distances to the three words.
        const Values& d = points[i].descriptor;
        const double d0 = d[0] * d[0] + d[1] * d[1];
        const double d1 = (d[0] - 10) * (d[0] - 10) + d[1] * d[1];
        const double d2 = d[0] * d[0] + (d[1] - 10) * (d[1] - 10);
        const double nearest = d0 <= d1 && d0 <= d2 ? 0.0 : (d1 <= d2 ? 1.0 : 2.0);
        EXPECT_EQ(result->Descriptors().GetVectorData(i)[0], nearest) << i;
        EXPECT_EQ(result->X()[i], points[i].x);
        EXPECT_EQ(result->Y()[i], points[i].y);
    }
}

} // namespace
