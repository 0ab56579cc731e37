/*
 * Checks the parts of ProjectOntoCodebook shared by all modes. These are the encoding length each
 * mode gives with one row per pyramid cell, and which modes CheckCodebookMode and the projection
 * both refuse, with what ERROR text. The tests also cover the zero rows for a table without
 * points, the per-cell vectors handed to a result sink, the exceptions for descriptors that don't
 * fit the codebook, and positions no int can hold. FullyEquipped builds a projector holding
 * everything the modes need, so most cases differ only in the mode.
 */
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
// (10, 10) lies in the top-left quarter, nearest word 0 at squared distance 1.25. (70, 60) lies in
// the bottom right, nearest word 1 at squared distance 2, against 10 and 18.
const std::vector<HandPoint> kPoints = {{10.0, 10.0, {1.0, 0.5}}, {70.0, 60.0, {3.0, 1.0}}};

// A projector over kWords with everything every mode needs: a kernel width,
// difference statistics and a forest of one leaf (codeword 7).
Projector* FullyEquipped(const std::string& pointSelector)
{
    // The caller owns the returned projector; each test here wraps it in a unique_ptr.
    auto* projector = new Projector(pointSelector, "1.5");
    projector->SetCodebook(kWords);
    // Lower bounds -2, upper bounds 2 and spreads 1, each 3 x 2 like kWords; statistics of another
    // shape count as missing.
    auto* list = new Oskavi::Core::Matrix::MatList();
    list->push_back(MatrixOf({{-2.0, -2.0}, {-2.0, -2.0}, {-2.0, -2.0}}).release());
    list->push_back(MatrixOf({{2.0, 2.0}, {2.0, 2.0}, {2.0, 2.0}}).release());
    list->push_back(MatrixOf({{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}}).release());
    (*projector)->SetCodebookMatrices(list);
    RandomTreeTable nodes;
    // A single leaf with codeword 7 gives the forest a codebook length of 8, apart from kWords.
    nodes.Add(7, -1, -1.0);
    (*projector)->SetForest(MakeFeatureTable(&nodes));
    return projector;
}

TEST(CodebookProjection, EncodingLengthPerModeAndOneRowPerCell)
{
    // With three codewords of two values, hard, hardmatrix and unc give 3 and the sig modes give 3
    // x 2 = 6. sdc gives twice that, 12, and mdc gives 3 x 2 x bins, so 48 for 8 bins and 12 for "
    // 2". "sigma" and "sdcx" are served as sig and sdc modes.
    const struct
    {
        const char* mode;
        int length;
        bool zero; // no routine runs
    } cases[] = {
        {"hard", 3, false},  {"hardmatrix", 3, false}, {"unc", 3, false},
        {"sig0", 6, false},  {"sig2", 6, false},       {"sigma", 6, false},
        {"sdc", 12, false},  {"sdcx", 12, false},      {"mdc8", 48, false},
        {"mdc 2", 12, false}, {"forest", 8, false},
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
        // No case sets zero, so the whole-image row must hold something in every mode.
        EXPECT_EQ(rows[0] == Values(c.length, 0.0), c.zero);
        // The bottom-left quarter has no point in any mode.
        EXPECT_EQ(rows[3], Values(c.length, 0.0));
    }
}

// A mode is served only when some road encodes with it and the pipeline
// holds what that road needs; every other mode is refused with an ERROR, and
// the modes that cannot be served at all name those that can.
TEST(CodebookProjection, ModesThePipelineCannotServeAreRefused)
{
    // Without statistics and a forest the list of servable modes stops at sig...; with them it
    // grows by sdc..., mdc<bins> and forest.
    const std::string bare = "; the modes that can be served are hard, hardmatrix, hardindex, "
                             "unc (with codebookSigma), sig...";
    const std::string equipped = bare + ", sdc..., mdc<bins>, forest";
    const std::string statistics = "needs the difference statistics of the codebook (lower "
                                   "bounds, upper bounds and spreads of the residuals, 3 x 2 "
                                   "each), and none are loaded";
    // Mode names match exactly, so "Hard" and " hard" are unknown. fisher, kdhard and the
    // closestword modes are known but need a quantizer. "mdc" without a bin count and unc without
    // a sigma get a message with no list of modes.
    const struct
    {
        const char* mode;
        bool fullyEquipped; // difference statistics and a random forest
        const char* sigma;
        std::string error; // empty: served
    } cases[] = {
        {"hard", false, "", ""},
        {"hardmatrix", false, "", ""},
        {"hardindex", false, "", ""},
        {"sig0", false, "", ""},
        {"sigma", false, "", ""},
        {"unc", false, "0.5", ""},
        {"unc", false, "", "codebookMode unc needs a kernel width: codebookSigma is empty, 0 or too close to 0"},
        {"Hard", false, "", "codebookMode \"Hard\" is no codebook mode" + bare},
        {"hardidx", true, "", "codebookMode \"hardidx\" is no codebook mode" + equipped},
        {"soft", false, "", "codebookMode \"soft\" is no codebook mode" + bare},
        {"", false, "", "codebookMode \"\" is no codebook mode" + bare},
        {" hard", false, "", "codebookMode \" hard\" is no codebook mode" + bare},
        {"fisher", false, "", "codebookMode fisher needs a quantizer, and none is set" + bare},
        {"kdhard", true, "", "codebookMode kdhard needs a quantizer, and none is set" + equipped},
        {"closestword", false, "", "codebookMode closestword needs a quantizer, and none is set" + bare},
        {"closestword5", false, "", "codebookMode closestword5 needs a quantizer, and none is set" + bare},
        {"forest", false, "", "codebookMode forest needs a random-forest codebook, and none is loaded" + bare},
        {"forest", true, "", ""},
        {"sdc", false, "", "codebookMode sdc " + statistics + bare},
        {"mdc8", false, "", "codebookMode mdc8 " + statistics + bare},
        {"sdc", true, "", ""},
        {"mdc8", true, "", ""},
        {"mdc", true, "", "codebookMode mdc needs a number of bins of 1 or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.fullyEquipped ? " equipped" : " bare"));
        // Bare projectors get only kWords and the case's sigma; equipped ones get everything from
        // FullyEquipped.
        std::unique_ptr<Projector> projector(c.fullyEquipped ? FullyEquipped("")
                                                             : new Projector("", c.sigma));
        if (!c.fullyEquipped)
            projector->SetCodebook(kWords);
        LogCapture log;
        // log.Of gives each ERROR line as category, colon, space, message; a served mode must log
        // none.
        EXPECT_EQ((*projector)->CheckCodebookMode(c.mode), c.error.empty());
        EXPECT_EQ(log.Of("ERROR"), c.error.empty() ? std::vector<std::string>()
                                                   : std::vector<std::string>{std::string(kCategory) +
                                                                              ": " + c.error});
        // The projection itself refuses what the check refuses.
        log.Clear();
        std::unique_ptr<PointDescriptorTable> result((*projector)->ProjectOntoCodebook(
            TableOf(kPoints), c.mode, 100, 100, Quid()));
        EXPECT_EQ(result != nullptr, c.error.empty());
    }

    // A random forest whose table names no codewords cannot serve "forest".
    Projector projector("");
    projector.SetCodebook(kWords);
    // An empty node table makes a forest that is present but names no codewords.
    RandomTreeTable none;
    projector->SetForest(MakeFeatureTable(&none));
    LogCapture log;
    EXPECT_FALSE(projector->CheckCodebookMode("forest"));
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{std::string(kCategory) +
                                       ": codebookMode forest: the random-forest codebook names no codewords" +
                                       bare});
}

// A table without points is an image whose cells are all empty: a zero row
// per cell, as long as the mode's encoding; "hardindex", a row per point,
// gives none. The sink gets the zero vectors as well.
TEST(CodebookProjection, ATableWithoutPointsGivesAZeroRowPerCell)
{
    // The point selector sets the cell count: pyramid-1x1-2x2 gives 5, an empty selector 1, and
    // two selectors joined by + give 2. hardindex gives a row per point, so none.
    const struct
    {
        const char* mode;
        const char* pointSelector;
        int cells;
        int length;
    } cases[] = {
        {"hard", "pyramid-1x1-2x2", 5, 3},   {"hardmatrix", "", 1, 3},
        {"unc", "pyramid-1x1-2x2", 5, 3},    {"sig0", "P2x2#0+P2x2#9", 2, 6},
        {"sdc", "pyramid-1x1-2x2", 5, 12},   {"mdc8", "", 1, 48},
        {"forest", "pyramid-1x1-2x2", 5, 8}, {"hardindex", "pyramid-1x1-2x2", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<Projector> projector(FullyEquipped(c.pointSelector));
        FeatureTableResult sink(FeatureDefinition("words"));
        (*projector)->SetResult(&sink);
        LogCapture log;
        std::unique_ptr<PointDescriptorTable> result(
            (*projector)->ProjectOntoCodebook(TableOf({}), c.mode, 100, 100, Quid(3, 4)));
        ASSERT_TRUE(result);
        EXPECT_EQ(log.Count("ERROR"), 0u);
        ASSERT_EQ(result->GetSize(), c.cells);
        if (c.cells > 0) {
            EXPECT_EQ(result->GetDescriptorLength(), c.length);
        }
        EXPECT_EQ(RowsOf(*result), std::vector<Values>(c.cells, Values(c.length, 0.0)));
        // Cell rows carry no position: coordinates, scale, orientation and cornerness are all 0.
        for (int r = 0; r < c.cells; ++r) {
            EXPECT_EQ(result->X()[r], 0.0);
            EXPECT_EQ(result->Y()[r], 0.0);
            EXPECT_EQ(result->Scale()[r], 0.0);
            EXPECT_EQ(result->Orientation()[r], 0.0);
            EXPECT_EQ(result->Cornerness()[r], 0.0);
        }
        // hardindex writes no cell vectors, so the sink is not checked for it.
        if (std::string(c.mode) == "hardindex")
            continue;
        // The sink gets one single-row table per cell, even when the cell's vector is all zero.
        ASSERT_EQ(sink.GetTables().size(), static_cast<std::size_t>(c.cells));
        for (FeatureTable* table : sink.GetTables()) {
            ASSERT_TRUE(table);
            ASSERT_EQ(table->GetSize(), 1);
            EXPECT_EQ(table->Identifiers()[0], Quid(3, 4));
            const double* v = table->Vectors().GetVectorData(0);
            EXPECT_EQ(Values(v, v + c.length), Values(c.length, 0.0));
        }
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
    // Each point counts as 1/2 in the whole image. Cell 1 holds only the word-0 point, cell 4 only
    // the word-1 point, and the other quarters stay zero.
    ExpectRowsNear({rows[0], rows[1], rows[4]}, {{0.5, 0.5, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}, 0.0);
    ASSERT_EQ(sink.GetTables().size(), 5u);
    for (int c = 0; c < 5; ++c) {
        const FeatureTable* table = sink.GetTables()[c];
        ASSERT_TRUE(table);
        EXPECT_EQ(table->Identifiers()[0], Quid(0, 9));
        const double* v = table->Vectors().GetVectorData(0);
        // The sink vectors equal the returned rows exactly, so the sink sees them after
        // normalisation.
        EXPECT_EQ(Values(v, v + 3), rows[c]) << c;
    }
}

TEST(CodebookProjection, DescriptorsOfAnotherLengthThrowAfterAnError)
{
    Projector projector("");
    projector.SetCodebook(kWords);
    LogCapture log;
    try {
        // The delete frees the result in case the call returns instead of throwing.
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
    // Reduction rows match the descriptor's values and columns give the reduced values. A 3 x 3
    // matrix yields 3 values, a 2 x 2 one takes 2 values but is given 3, and a 2 x 3 one yields 3
    // from codeword-long descriptors.
    for (const auto& r : reductions) {
        // Each case replaces the reduction on the same projector; clearing the log checks each
        // message alone.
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
        // With this matrix set sig2 is still refused, while forest below needs only the forest.
        projector->SetCodebook(new PointDescriptorTable::Matrix(2, 0, 0, 0));
        EXPECT_FALSE(projector->CheckCodebookMode("sig2"));
        // The forest needs no codewords of its own.
        RandomTreeTable nodes;
        nodes.Add(7, -1, -1.0);
        projector->SetForest(MakeFeatureTable(&nodes));
        EXPECT_TRUE(projector->CheckCodebookMode("forest"));
    }
    Projector projector("");
    projector.SetCodebook(kWords);
    PointDescriptorTable* table = TableOf(kPoints);
    // The descriptor storage is swapped so that, as the logged message states, only one of the two
    // points has a descriptor, and the projection returns null.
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
    // x = NaN, x = 1e300 and y = -1e12 have no int position and fall in no cell; only (5, 5),
    // nearest word 2, counts.
    std::unique_ptr<PointDescriptorTable> result(projector->ProjectOntoCodebook(
        TableOf({{NAN, 5.0, {0.0, 0.0}}, {1e300, 5.0, {0.0, 0.0}}, {5.0, -1e12, {0.0, 0.0}},
                 {5.0, 5.0, {0.0, 4.0}}}),
        "hard", 100, 100, Quid()));
    ASSERT_TRUE(result);
    const std::vector<Values> rows = RowsOf(*result);
    // It is the only point counted, also in the division, so the whole-image and top-left rows
    // both read 0, 0, 1.
    ExpectRowsNear({rows[0], rows[1]}, {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}}, 0.0);
}

} // namespace
