#include "features/HarrisLaplaceDetector.h"

#include "arrays/GaussDerivative.h"
#include "arrays/Laplacian.h"
#include "arrays/PixelArithmetic.h"
#include "arrays/RecGauss.h"
#include "arrays/SortOnColumn5.h"
#include "features/DetectorGray.h"
#include "features/DetectorTestImages.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

using namespace DetectorTest;
using Oskavi::Core::Feature::HarrisLaplaceDetector;
using MyPoint = HarrisLaplaceDetector::MyPoint;

const char* kCategory = "Core.Feature.HarrisLaplaceDetector";

// The candidate records of a call, deleted with the list.
struct Candidates
{
    ~Candidates()
    {
        for (MyPoint* p : mPoints)
            delete p;
    }
    std::vector<MyPoint*> mPoints;
};

// Ladder scale j written out: 0.75 * 2^(j / 4).
double Ladder(int j)
{
    return 0.75 * std::pow(2.0, j / 4.0);
}

// Pixel i of a row or column of n after mirroring at the edges (the edge pixel
// repeated), for |overshoot| <= n.
int Mirror(int i, int n)
{
    return i < 0 ? -1 - i : (i >= n ? 2 * n - 1 - i : i);
}

TEST(HarrisLaplaceDetector, DispatchDefaults)
{
    const HarrisLaplaceDetector detector;
    EXPECT_EQ(detector.mFilterExtent, 5.0);
    EXPECT_EQ(detector.mMaxRadius, 3.0);
    EXPECT_FALSE(detector.mRecursiveGauss);
    EXPECT_FALSE(detector.mIntegerScaleMatch);
}

// The window maximum against a straightforward 7x7 search over a mirrored
// plane, on values with many ties and negative values, with and without a
// border wide enough to be used in place.
TEST(HarrisLaplaceDetector, DoMaxPointsFindsNonStrictWindowMaxima)
{
    const int width = 23;
    const int height = 17;
    for (const int border : {0, 2, 5}) {
        for (const double threshold : {0.5, 0.0, -1.0}) {
            Oskavi::Util::Random random;
            random.SetSeed(7 + border);
            Array2dScalarReal64 plane(width, height, border, border);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    plane.Value(x, y) = random.NextInt(5) - 1.0;
            std::vector<std::tuple<int, int, double>> expected;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    double m = 0.0;
                    for (int dy = -3; dy <= 3; ++dy)
                        for (int dx = -3; dx <= 3; ++dx)
                            m = std::max(m, plane.Value(Mirror(x + dx, width),
                                                        Mirror(y + dy, height)));
                    const double c = plane.Value(x, y);
                    const double v = std::fabs(m - c) <= 1e-16 ? c : 0.0;
                    if (v > threshold)
                        expected.emplace_back(x, y, v);
                }
            }

            HarrisLaplaceDetector detector;
            Candidates found;
            ASSERT_TRUE(detector.DoMaxPoints(&plane, found.mPoints, threshold));
            std::vector<std::tuple<int, int, double>> actual;
            for (const MyPoint* p : found.mPoints)
                actual.emplace_back(p->mX, p->mY, p->mCornerness);
            EXPECT_EQ(actual, expected) << "border " << border << ", threshold " << threshold;
            if (border >= 3) {
                // Used in place: its own border now holds the mirror.
                EXPECT_EQ(plane.Value(-1, 4), plane.Value(0, 4));
                EXPECT_EQ(plane.Value(width + 2, 4), plane.Value(width - 3, 4));
            }
        }
    }
}

TEST(HarrisLaplaceDetector, DoMaxPointsPlateausAndNegativeValues)
{
    HarrisLaplaceDetector detector;
    {
        // A flat patch with nothing larger within 3 pixels: every pixel of it,
        // in row order. A larger value 4 pixels away does not matter; a pixel
        // 3 pixels from a larger one is no maximum.
        Array2dScalarReal64 plane(30, 30, 0, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                plane.Value(x, y) = 0.0;
        for (int y = 10; y < 13; ++y)
            for (int x = 8; x < 12; ++x)
                plane.Value(x, y) = 2.0;
        plane.Value(15, 11) = 5.0;
        plane.Value(25, 25) = 1.0;
        plane.Value(25, 22) = 1.5;
        Candidates found;
        ASSERT_TRUE(detector.DoMaxPoints(&plane, found.mPoints, 0.5));
        std::vector<std::pair<int, int>> positions;
        for (const MyPoint* p : found.mPoints)
            positions.emplace_back(p->mX, p->mY);
        const std::vector<std::pair<int, int>> expected = {
            {8, 10}, {9, 10}, {10, 10}, {11, 10}, {8, 11}, {9, 11}, {10, 11}, {11, 11}, {15, 11},
            {8, 12}, {9, 12}, {10, 12}, {11, 12}, {25, 22}};
        EXPECT_EQ(positions, expected);
        EXPECT_EQ(found.mPoints[0]->mCornerness, 2.0);
        EXPECT_EQ(found.mPoints[8]->mCornerness, 5.0);
    }
    {
        // Negative values are never maxima (the window maximum starts at 0);
        // with a negative threshold every pixel comes, with cornerness 0.
        Array2dScalarReal64 plane(12, 9, 0, 0);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                plane.Value(x, y) = -1.0 - x - y;
        Candidates none;
        ASSERT_TRUE(detector.DoMaxPoints(&plane, none.mPoints, 0.0));
        EXPECT_TRUE(none.mPoints.empty());
        Candidates all;
        ASSERT_TRUE(detector.DoMaxPoints(&plane, all.mPoints, -1e-3));
        ASSERT_EQ(all.mPoints.size(), 12u * 9u);
        for (const MyPoint* p : all.mPoints)
            EXPECT_EQ(p->mCornerness, 0.0);
    }
}

// Runs the scale selection on a gray image for candidates at its centre.
struct Candidate
{
    double scale;
    double cornerness;
};

std::unique_ptr<PointDescriptorTable> SelectAtCentre(const HarrisLaplaceDetector& detector,
                                                     Array2dScalarReal64* gray,
                                                     const std::vector<Candidate>& candidates,
                                                     double threshold)
{
    Candidates list;
    const int c = static_cast<int>(gray->Width() / 2);
    for (const Candidate& k : candidates)
        list.mPoints.push_back(new MyPoint{k.scale, k.cornerness, c, c});
    std::unique_ptr<PointDescriptorTable> table(
        new PointDescriptorTable(Oskavi::Core::Feature::FeatureDefinition("")));
    EXPECT_TRUE(detector.laplacianScaleSelection(table.get(), gray, list.mPoints, threshold));
    return table;
}

// For a Gaussian blob of sigma b, s^2 times the Laplacian of its smoothing at
// s is -2 b^2 s^2 / (b^2 + s^2)^2 at its centre, largest in magnitude at s = b.
// With b on the ladder the peak is at that ladder scale, and a corner keeps it
// only when it lies inside its nine-scale window, not at its ends.
TEST(HarrisLaplaceDetector, ScaleSelectionKeepsPeaksInsideTheWindow)
{
    struct Case
    {
        double harrisScale;
        bool kept;
    };
    const Case cases[] = {
        {3.0, true},                 // window 4..12, peak 8 in the middle
        {2.1213203435596424, true},  // window 2..10
        {4.242640687119285, true},   // window 6..14
        {1.5, false},                // window 0..8: peak at its last entry
        {6.0, false},                // window 8..16: peak at its first entry
        {1.0606601717798212, false}, // window 0..6: still rising
    };
    for (const bool recursive : {false, true}) {
        std::unique_ptr<Array2dScalarReal64> gray = GrayBlob(48, 3.0);
        HarrisLaplaceDetector detector;
        detector.mRecursiveGauss = recursive;
        for (const Case& c : cases) {
            std::unique_ptr<PointDescriptorTable> table =
                SelectAtCentre(detector, gray.get(), {{c.harrisScale, 0.25}}, 0.03);
            ASSERT_EQ(table->GetSize(), c.kept ? 1 : 0)
                << "Harris scale " << c.harrisScale << (recursive ? " recursive" : " sampled");
            if (c.kept) {
                EXPECT_EQ(table->X()[0], 24.0);
                EXPECT_EQ(table->Y()[0], 24.0);
                EXPECT_NEAR(table->Scale()[0], 3.0, 1e-12);
                EXPECT_EQ(table->Orientation()[0], 0.0);
                EXPECT_EQ(table->Cornerness()[0], 0.25);
            }
        }
        // The peak, 2 b^2 s^2 / (b^2 + s^2)^2 = 0.5 at s = b, must exceed the
        // Laplacian threshold.
        EXPECT_EQ(SelectAtCentre(detector, gray.get(), {{3.0, 0.25}}, 0.45)->GetSize(), 1);
        EXPECT_EQ(SelectAtCentre(detector, gray.get(), {{3.0, 0.25}}, 0.55)->GetSize(), 0);
    }
}

TEST(HarrisLaplaceDetector, ScaleSelectionGivesOneRowPerPixelAndScale)
{
    // Peak at ladder scale 6 (2.1213), inside the windows of the Harris scales
    // 1.5 (0..8) and 2.1213 (2..10): one row, with the first candidate's
    // cornerness.
    std::unique_ptr<Array2dScalarReal64> gray = GrayBlob(40, Ladder(6));
    HarrisLaplaceDetector detector;
    std::unique_ptr<PointDescriptorTable> table =
        SelectAtCentre(detector, gray.get(), {{1.5, 7.0}, {2.1213203435596424, 5.0}}, 0.03);
    ASSERT_EQ(table->GetSize(), 1);
    EXPECT_NEAR(table->Scale()[0], Ladder(6), 1e-12);
    EXPECT_EQ(table->Cornerness()[0], 7.0);
}

TEST(HarrisLaplaceDetector, ScaleSelectionMatchesScalesToTheLadder)
{
    // Peak at ladder scale 10 (4.2426).
    std::unique_ptr<Array2dScalarReal64> gray = GrayBlob(64, Ladder(10));
    HarrisLaplaceDetector detector;
    {
        // Scale 3 is ladder scale 8: window 4..12 holds the peak.
        LumivexTest::LogCapture log;
        EXPECT_EQ(SelectAtCentre(detector, gray.get(), {{3.0, 1.0}}, 0.03)->GetSize(), 1);
        EXPECT_EQ(log.Count("WARN"), 0u);
    }
    {
        // 3.3 matches no ladder scale: a warning, then the nearest (8) is used.
        LumivexTest::LogCapture log;
        EXPECT_EQ(SelectAtCentre(detector, gray.get(), {{3.3, 1.0}}, 0.03)->GetSize(), 1);
        EXPECT_TRUE(log.Has("WARN", kCategory, "WARNING: scale mismatch"));
    }
    {
        // Matching by the integer part of the difference takes the first scale
        // less than 1 away: 2.1213 (6), whose window 2..10 ends at the peak.
        detector.mIntegerScaleMatch = true;
        LumivexTest::LogCapture log;
        EXPECT_EQ(SelectAtCentre(detector, gray.get(), {{3.0, 1.0}}, 0.03)->GetSize(), 0);
        EXPECT_EQ(log.Count("WARN"), 0u);
    }
    {
        // Candidates outside the image are skipped.
        detector.mIntegerScaleMatch = false;
        Candidates list;
        list.mPoints.push_back(new MyPoint{3.0, 1.0, -1, 5});
        list.mPoints.push_back(new MyPoint{3.0, 1.0, 5, 64});
        PointDescriptorTable table{Oskavi::Core::Feature::FeatureDefinition("")};
        EXPECT_TRUE(detector.laplacianScaleSelection(&table, gray.get(), list.mPoints, 0.0));
        EXPECT_EQ(table.GetSize(), 0);
    }
}

TEST(HarrisLaplaceDetector, ImagesBelowNinePixelsGiveEmptyTables)
{
    const int sizes[][2] = {{8, 40}, {40, 8}, {0, 0}, {1, 1}};
    HarrisLaplaceDetector detector;
    for (const auto& size : sizes) {
        std::unique_ptr<Array2dVec3UInt8> image = UniformImage(size[0], size[1], 200);
        LumivexTest::LogCapture log;
        std::unique_ptr<PointDescriptorTable> gray(
            detector.HLDetector(image.get(), -1.0, 0.06, 0.0));
        ASSERT_TRUE(gray);
        EXPECT_EQ(gray->GetSize(), 0);
        EXPECT_EQ(gray->GetDefinition().GetName(), "");
        std::unique_ptr<PointDescriptorTable> color(
            detector.CHLDetector(image.get(), -1.0, 0.06, 0.0));
        ASSERT_TRUE(color);
        EXPECT_EQ(color->GetSize(), 0);
        EXPECT_TRUE(log.Has("INFO", kCategory, "Harris corner detector found 0 points"));
        EXPECT_TRUE(log.Has("INFO", kCategory, "Laplacian scale selection left 0 points"));
        EXPECT_EQ(log.Count("ERROR"), 0u);
    }
    // Nine pixels leave one column and row that pass the border test.
    std::unique_ptr<Array2dVec3UInt8> nine = UniformImage(9, 9, 200);
    std::unique_ptr<PointDescriptorTable> table(detector.HLDetector(nine.get(), -1.0, 0.06, -1.0));
    ASSERT_TRUE(table);
    for (int i = 0; i < table->GetSize(); ++i) {
        EXPECT_EQ(table->X()[i], 4.0);
        EXPECT_EQ(table->Y()[i], 4.0);
    }
}

// Checks the shape every Harris-Laplace table has: sorted, orientation 0,
// ladder scales, inside the border margin, no repeated (x, y, scale).
void ExpectWellFormed(const PointDescriptorTable& table, int width, int height)
{
    EXPECT_TRUE(SortedByCornerness(table));
    EXPECT_TRUE(AllOrientationsZero(table));
    std::set<std::tuple<double, double, double>> rows;
    for (int i = 0; i < table.GetSize(); ++i) {
        const double scale = table.Scale()[i];
        const double j = 4.0 * std::log2(scale / 0.75);
        EXPECT_NEAR(j, std::round(j), 1e-9) << "scale " << scale;
        EXPECT_GE(table.X()[i], 4.0);
        EXPECT_LT(table.X()[i], width - 4.0);
        EXPECT_GE(table.Y()[i], 4.0);
        EXPECT_LT(table.Y()[i], height - 4.0);
        EXPECT_TRUE(rows.insert(std::make_tuple(table.X()[i], table.Y()[i], scale)).second);
    }
}

// An image whose working copies cannot be allocated ends in an ERROR and no
// table, never in a crash or a table that looks like a result. (The image is
// a wrapper over a few bytes: it is never read, since its gray or color copy
// is refused first.)
TEST(HarrisLaplaceDetector, ImagesTooLargeForMemoryAreRefused)
{
    unsigned char bytes[3] = {0, 0, 0};
    Array2dVec3UInt8 image(1000000, 1000000, 0, 0, bytes, true);
    HarrisLaplaceDetector detector;
    LumivexTest::LogCapture log;
    EXPECT_FALSE(
        std::unique_ptr<PointDescriptorTable>(detector.HLDetector(&image, 1e-9, 0.06, 0.03)));
    EXPECT_TRUE(log.Has("ERROR", kCategory,
                        "HLDetector: no memory for the gray version of a 1000000 x 1000000 image"));
    EXPECT_FALSE(
        std::unique_ptr<PointDescriptorTable>(detector.CHLDetector(&image, 1e-9, 0.06, 0.03)));
    EXPECT_TRUE(log.Has("ERROR", kCategory,
                        "CHLDetector: no memory for the color version of a 1000000 x 1000000 "
                        "image"));
}

// The strongest four distinct positions, one at each corner of the square
// (the pixel corner where its edges meet): within 3 pixels of it, or, with
// farFactor, on its diagonal inside the square no farther than farFactor times
// the row's scale.
void ExpectStrongestAtCorners(const PointDescriptorTable& table, int left, int side,
                              double farFactor = 0.0)
{
    const double first = left - 0.5;
    const double last = left + side - 0.5;
    const std::pair<double, double> corners[4] = {
        {first, first}, {last, first}, {first, last}, {last, last}};
    std::vector<std::pair<double, double>> strongest;
    std::set<int> matched;
    for (int i = 0; i < table.GetSize() && strongest.size() < 4; ++i) {
        const std::pair<double, double> p(table.X()[i], table.Y()[i]);
        if (std::find(strongest.begin(), strongest.end(), p) != strongest.end())
            continue;
        strongest.push_back(p);
        for (int k = 0; k < 4; ++k) {
            const double dx = std::fabs(p.first - corners[k].first);
            const double dy = std::fabs(p.second - corners[k].second);
            const bool inside = p.first > first && p.first < last && p.second > first &&
                                p.second < last;
            if (std::hypot(dx, dy) <= 3.0 ||
                (inside && std::fabs(dx - dy) <= 1.0 &&
                 std::hypot(dx, dy) <= farFactor * table.Scale()[i]))
                matched.insert(k);
        }
    }
    ASSERT_EQ(strongest.size(), 4u);
    EXPECT_EQ(matched.size(), 4u) << "strongest at (" << strongest[0].first << ", "
                                  << strongest[0].second << ")";
}

// With the sampled filters the finest scales give the strongest response,
// right at the corners. The recursive derivatives (central differences of the
// smoothed image) respond less at the finest scales, so the corners found at
// coarse scales, a little inside along the diagonals, come first.
TEST(HarrisLaplaceDetector, StrongestPointsAreTheCornersOfASquare)
{
    std::unique_ptr<Array2dVec3UInt8> image = SquareImage(256, 256, 68, 68, 120);
    for (const bool recursive : {false, true}) {
        HarrisLaplaceDetector detector;
        detector.mRecursiveGauss = recursive;
        std::unique_ptr<PointDescriptorTable> table(
            detector.HLDetector(image.get(), 1e-9, 0.06, 0.03));
        ASSERT_TRUE(table);
        ASSERT_GE(table->GetSize(), 4);
        ExpectStrongestAtCorners(*table, 68, 120, recursive ? 2.0 : 0.0);
        ExpectWellFormed(*table, 256, 256);
    }
}

TEST(HarrisLaplaceDetector, ColorDetectorFindsTheCornersOfAGraySquare)
{
    // A gray square still has three non-zero opponent channels.
    std::unique_ptr<Array2dVec3UInt8> image = SquareImage(128, 128, 34, 34, 60, 180, 180, 180);
    HarrisLaplaceDetector detector;
    std::unique_ptr<PointDescriptorTable> table(
        detector.CHLDetector(image.get(), 1e-9, 0.06, 0.03));
    ASSERT_TRUE(table);
    ASSERT_GE(table->GetSize(), 4);
    ExpectStrongestAtCorners(*table, 34, 60);
    ExpectWellFormed(*table, 128, 128);
}

TEST(HarrisLaplaceDetector, ColorDetectorReportsCountsAndTimes)
{
    // A square touching the edge gives candidates too close to it.
    std::unique_ptr<Array2dVec3UInt8> image = SquareImage(40, 40, 2, 20, 16, 255, 40, 0);
    HarrisLaplaceDetector detector;
    LumivexTest::LogCapture log;
    std::unique_ptr<PointDescriptorTable> table(
        detector.CHLDetector(image.get(), 1e-9, 0.06, 0.03));
    ASSERT_TRUE(table);
    const std::vector<std::string> info = log.Of("INFO");
    std::vector<std::string> ours;
    for (const std::string& line : info)
        if (line.rfind(kCategory, 0) == 0)
            ours.push_back(line.substr(std::string(kCategory).size() + 2));
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_TRUE(IsCountText(ours[0], "Harris corner detector found ", " points")) << ours[0];
    EXPECT_EQ(ours[1],
              "Laplacian scale selection left " + std::to_string(table->GetSize()) + " points");

    int scaleLines = 0;
    int rejects = 0;
    int timings = 0;
    for (const std::string& line : log.Of("DEBUG")) {
        if (line.rfind(kCategory, 0) != 0)
            continue;
        const std::string text = line.substr(std::string(kCategory).size() + 2);
        for (const char* scale :
             {"1.06066", "1.5", "2.12132", "3", "4.24264", "6", "8.48528", "12"})
            if (IsCountText(text, std::string(scale) + " ", ""))
                ++scaleLines;
        const std::size_t gap = text.find(' ', 3);
        if (gap != std::string::npos && IsCountText(text.substr(0, gap), "   ", "") &&
            IsCountText(text.substr(gap), " ", " BORDER CLOSENESS REJECT"))
            ++rejects;
        if (IsTimeText(text, "[Timing2] HarrisCornerDetector ") ||
            IsTimeText(text, "[Timing2] LaplacianScaleSelection"))
            ++timings;
    }
    EXPECT_EQ(scaleLines, 8);
    EXPECT_GT(rejects, 0);
    EXPECT_EQ(timings, 2);
}

// The detector written out step by step the plain way, as a reference for the
// detector's own loops: full arrays for every intermediate, pixel arithmetic
// for the products, a direct 7x7 search for the maxima, all 21 absolute
// Laplacians held at once and a set of the (x, y, scale) rows made.
typedef std::unique_ptr<Array2dScalarReal64> PlanePtr;

PlanePtr ReferenceFilter(Array2dScalarReal64* src, double sigma, int order, bool recursive,
                         int ox, int oy)
{
    Array2dScalarReal64* dst = nullptr;
    if (recursive)
        Oskavi::Core::Array::RecGauss(dst, src, sigma, sigma, ox, oy, order);
    else
        Oskavi::Core::Array::GaussDerivative(dst, src, sigma, ox, oy, static_cast<double>(order));
    return PlanePtr(dst);
}

// The scale selection of the reference, over all 21 absolute Laplacians made
// over the whole image and held at once; the table sorted by cornerness.
std::unique_ptr<PointDescriptorTable>
ReferenceScaleSelection(const std::vector<MyPoint>& all,
                        const std::function<PlanePtr(double)>& laplacian, int width, int height,
                        double laplaceThreshold)
{
    std::vector<PlanePtr> planes;
    double ladder[21];
    for (int j = 0; j < 21; ++j) {
        ladder[j] = 0.75 * std::pow(1.189207115002721, j);
        planes.push_back(laplacian(ladder[j]));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                planes[j]->Value(x, y) = std::fabs(planes[j]->Value(x, y));
    }
    std::unique_ptr<PointDescriptorTable> table(
        new PointDescriptorTable(Oskavi::Core::Feature::FeatureDefinition("")));
    std::set<std::tuple<int, int, int>> made;
    for (const MyPoint& p : all) {
        int i = 0;
        double best = 999.0;
        for (int j = 0; j < 21; ++j)
            if (std::fabs(ladder[j] - p.mScale) < best) {
                best = std::fabs(ladder[j] - p.mScale);
                i = j;
            }
        const int first = std::max(0, i - 4);
        const int last = std::min(20, i + 4);
        for (int j = first + 1; j < last; ++j) {
            const double v = planes[j]->Value(p.mX, p.mY);
            if (v > planes[j - 1]->Value(p.mX, p.mY) && v > planes[j + 1]->Value(p.mX, p.mY) &&
                v > laplaceThreshold && made.insert(std::make_tuple(p.mX, p.mY, j)).second)
                table->AddPoint(p.mX, p.mY, ladder[j], 0.0, p.mCornerness);
        }
    }
    Oskavi::Core::Table::SortOnColumn5(table.get(), false);
    return table;
}

std::unique_ptr<PointDescriptorTable>
ReferenceHarrisLaplace(const std::vector<Array2dScalarReal64*>& channels,
                       const std::function<PlanePtr(double)>& laplacian, bool recursive,
                       double threshold, double k, double laplaceThreshold)
{
    using namespace Oskavi::Core::Array;
    const int width = static_cast<int>(channels[0]->Width());
    const int height = static_cast<int>(channels[0]->Height());
    std::vector<MyPoint> all;
    for (int n = 1; n <= 8; ++n) {
        const double sigmaI = 0.75 * std::pow(1.4142135623730951, n);
        const double sigmaD = 0.7125 * sigmaI;
        PlanePtr sums[3];
        for (Array2dScalarReal64* channel : channels) {
            PlanePtr lx = ReferenceFilter(channel, sigmaD, 5, recursive, 1, 0);
            PlanePtr ly = ReferenceFilter(channel, sigmaD, 5, recursive, 0, 1);
            Array2dScalarReal64* products[3] = {nullptr, nullptr, nullptr};
            Mul(products[0], lx.get(), lx.get());
            Mul(products[1], ly.get(), ly.get());
            Mul(products[2], lx.get(), ly.get());
            for (int p = 0; p < 3; ++p) {
                MulVal(products[p], products[p], sigmaD * sigmaD);
                if (!sums[p]) {
                    sums[p].reset(products[p]);
                } else {
                    Array2dScalarReal64* sum = sums[p].get();
                    Add(sum, sum, products[p]);
                    delete products[p];
                }
            }
        }
        PlanePtr sxx = ReferenceFilter(sums[0].get(), sigmaI, 3, recursive, 0, 0);
        PlanePtr syy = ReferenceFilter(sums[1].get(), sigmaI, 3, recursive, 0, 0);
        PlanePtr sxy = ReferenceFilter(sums[2].get(), sigmaI, 3, recursive, 0, 0);
        Array2dScalarReal64 c(width, height, 0, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double a = sxx->Value(x, y);
                const double b = syy->Value(x, y);
                const double d = sxy->Value(x, y);
                c.Value(x, y) = a * b - d * d - k * ((a + b) * (a + b));
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double m = 0.0;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx)
                        m = std::max(m, c.Value(Mirror(x + dx, width), Mirror(y + dy, height)));
                const double v = std::fabs(m - c.Value(x, y)) <= 1e-16 ? c.Value(x, y) : 0.0;
                if (v > threshold && x >= 4 && x < width - 4 && y >= 4 && y < height - 4)
                    all.push_back(MyPoint{sigmaI, v, x, y});
            }
    }
    return ReferenceScaleSelection(all, laplacian, width, height, laplaceThreshold);
}

void ExpectSameRows(const PointDescriptorTable& actual, const PointDescriptorTable& expected)
{
    ASSERT_EQ(actual.GetSize(), expected.GetSize());
    for (int i = 0; i < actual.GetSize(); ++i) {
        EXPECT_EQ(actual.X()[i], expected.X()[i]) << "row " << i;
        EXPECT_EQ(actual.Y()[i], expected.Y()[i]) << "row " << i;
        EXPECT_EQ(actual.Scale()[i], expected.Scale()[i]) << "row " << i;
        EXPECT_EQ(actual.Orientation()[i], 0.0) << "row " << i;
        EXPECT_EQ(actual.Cornerness()[i], expected.Cornerness()[i]) << "row " << i;
    }
}

TEST(HarrisLaplaceDetector, MatchesTheStepByStepReference)
{
    using namespace Oskavi::Core::Array;
    std::unique_ptr<Array2dVec3UInt8> photo = Photograph("chelsea.png");
    ASSERT_TRUE(photo);
    std::unique_ptr<Array2dVec3UInt8> crop = Crop(*photo, 180, 60, 72, 56);
    for (const bool recursive : {false, true}) {
        HarrisLaplaceDetector detector;
        detector.mRecursiveGauss = recursive;
        // Gray: the image's gray plane alone.
        {
            PlanePtr gray(Oskavi::Core::Feature::MakeDetectorGray(
                crop.get(), Oskavi::Core::Feature::DetectorGrayRange::UnitRange));
            std::unique_ptr<PointDescriptorTable> expected = ReferenceHarrisLaplace(
                {gray.get()},
                [&](double s) {
                    Array2dScalarReal64* l = nullptr;
                    Laplacian(l, gray.get(), s, 2, recursive, 5.0);
                    return PlanePtr(l);
                },
                recursive, 1e-9, 0.06, 0.03);
            std::unique_ptr<PointDescriptorTable> actual(
                detector.HLDetector(crop.get(), 1e-9, 0.06, 0.03));
            ASSERT_TRUE(actual);
            EXPECT_GT(actual->GetSize(), 10);
            ExpectSameRows(*actual, *expected);
        }
        // Color: the opponent channels, made as unweighted values, taken out
        // and weighted one by one, then put together again.
        {
            Array2dVec3Real64 unweighted(crop->Width(), crop->Height(), 0, 0);
            for (int y = 0; y < crop->Height(); ++y)
                for (int x = 0; x < crop->Width(); ++x) {
                    const double r = crop->Value(x, y, 0);
                    const double g = crop->Value(x, y, 1);
                    const double b = crop->Value(x, y, 2);
                    unweighted.Value(x, y, 0) =
                        (0.000233846 * r + 0.00261968 * g + 0.00127135 * b) * 255.0;
                    unweighted.Value(x, y, 1) =
                        (0.000726333 * r + 0.000718106 * g - 0.00121377 * b) * 255.0;
                    unweighted.Value(x, y, 2) =
                        (0.000846833 * r - 0.00173932 * g + 0.000221515 * b) * 255.0;
                }
            const double weights[3] = {0.065, 0.85, 0.524};
            PlanePtr channels[3];
            Array2dVec3Real64 color(crop->Width(), crop->Height(), 0, 0);
            for (int c = 0; c < 3; ++c) {
                Array2dScalarReal64* channel = nullptr;
                ProjectRange(channel, &unweighted, c + 1);
                MulVal(channel, channel, weights[c]);
                channels[c].reset(channel);
                for (int y = 0; y < crop->Height(); ++y)
                    for (int x = 0; x < crop->Width(); ++x)
                        color.Value(x, y, c) = channel->Value(x, y);
            }
            std::unique_ptr<PointDescriptorTable> expected = ReferenceHarrisLaplace(
                {channels[0].get(), channels[1].get(), channels[2].get()},
                [&](double s) {
                    Array2dScalarReal64* l = nullptr;
                    Laplacian(l, &color, s, 2, recursive, 5.0);
                    return PlanePtr(l);
                },
                recursive, 1e-9, 0.06, 0.03);
            std::unique_ptr<PointDescriptorTable> actual(
                detector.CHLDetector(crop.get(), 1e-9, 0.06, 0.03));
            ASSERT_TRUE(actual);
            EXPECT_GT(actual->GetSize(), 10);
            ExpectSameRows(*actual, *expected);
        }
    }
}

// The scale selection reads each Laplacian at the candidates' pixels only; the
// rows must be those of the whole-image Laplacians wherever candidates lie: at
// every pixel of a crop smaller than the kernels (cut to its size), and near
// the edges and on the centre lines of one wide enough for the largest kernels
// (241 taps), on a gray plane and on a color image.
TEST(HarrisLaplaceDetector, ScaleSelectionReadsTheWholeImageLaplacians)
{
    using namespace Oskavi::Core::Array;
    std::unique_ptr<Array2dVec3UInt8> photo = Photograph("chelsea.png");
    ASSERT_TRUE(photo);
    struct Case
    {
        int left, top, width, height;
        int band;                      // candidates this close to an edge
        std::vector<int> harrisScales; // n of 0.75 sqrt(2)^n
        bool recursiveToo;             // whole-image filters either way
    };
    const Case cases[] = {
        {200, 100, 34, 27, 34, {1, 2, 3, 4, 5, 6, 7, 8}, true},
        {100, 30, 250, 245, 4, {1, 8}, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Array2dVec3UInt8> crop = Crop(*photo, c.left, c.top, c.width, c.height);
        PlanePtr gray(Oskavi::Core::Feature::MakeDetectorGray(
            crop.get(), Oskavi::Core::Feature::DetectorGrayRange::UnitRange));
        Array2dVec3Real64 color(c.width, c.height, 0, 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    color.Value(x, y, k) = crop->Value(x, y, k) * (0.5 + k) / 255.0;
        std::vector<MyPoint> all;
        for (const int n : c.harrisScales)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (x < c.band || y < c.band || x >= c.width - c.band ||
                        y >= c.height - c.band || x == c.width / 2 || y == c.height / 2)
                        all.push_back(MyPoint{0.75 * std::pow(1.4142135623730951, n),
                                              1.0 + static_cast<double>(all.size()), x, y});
        for (const bool recursive : {false, true}) {
            if (recursive && !c.recursiveToo)
                continue;
            HarrisLaplaceDetector detector;
            detector.mRecursiveGauss = recursive;
            for (const bool useColor : {false, true}) {
                std::unique_ptr<PointDescriptorTable> expected = ReferenceScaleSelection(
                    all,
                    [&](double s) {
                        Array2dScalarReal64* l = nullptr;
                        if (useColor)
                            Laplacian(l, &color, s, 2, recursive, 5.0);
                        else
                            Laplacian(l, gray.get(), s, 2, recursive, 5.0);
                        return PlanePtr(l);
                    },
                    c.width, c.height, 0.0);
                Candidates list;
                for (const MyPoint& p : all)
                    list.mPoints.push_back(new MyPoint(p));
                PointDescriptorTable actual{Oskavi::Core::Feature::FeatureDefinition("")};
                ASSERT_TRUE(useColor ? detector.laplacianScaleSelection(&actual, &color,
                                                                        list.mPoints, 0.0)
                                     : detector.laplacianScaleSelection(&actual, gray.get(),
                                                                        list.mPoints, 0.0));
                Oskavi::Core::Table::SortOnColumn5(&actual, false);
                EXPECT_GT(actual.GetSize(), 100);
                SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                             (useColor ? " color" : " gray") +
                             (recursive ? " recursive" : " sampled"));
                ExpectSameRows(actual, *expected);
            }
        }
    }
}

// Crops of the sample photographs: well-formed tables with the number of
// points they held when these figures were taken.
TEST(HarrisLaplaceDetector, PhotographCropsGiveStableTables)
{
    struct Case
    {
        const char* photo;
        int left, top, width, height;
        bool color;
        bool recursive;
        int points;
    };
    const Case cases[] = {
        {"rocket.jpg", 250, 120, 160, 120, false, false, 46},
        {"rocket.jpg", 250, 120, 160, 120, true, true, 321},
        {"hubble_deep_field.jpg", 400, 300, 160, 120, false, true, 71},
        {"chelsea.png", 150, 80, 160, 120, true, false, 287},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Array2dVec3UInt8> photo = Photograph(c.photo);
        ASSERT_TRUE(photo) << c.photo;
        std::unique_ptr<Array2dVec3UInt8> crop = Crop(*photo, c.left, c.top, c.width, c.height);
        HarrisLaplaceDetector detector;
        detector.mRecursiveGauss = c.recursive;
        std::unique_ptr<PointDescriptorTable> table(
            c.color ? detector.CHLDetector(crop.get(), 1e-9, 0.06, 0.03)
                    : detector.HLDetector(crop.get(), 1e-9, 0.06, 0.03));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->GetSize(), c.points) << c.photo;
        ExpectWellFormed(*table, c.width, c.height);
    }
}

} // namespace
