/*
 * Runs a Projector through one 100 x 100 image with a three-word, two-value codebook and three
 * points, and checks the rows it returns, the captured log and the time statistics. Each test
 * builds a Road, which sets the codebook, the codebookMode and two finished timing groups. It then
 * hands a PointDescriptorTable to EncodeImage or EncodeExtraBoxes. Served modes give a cell
 * histogram, refused modes give one ERROR line and a null table, and extra boxes give one vector
 * per box of this image in a FeatureTableResult sink.
 */
#include "pipeline/InterestPointFeature.h"

#include "pipeline/ProjectionTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace LumivexTest;
using namespace Oskavi::Core::Feature;
using Oskavi::Quid;

const char* kCategory = "Oskavi.Core.Feature.InterestPointFeature";
// Three codebook words of two values each; the sdc message below counts its statistics as 3 x 2
// from this shape.
const std::vector<Values> kWords = {{0.0, 0.0}, {4.0, 0.0}, {0.0, 4.0}};
// Descriptor (1, 0.5) is nearest word 0 (squared distance 1.25 against 9.25 and 13.25), (3, 1)
// nearest word 1 (2 against 10 and 18) and (0, 3) nearest word 2 (1 against 9 and 25).
const std::vector<HandPoint> kPoints = {
    {10.0, 10.0, {1.0, 0.5}}, {30.0, 40.0, {3.0, 1.0}}, {70.0, 60.0, {0.0, 3.0}}};

// Settings for the road: mode and kernel width.
struct Road
{
    Road(const std::string& mode, const std::string& pointSelector = "pyramid-1x1-2x2")
        : projector(pointSelector, "1")
    {
        projector.SetCodebook(kWords);
        // The quantisation used by EncodeImage is chosen by this property alone, so each case
        // differs only in this string.
        projector->GetProperties()->Add("codebookMode", mode);
        // Detector and descriptor measured, as the pipeline does before.
        projector->GetTimeStats().MeasureFirst();
        // With the first two groups taken, the encoding is timed into group 2, which the first
        // test checks has exactly one entry once encoding ends.
        projector->GetTimeStats().MeasureNext();
    }
    Projector projector;
};

TEST(ImageEncoding, TheTableBecomesItsEncodingTimedAsTheLastGroup)
{
    Road road("hard");
    PointDescriptorTable* table = TableOf(kPoints);
    LogCapture log;
    // EncodeImage takes the pointer by reference and on success points it at the encoding, so
    // ownership is taken only after the call; the 100 x 100 size puts the 2 x 2 cell borders at
    // 50.
    ASSERT_TRUE(road.projector->EncodeImage(table, 100, 100, Quid()));
    std::unique_ptr<PointDescriptorTable> owned(table);
    // Row 0 is the whole image with one point per word; rows 1 to 4 are the 2 x 2 cells: (10, 10)
    // and (30, 40) share the top-left cell with words 0 and 1, giving 0.5 each, two cells are
    // empty, and (70, 60) puts word 2 in the bottom-right cell.
    ExpectRowsNear(RowsOf(*table), {{1.0 / 3, 1.0 / 3, 1.0 / 3},
                                    {0.5, 0.5, 0.0},
                                    {0.0, 0.0, 0.0},
                                    {0.0, 0.0, 0.0},
                                    {0.0, 0.0, 1.0}});
    EXPECT_EQ(road.projector->GetTimeStats().GetGroup(2)->mTimes.size(), 1u);
    EXPECT_FALSE(road.projector->GetTimeStats().IsRunning());
    EXPECT_EQ(log.Count("ERROR"), 0u);
    EXPECT_EQ(log.Of("DEBUG").front(), std::string(kCategory) + ": preparing for codebook");
}

// A mode the pipeline cannot serve ends the image with the one ERROR of the
// mode check that the driver makes before the first image, and the table
// goes with the projection.
TEST(ImageEncoding, ModesWithoutAnEncodingEndTheImage)
{
    const std::string served = "; the modes that can be served are hard, hardmatrix, hardindex, "
                               "unc (with codebookSigma), sig...";
    const struct
    {
        const char* mode;
        std::string error;
    } cases[] = {
        {"fisher", "codebookMode fisher needs a quantizer, and none is set" + served},
        {"kdhard", "codebookMode kdhard needs a quantizer, and none is set" + served},
        {"closestword", "codebookMode closestword needs a quantizer, and none is set" + served},
        {"closestword5", "codebookMode closestword5 needs a quantizer, and none is set" + served},
        {"forest", "codebookMode forest needs a random-forest codebook, and none is loaded" + served},
        {"sdc", "codebookMode sdc needs the difference statistics of the codebook (lower bounds, "
                "upper bounds and spreads of the residuals, 3 x 2 each), and none are loaded" +
                    served},
        {"soft", "codebookMode \"soft\" is no codebook mode" + served},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Road road(c.mode);
        PointDescriptorTable* table = TableOf(kPoints);
        LogCapture log;
        // A refused mode returns false and nulls the caller's pointer, so the test neither owns
        // nor deletes the table here.
        EXPECT_FALSE(road.projector->EncodeImage(table, 100, 100, Quid()));
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kCategory) + ": " + c.error});
        // The timer is stopped on the refusal path too, not left running on the projection group.
        EXPECT_FALSE(road.projector->GetTimeStats().IsRunning());
    }
}

TEST(ImageEncoding, ExtraBoxesEncodeThePointsOfTheImagesBoxesForTheSinkOnly)
{
    // No point selector: the boxes give their own regions and the image's table is not turned into
    // an encoding.
    Road road("hard", "");
    FeatureTableResult sink(FeatureDefinition("boxes"));
    road.projector->SetResult(&sink);
    // Packed identifiers 5 (this image) and 6; boxes 70, 71 and 72.
    Oskavi::Core::Array::Array2dScalarUInt64 boxes(6, 3, 0, 0);
    const unsigned long long rows[3][6] = {
        {5, 70, 0, 0, 45, 45},   // the first two points
        {6, 71, 0, 0, 100, 100}, // another image's
        {5, 72, 60, 50, 80, 70}, // the third point, at (10, 10) in the box
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            boxes.RowPtr(r)[c] = rows[r][c];
    road.projector->SetExtraBoxes(&boxes);
    PointDescriptorTable* table = TableOf(kPoints);
    std::unique_ptr<PointDescriptorTable> owned(table);
    LogCapture log;
    // Only rows whose first column is 5, the second part of this Quid, are encoded; row 1 belongs
    // to image 6 and yields no vector.
    road.projector->EncodeExtraBoxes(table, Quid(0, 5));
    // The table keeps its three points, because box encoding reads it without replacing it.
    EXPECT_EQ(table->GetSize(), 3);
    ASSERT_EQ(sink.GetTables().size(), 1u);
    const FeatureTable* vectors = sink.GetTables()[0];
    ASSERT_EQ(vectors->GetSize(), 2);
    // Each vector carries the box identifier from the second column, not the image's.
    EXPECT_EQ(vectors->Identifiers()[0], Quid(0, 70));
    EXPECT_EQ(vectors->Identifiers()[1], Quid(0, 72));
    const double* first = vectors->Vectors().GetVectorData(0);
    const double* second = vectors->Vectors().GetVectorData(1);
    // Box 0,0 to 45,45 holds (10, 10) and (30, 40), words 0 and 1, so each weighs 0.5; box 60,50
    // to 80,70 holds only (70, 60), word 2.
    EXPECT_EQ(Values(first, first + 3), (Values{0.5, 0.5, 0.0}));
    EXPECT_EQ(Values(second, second + 3), (Values{0.0, 0.0, 1.0}));
    // Each DEBUG line gives the box corners and then the number of points that fell in the box, 2
    // here and 1 for the second box.
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "extrabox:0 0 45 45 2 3"));
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "extrabox:60 50 80 70 1 3"));
}

} // namespace
