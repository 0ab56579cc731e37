/*
 * Tests the Laplacian point detector and its helpers. Images are built in memory or cropped from
 * photographs, run through LaplacianDetector with the recursive flag and 3.0, and checked on the
 * returned table and on the log lines a LogCapture collects while it is alive. The tests cover the
 * gray conversion that feeds the detection in both ranges, empty tables for small images, a null
 * result for an image too large to convert, and where and at what scale a single blob is found.
 * They also check that LaplacianDetection on the gray image gives the same rows as the detector,
 * unsorted and on the ladder scales.
 */
#include "features/LaplacianDetector.h"

#include "features/DetectorGray.h"
#include "features/DetectorTestImages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace DetectorTest;
using Oskavi::Core::Feature::DetectorGrayRange;
using Oskavi::Core::Feature::LaplacianDetection;
using Oskavi::Core::Feature::LaplacianDetector;
using Oskavi::Core::Feature::MakeDetectorGray;

// Ladder scale i written out: 0.8 * 2^(i / 4).
double Ladder(double i)
{
    // Inverse of the step formula 4 * log2(s / 0.8) used below; for example Ladder(0) = 0.8 and
    // Ladder(4) = 1.6.
    return 0.8 * std::pow(2.0, i / 4.0);
}

TEST(LaplacianDetector, GrayConversionOfTheDetectors)
{
    Array2dVec3UInt8 image(2, 1, 0, 0);
    // The white pixel must map to 255 in byte range and exactly 1.0 in unit range; the coloured
    // one checks the channel weights.
    const unsigned char pixels[2][3] = {{255, 255, 255}, {10, 200, 30}};
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            image.Value(x, 0, c) = pixels[x][c];
    std::unique_ptr<Array2dScalarReal64> bytes(MakeDetectorGray(&image, DetectorGrayRange::Bytes));
    std::unique_ptr<Array2dScalarReal64> unit(
        MakeDetectorGray(&image, DetectorGrayRange::UnitRange));
    EXPECT_NEAR(bytes->Value(0, 0), 255.0, 1e-9);
    EXPECT_NEAR(unit->Value(0, 0), 1.0, 1e-9);
    // 2.98936 + 117.40861 + 3.42063 gives about 123.8186, compared with EXPECT_EQ, so the detector
    // must use the same weights in the same order of sums.
    const double gray = 0.298936021293775 * 10 + 0.587043074451121 * 200 + 0.114020904255103 * 30;
    EXPECT_EQ(bytes->Value(1, 0), gray);
    // The unit range is the byte value times 1/255, here about 0.48556.
    EXPECT_EQ(unit->Value(1, 0), gray * 0.00392156862745098);
}

TEST(LaplacianDetector, ImagesOfTenPixelsOrFewerGiveEmptyTables)
{
    // Each size has an axis of at most ten pixels, including an empty image and one of 600 pixels
    // that is only 3 wide; none may log an error.
    const int sizes[][2] = {{10, 40}, {40, 10}, {0, 0}, {3, 200}};
    for (const auto& size : sizes) {
        std::unique_ptr<Array2dVec3UInt8> image = SquareImage(size[0], size[1], 0, 0, 0);
        LumivexTest::LogCapture log;
        std::unique_ptr<PointDescriptorTable> table(LaplacianDetector(image.get(), true, 3.0));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->GetSize(), 0);
        EXPECT_EQ(log.Count("ERROR"), 0u);
    }
    // Eleven pixels leave one position to examine.
    std::unique_ptr<Array2dVec3UInt8> image = BlobImage(11, 1.5);
    std::unique_ptr<PointDescriptorTable> table(LaplacianDetector(image.get(), true, 3.0));
    ASSERT_TRUE(table);
    for (int i = 0; i < table->GetSize(); ++i) {
        EXPECT_EQ(table->X()[i], 5.0);
        EXPECT_EQ(table->Y()[i], 5.0);
    }
}

TEST(LaplacianDetector, ImagesTooLargeForMemoryAreRefused)
{
    unsigned char bytes[3] = {0, 0, 0};
    Array2dVec3UInt8 image(1000000, 1000000, 0, 0, bytes, true);
    LumivexTest::LogCapture log;
    // A 10^12-pixel image must make the detector return null and log the error naming its size,
    // rather than throw.
    EXPECT_FALSE(std::unique_ptr<PointDescriptorTable>(LaplacianDetector(&image, true, 3.0)));
    EXPECT_TRUE(log.Has("ERROR", "Core.Feature.LaplacianDetector",
                        "LaplacianDetector: no memory for the gray version of a 1000000 x 1000000 "
                        "image"));
}

// For a Gaussian blob of sigma b, s times the Laplacian of its smoothing at s
// is -2 b^2 s / (b^2 + s^2)^2 at its centre, largest in magnitude where
// b^2 + s^2 = 4 s^2: at s = b / sqrt(3). A bright blob is a minimum there (the
// most negative response, sorted last), a dark one a maximum (sorted first).
TEST(LaplacianDetector, BlobIsFoundAtItsCentreAndScale)
{
    const double sigma = 8.0;
    const double optimum = sigma / std::sqrt(3.0);
    // Here optimum is about 4.619, giving a step of about 10.12, so nearest is 10, the ladder
    // scale of about 4.525.
    const double nearest = std::round(4.0 * std::log2(optimum / 0.8));
    for (const bool dark : {false, true}) {
        for (const bool recursive : {true, false}) {
            std::unique_ptr<Array2dVec3UInt8> image = BlobImage(80, sigma);
            if (dark)
                for (int y = 0; y < 80; ++y)
                    for (int x = 0; x < 80; ++x)
                        for (int c = 0; c < 3; ++c)
                            image->Value(x, y, c) = 255 - image->Value(x, y, c);
            std::unique_ptr<PointDescriptorTable> table(
                LaplacianDetector(image.get(), recursive, 3.0));
            ASSERT_TRUE(table);
            ASSERT_GT(table->GetSize(), 0);
            EXPECT_TRUE(SortedByCornerness(*table));
            EXPECT_TRUE(AllOrientationsZero(*table));
            // Rows are sorted by cornerness, so the dark blob's positive maximum comes first and
            // the bright blob's negative minimum comes last.
            const int row = dark ? 0 : table->GetSize() - 1;
            EXPECT_EQ(table->X()[row], 40.0);
            EXPECT_EQ(table->Y()[row], 40.0);
            const double step = 4.0 * std::log2(table->Scale()[row] / 0.8);
            // The scale found may lie one ladder step either side of the nearest one.
            EXPECT_NEAR(step, nearest, 1.0 + 1e-9)
                << "scale " << table->Scale()[row] << ", optimum " << optimum;
            EXPECT_EQ(table->Cornerness()[row] > 0.0, dark);
        }
    }
}

TEST(LaplacianDetector, PhotographCropsGiveStableTables)
{
    struct Case
    {
        const char* photo;
        int left, top, width, height;
        int points;
    };
    // The point counts are fixed values for these crops with the recursive search and 3.0;
    // changing the detector's thresholds or ladder changes them.
    const Case cases[] = {
        {"rocket.jpg", 250, 120, 160, 120, 102},
        {"coffee.png", 200, 150, 160, 120, 253},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Array2dVec3UInt8> photo = Photograph(c.photo);
        ASSERT_TRUE(photo) << c.photo;
        std::unique_ptr<Array2dVec3UInt8> crop = Crop(*photo, c.left, c.top, c.width, c.height);
        LumivexTest::LogCapture log;
        std::unique_ptr<PointDescriptorTable> table(LaplacianDetector(crop.get(), true, 3.0));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->GetSize(), c.points) << c.photo;
        EXPECT_TRUE(SortedByCornerness(*table));
        EXPECT_TRUE(AllOrientationsZero(*table));
        // Exactly one INFO line must be logged, holding the point count followed by a time.
        ASSERT_EQ(log.Count("INFO"), 1u);
        EXPECT_TRUE(IsTimeText(log.Of("INFO")[0],
                               "Core.Feature.LaplacianDetector: Laplacian detector found " +
                                   std::to_string(table->GetSize()) + " points; "))
            << log.Of("INFO")[0];

        // The search alone gives the same rows unsorted: by scale, then x,
        // then y, at the inner ladder scales only, with |response| >= 0.001.
        std::unique_ptr<Array2dScalarReal64> gray(
            MakeDetectorGray(crop.get(), DetectorGrayRange::Bytes));
        // Byte range is used here because that is the range these rows are compared against.
        std::unique_ptr<PointDescriptorTable> raw(LaplacianDetection(gray.get(), true, 3.0));
        ASSERT_TRUE(raw);
        ASSERT_EQ(raw->GetSize(), table->GetSize());
        for (int i = 0; i < raw->GetSize(); ++i) {
            const double step = 4.0 * std::log2(raw->Scale()[i] / 0.8);
            EXPECT_NEAR(step, std::round(step), 1e-9);
            EXPECT_GE(std::round(step), 1.0);
            EXPECT_LE(std::round(step), 19.0);
            EXPECT_NEAR(raw->Scale()[i], Ladder(std::round(step)), 1e-12);
            EXPECT_GE(std::fabs(raw->Cornerness()[i]), 0.001);
            // No point lies within 5 pixels of the crop's edge, the same margin that leaves one
            // position in an 11-pixel image.
            EXPECT_GE(raw->X()[i], 5.0);
            EXPECT_LT(raw->X()[i], c.width - 5.0);
            EXPECT_GE(raw->Y()[i], 5.0);
            EXPECT_LT(raw->Y()[i], c.height - 5.0);
            if (i > 0) {
                // Keys must rise strictly, so the raw search also yields no duplicate (scale, x,
                // y) rows.
                const auto key = [&](int r) {
                    return std::make_tuple(raw->Scale()[r], raw->X()[r], raw->Y()[r]);
                };
                EXPECT_LT(key(i - 1), key(i));
            }
        }
    }
}

} // namespace
