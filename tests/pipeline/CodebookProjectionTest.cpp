#include "pipeline/InterestPointFeature.h"

#include "arrays/MatList.h"
#include "pipeline/CodebookReader.h"
#include "pipeline/ProjectionTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace LumivexTest;
using namespace Oskavi::Core::Feature;
using Oskavi::Quid;

const char* kCategory = "Oskavi.Core.Feature.InterestPointFeature";
const std::vector<Values> kWords = {{0.0, 0.0}, {4.0, 0.0}, {0.0, 4.0}};
const std::vector<HandPoint> kPoints = {{10.0, 10.0, {1.0, 0.5}}, {70.0, 60.0, {3.0, 1.0}}};

// A projector over kWords with everything every mode needs: a kernel width,
// difference statistics and a forest of one leaf (codeword 7).
Projector* FullyEquipped(const std::string& pointSelector)
{
    auto* projector = new Projector(pointSelector, "1.5");
    projector->SetCodebook(kWords);
    auto* list = new Oskavi::Core::Matrix::MatList();
    list->push_back(MatrixOf({{-2.0, -2.0}, {-2.0, -2.0}, {-2.0, -2.0}}).release());
    list->push_back(MatrixOf({{2.0, 2.0}, {2.0, 2.0}, {2.0, 2.0}}).release());
    list->push_back(MatrixOf({{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}}).release());
    (*projector)->SetCodebookMatrices(list);
    RandomTreeTable nodes;
    nodes.Add(7, -1, -1.0);
    (*projector)->SetForest(MakeFeatureTable(&nodes));
    return projector;
}

TEST(CodebookProjection, EncodingLengthPerModeAndOneRowPerCell)
{
    const struct
    {
        const char* mode;
        int length;
        bool zero; // no routine runs
    } cases[] = {
        {"hard", 3, false},    {"hardmatrix", 3, false}, {"unc", 3, false},
        {"bogus", 3, true},    {"Hard", 3, true},        {"sig0", 6, false},
        {"sig2", 6, false},    {"sigma", 6, false},      {"sdc", 12, false},
        {"sdcx", 12, false},   {"mdc8", 48, false},      {"mdc 2", 12, false},
        {"forest", 8, false},
    };
    std::unique_ptr<Projector> projector(FullyEquipped("pyramid-1x1-2x2"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<PointDescriptorTable> result(
            (*projector)->ProjectOntoCodebook(TableOf(kPoints), c.mode, 100, 100, Quid()));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->GetSize(), 5);
        EXPECT_EQ(result->GetDescriptorLength(), c.length);
        const std::vector<Values> rows = RowsOf(*result);
        EXPECT_EQ(rows[0] == Values(c.length, 0.0), c.zero);
        // The bottom-left quarter has no point in any mode.
        EXPECT_EQ(rows[3], Values(c.length, 0.0));
    }
}

TEST(CodebookProjection, ATableWithoutPointsGivesNoRowsAndTheSinkZeroVectors)
{
    std::unique_ptr<Projector> projector(FullyEquipped("pyramid-1x1-2x2"));
    FeatureTableResult sink(FeatureDefinition("words"));
    (*projector)->SetResult(&sink);
    std::unique_ptr<PointDescriptorTable> result(
        (*projector)->ProjectOntoCodebook(TableOf({}), "hard", 100, 100, Quid(3, 4)));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetSize(), 0);
    ASSERT_EQ(sink.GetTables().size(), 5u);
    for (FeatureTable* table : sink.GetTables()) {
        ASSERT_TRUE(table);
        ASSERT_EQ(table->GetSize(), 1);
        EXPECT_EQ(table->Identifiers()[0], Quid(3, 4));
        EXPECT_EQ(table->Vectors().GetVectorData(0)[1], 0.0);
    }
}

TEST(CodebookProjection, TheSinkGetsEveryCellVectorAfterNormalisation)
{
    std::unique_ptr<Projector> projector(FullyEquipped("pyramid-1x1-2x2"));
    FeatureTableResult sink(FeatureDefinition("words"));
    (*projector)->SetResult(&sink);
    std::unique_ptr<PointDescriptorTable> result(
        (*projector)->ProjectOntoCodebook(TableOf(kPoints), "hard", 100, 100, Quid(0, 9)));
    ASSERT_TRUE(result);
    const std::vector<Values> rows = RowsOf(*result);
    ExpectRowsNear({rows[0], rows[1], rows[4]}, {{0.5, 0.5, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}, 0.0);
    ASSERT_EQ(sink.GetTables().size(), 5u);
    for (int c = 0; c < 5; ++c) {
        const FeatureTable* table = sink.GetTables()[c];
        ASSERT_TRUE(table);
        EXPECT_EQ(table->Identifiers()[0], Quid(0, 9));
        const double* v = table->Vectors().GetVectorData(0);
        EXPECT_EQ(Values(v, v + 3), rows[c]) << c;
    }
}

TEST(CodebookProjection, DescriptorsOfAnotherLengthThrowAfterAnError)
{
    Projector projector("");
    projector.SetCodebook(kWords);
    LogCapture log;
    try {
        delete projector->ProjectOntoCodebook(TableOf({{1.0, 1.0, {1.0, 2.0, 3.0}}}), "hard", 10,
                                              10, Quid());
        ADD_FAILURE() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Dimensionality mismatch!");
    }
    EXPECT_TRUE(log.Has("ERROR", kCategory,
                        "ProjectOntoCodebook found visual word and descriptor of different "
                        "sizes!\n\t\tcodebook: 2, descriptor:3"));

    // With a reduction matrix that does not turn the descriptors into
    // codeword-long ones; also when they are codeword-long already.
    const struct
    {
        std::vector<Values> reduction;
        Values descriptor;
    } reductions[] = {
        {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, {1.0, 2.0, 3.0}},
        {{{1.0, 0.0}, {0.0, 1.0}}, {1.0, 2.0, 3.0}},
        {{{1.0, 0.0, 1.0}, {0.0, 1.0, 0.0}}, {1.0, 2.0}},
    };
    for (const auto& r : reductions) {
        projector->SetReduction(MatrixOf(r.reduction).release());
        log.Clear();
        try {
            delete projector->ProjectOntoCodebook(TableOf({{1.0, 1.0, r.descriptor}}), "hard",
                                                  10, 10, Quid());
            ADD_FAILURE() << "no exception";
        } catch (const char* text) {
            EXPECT_STREQ(text, "bye");
        }
        EXPECT_TRUE(log.Has("ERROR", kCategory, "Reduced descriptor dimensionality mismatch"));
    }
}

TEST(CodebookProjection, RefusesWithoutCodewordsOrDescriptorsForEveryPoint)
{
    {
        Projector projector("");
        LogCapture log;
        EXPECT_EQ(projector->ProjectOntoCodebook(TableOf(kPoints), "hard", 10, 10, Quid()), nullptr);
        EXPECT_TRUE(log.Has("ERROR", kCategory,
                            "codebookMode hard needs a codebook with codewords, and none is loaded"));
        projector->SetCodebook(new PointDescriptorTable::Matrix(2, 0, 0, 0));
        EXPECT_FALSE(projector->CheckCodebookMode("sig2"));
        EXPECT_TRUE(projector->CheckCodebookMode("forest"));
    }
    Projector projector("");
    projector.SetCodebook(kWords);
    PointDescriptorTable* table = TableOf(kPoints);
    table->Descriptors().SetStorage(new PointDescriptorTable::Matrix(2, 1, 0, 0));
    LogCapture log;
    EXPECT_EQ(projector->ProjectOntoCodebook(table, "hard", 10, 10, Quid()), nullptr);
    EXPECT_TRUE(log.Has("ERROR", kCategory,
                        "ProjectOntoCodebook: 2 points, of which only 1 have a descriptor"));
}

TEST(CodebookProjection, PositionsNoIntCanHoldFallInNoCell)
{
    Projector projector("pyramid-1x1-2x2");
    projector.SetCodebook(kWords);
    std::unique_ptr<PointDescriptorTable> result(projector->ProjectOntoCodebook(
        TableOf({{NAN, 5.0, {0.0, 0.0}}, {1e300, 5.0, {0.0, 0.0}}, {5.0, -1e12, {0.0, 0.0}},
                 {5.0, 5.0, {0.0, 4.0}}}),
        "hard", 100, 100, Quid()));
    ASSERT_TRUE(result);
    const std::vector<Values> rows = RowsOf(*result);
    ExpectRowsNear({rows[0], rows[1]}, {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}}, 0.0);
}

} // namespace
