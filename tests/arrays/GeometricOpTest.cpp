/*
 * Checks MatMulVec and PatGeometricOp, which maps an 8-bit channel through a 3x3 matrix into a
 * double result. Channel fills the border with 250, so any read outside the inner pixels would
 * show up in the values. Transform calls PatGeometricOp with a null result and takes ownership of
 * what comes back. The cases cover refused matrices, nearest and bilinear sampling, matrices given
 * as forward or backward maps, result sizes from the mapped corners, reuse of a held result, and
 * the background value where the map leaves the source.
 */
#include "arrays/GeometricOp.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace Oskavi::Core::Array;
using namespace Oskavi::Core::Array::Pattern;
using Oskavi::Core::Array::Element::Vec3Real64;
using Oskavi::Core::Geometry::GeoIntBilinear;
using Oskavi::Core::Geometry::GeoIntNearest;
using Oskavi::Core::Geometry::GeoIntType;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Three columns by rows, filled row by row. Two rows gives a matrix that is not 3x3.
std::unique_ptr<Array2dScalarReal64> Matrix3(std::initializer_list<double> values, int rows = 3)
{
    std::unique_ptr<Array2dScalarReal64> m(new Array2dScalarReal64(3, rows, 0, 0));
    std::copy(values.begin(), values.end(), m->Data());
    return m;
}

std::unique_ptr<Array2dScalarUInt8> Channel(int w, int h)
{
    std::unique_ptr<Array2dScalarUInt8> a(new Array2dScalarUInt8(w, h, 2, 2));
    for (std::int64_t i = 0; i < a->StorageCount(); ++i)
        a->Data()[i] = 250; // a border that must never be read
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a->Value(x, y) = static_cast<unsigned char>(FilterTest::Texture(x, y) / 2);
    return a;
}

std::unique_ptr<Array2dScalarReal64> Transform(Array2dScalarUInt8* src, Array2dScalarReal64* m,
                                               bool forward, GeoIntType rule, bool fromCorners,
                                               double background)
{
    Array2dScalarReal64* dst = nullptr;
    PatGeometricOp(dst, src, m, forward, rule, fromCorners, background);
    return std::unique_ptr<Array2dScalarReal64>(dst);
}

TEST(MatMulVec, ThreeByThreeProductAndRefusal)
{
    auto m = Matrix3({1, 2, 3, 4, 5, 6, 7, 8, 10});
    const Vec3Real64 r = Oskavi::Core::Matrix::MatMulVec(m.get(), Vec3Real64(1, -1, 2));
    // Row by row: 1 - 2 + 6 = 5, 4 - 5 + 12 = 11, 7 - 8 + 20 = 19.
    EXPECT_EQ(r, Vec3Real64(5, 11, 19));
    auto wide = Matrix3({1, 2, 3, 4, 5, 6}, 2);
    CaptureStderr();
    // A 3x2 matrix is refused: MatMulVec prints a message to standard error and returns the zero
    // vector.
    const Vec3Real64 none = Oskavi::Core::Matrix::MatMulVec(wide.get(), Vec3Real64(1, 1, 1));
    EXPECT_EQ(GetCapturedStderr(), "nonconformant MatMulVec operands.\n");
    EXPECT_EQ(none, Vec3Real64(0, 0, 0));
}

TEST(PatGeometricOp, RefusesMatricesThatAreNotThreeByThree)
{
    auto src = Channel(5, 4);
    auto m = Matrix3({1, 0, 0, 0, 1, 0}, 2);
    CaptureStdout();
    auto dst = Transform(src.get(), m.get(), true, GeoIntBilinear, false, 0.0);
    EXPECT_EQ(GetCapturedStdout(), "PatGeometricOp: matrix needs to be 3x3\n");
    EXPECT_EQ(dst, nullptr);
}

TEST(PatGeometricOp, IdentityWithTheNearestPixelCopiesTheSource)
{
    auto src = Channel(7, 5);
    auto identity = Matrix3({1, 0, 0, 0, 1, 0, 0, 0, 1});
    // The background -1 is never used, because every identity position lies on a source pixel.
    auto dst = Transform(src.get(), identity.get(), true, GeoIntNearest, false, -1.0);
    ASSERT_EQ(dst->Width(), 7);
    EXPECT_EQ(dst->BorderWidth(), 2) << "a new result takes the source's borders";
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(dst->Value(x, y), src->Value(x, y));
}

TEST(PatGeometricOp, BilinearSamplesInsideTheMarginAndGivesBackgroundOutside)
{
    auto src = Channel(6, 5);
    // Backward map (x, y) -> (x + 0.25, 0.5 y + 0.75).
    auto backward = Matrix3({1, 0, 0.25, 0, 0.5, 0.75, 0, 0, 1});
    // With forward false, the matrix itself maps each result pixel to its source position.
    auto dst = Transform(src.get(), backward.get(), false, GeoIntBilinear, false, -1.0);
    ASSERT_EQ(dst->Width(), 6);
    ASSERT_EQ(dst->Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const double u = x + 0.25, v = 0.5 * y + 0.75;
            // Bilinear sampling needs the pixels at ix + 1 and iy + 1, so u must stay below 5 and
            // v below 4. Column 5 maps to u = 5.25 and gets the background. v reaches at most 0.5
            // * 4 + 0.75 = 2.75, so no row does.
            if (u >= 5.0 || v >= 4.0) {
                EXPECT_EQ(dst->Value(x, y), -1.0);
                continue;
            }
            const int ix = static_cast<int>(u), iy = static_cast<int>(v);
            const double fx = u - ix, fy = v - iy;
            const double want =
                (1 - fx) * (1 - fy) * src->Value(ix, iy) + fx * (1 - fy) * src->Value(ix + 1, iy) +
                (1 - fx) * fy * src->Value(ix, iy + 1) + fx * fy * src->Value(ix + 1, iy + 1);
            EXPECT_NEAR(dst->Value(x, y), want, 1e-12) << x << "," << y;
        }
}

TEST(PatGeometricOp, SizeFromCornersAndGivenResults)
{
    auto src = Channel(10, 6);
    auto twice = Matrix3({2, 0, 0, 0, 2, 0, 0, 0, 1});
    // Doubling the corners of the 10x6 source gives a 20x12 result. Pixel (3, 4) maps back to
    // (1.5, 2), halfway between columns 1 and 2 of row 2.
    auto big = Transform(src.get(), twice.get(), true, GeoIntBilinear, true, 0.0);
    EXPECT_EQ(big->Width(), 20);
    EXPECT_EQ(big->Height(), 12);
    EXPECT_NEAR(big->Value(3, 4), 0.5 * src->Value(1, 2) + 0.5 * src->Value(2, 2), 1e-12);
    // Pixel (18, 3) maps back to (9, 1.5). Column 9 is the last one, so the neighbour bilinear
    // needs is missing and the background 0 is written.
    EXPECT_EQ(big->Value(18, 3), 0.0) << "source column 9 is outside the bilinear range";

    // A held result of the right size is reused, one of another size replaced.
    auto identity = Matrix3({1, 0, 0, 0, 1, 0, 0, 0, 1});
    Array2dScalarReal64* held = new Array2dScalarReal64(4, 3, 0, 0);
    Array2dScalarReal64* dst = held;
    // Without corner sizing, the held 4x3 result keeps both its pointer and its size, and only its
    // own pixels are computed.
    PatGeometricOp(dst, src.get(), identity.get(), true, GeoIntNearest, false, 0.0);
    EXPECT_EQ(dst, held);
    EXPECT_EQ(dst->Value(3, 2), src->Value(3, 2));
    // The 20x12 size from the corners differs from 4x3, so dst comes back as another array, which
    // the owner below then takes.
    PatGeometricOp(dst, src.get(), twice.get(), true, GeoIntNearest, true, 0.0);
    std::unique_ptr<Array2dScalarReal64> owner(dst);
    EXPECT_EQ(dst->Width(), 20);
}

TEST(PatGeometricOp, SingularAndNotANumberMapsReadNothingOutside)
{
    auto src = Channel(5, 5);
    // A zero first column makes the matrix singular. A forward map has to be inverted, so the call
    // prints the MatInverse message and returns null.
    auto singular = Matrix3({0, 0, 0, 0, 1, 0, 0, 0, 1});
    CaptureStderr();
    auto none = Transform(src.get(), singular.get(), true, GeoIntBilinear, false, 0.0);
    EXPECT_EQ(GetCapturedStderr(), "MatInverse: singular matrix can't be inverted.\n");
    EXPECT_EQ(none, nullptr);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto undefined = Matrix3({nan, 0, 0, 0, 1, 0, 0, 0, 1});
    for (GeoIntType rule : {GeoIntNearest, GeoIntBilinear}) {
        CaptureStderr();
        // The NaN backward map is used as given. Every NaN position gets the background 7 with
        // either rule, so no border value of 250 reaches the result.
        auto dst = Transform(src.get(), undefined.get(), false, rule, false, 7.0);
        GetCapturedStderr(); // the forward map, not needed here, cannot be inverted
        ASSERT_NE(dst, nullptr);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(dst->Value(x, y), 7.0);
    }
    FilterTest::CategoryLog log("Oskavi.Core.Array.PatGeometricOp");
    // Scaling by 1e300 makes the mapped corners span far too much, so corner sizing is refused:
    // the result is null and an error is logged.
    auto huge = Matrix3({1e300, 0, 0, 0, 1, 0, 0, 0, 1});
    auto refused = Transform(src.get(), huge.get(), true, GeoIntBilinear, true, 0.0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(log.Text().find("ERROR PatGeometricOp: the mapped corners span"), std::string::npos);
}

} // namespace
