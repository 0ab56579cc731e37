/*
 * Checks DenseSiftOrientedGradients and DenseSiftGradient. The first splits an input's first
 * derivatives into eight non-negative planes: four directional derivatives (y, the +x+y diagonal,
 * x, the -x+y diagonal), each split by sign into plane k and plane k + 4. The second gives
 * gradient magnitude and atan2 angle. Both are tested on ramps, constants and a texture compared
 * with GaussDerivative at the same scale. The last test covers how outputs are created, reused or
 * refused.
 */
#include "features/DenseSiftGradients.h"

#include "arrays/GaussDerivative.h"
#include "features/DenseTestImages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::DenseSiftGradient;
using Oskavi::Core::Feature::DenseSiftOrientedGradients;
using DenseTest::Planes;

const double sC = 0.7071067811865476;
const double sPi = 3.141592653589793;

// Owns the two outputs that DenseSiftGradient fills through pointer references, and deletes both
// when it goes out of scope.
struct Gradient
{
    Array2dScalarReal64* magnitude = nullptr;
    Array2dScalarReal64* angle = nullptr;
    ~Gradient()
    {
        delete magnitude;
        delete angle;
    }
};

// Ramps in the four axis directions: the plane that holds the derivative, the
// two diagonal planes that hold c times it, and the gradient angle.
struct RampCase
{
    const char* name;
    std::function<double(int, int)> value;
    // Plane index that receives the whole ramp slope.
    int axisPlane;
    // The two diagonal planes each receive sC times the slope, with their sign deciding whether it
    // lands in k or k + 4.
    int diagonalA;
    int diagonalB;
    double angle;
};

TEST(DenseSiftGradients, RampsPutTheirEnergyInThePlanesOfTheirDirection)
{
    // For +x, dx > 0 lands in plane 2, and c*dx in plane 1. The -x+y diagonal c*(dy - dx) is
    // negative, so it lands in plane 3 + 4 = 7.
    const RampCase cases[] = {
        {"+x", [](int x, int) { return 3.0 * x; }, 2, 1, 7, 0.0},
        {"+y (downward)", [](int, int y) { return 3.0 * y; }, 0, 1, 3, sPi / 2},
        {"-x", [](int x, int) { return 200.0 - 3.0 * x; }, 6, 3, 5, sPi},
        {"-y", [](int, int y) { return 200.0 - 3.0 * y; }, 4, 5, 7, -sPi / 2},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Array2dScalarReal64> input = DenseTest::Plane(21, 21, 0, c.value);
        Planes planes;
        DenseSiftOrientedGradients(planes.p, input.get(), 1.0);
        Gradient g;
        DenseSiftGradient(g.magnitude, g.angle, input.get(), 1.0);
        // Points at 5, 10 and 15 lie in the interior of the 21 x 21 ramp, clear of its edges.
        for (int y = 5; y <= 15; y += 5)
            for (int x = 5; x <= 15; x += 5) {
                const double d = planes.At(c.axisPlane, x, y);
                EXPECT_GT(d, 1.0);
                EXPECT_NEAR(planes.At(c.diagonalA, x, y), sC * d, 1e-12);
                EXPECT_NEAR(planes.At(c.diagonalB, x, y), sC * d, 1e-12);
                for (int k = 0; k < 8; ++k) {
                    if (k != c.axisPlane && k != c.diagonalA && k != c.diagonalB) {
                        EXPECT_NEAR(planes.At(k, x, y), 0.0, 1e-12) << "plane " << k;
                    }
                }
                // With one axis derivative zero, the magnitude equals the axis-plane value.
                EXPECT_NEAR(g.magnitude->Value(x, y), d, 1e-12);
                // -x sits on the cut of atan2: +pi or -pi are the same angle.
                const double angle = g.angle->Value(x, y);
                EXPECT_NEAR(std::cos(angle), std::cos(c.angle), 1e-12);
                EXPECT_NEAR(std::sin(angle), std::sin(c.angle), 1e-12);
            }
    }
}

TEST(DenseSiftGradients, ConstantInputGivesNoGradient)
{
    for (double level : {0.0, 100.0}) {
        SCOPED_TRACE(level);
        std::unique_ptr<Array2dScalarReal64> input =
            DenseTest::Plane(9, 7, 1, [&](int, int) { return level; });
        Planes planes;
        DenseSiftOrientedGradients(planes.p, input.get(), 1.0);
        Gradient g;
        DenseSiftGradient(g.magnitude, g.angle, input.get(), 1.0);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                for (int k = 0; k < 8; ++k)
                    EXPECT_NEAR(planes.At(k, x, y), 0.0, 1e-10);
                EXPECT_NEAR(g.magnitude->Value(x, y), 0.0, 1e-10);
                // At level 100 the derivatives are only near zero, so their angle is not fixed;
                // the exact atan2(0, 0) = 0 holds only on the all-zero input.
                if (level == 0.0) {
                    EXPECT_EQ(g.angle->Value(x, y), 0.0); // atan2(0, 0)
                }
            }
    }
}

// On a texture every pair of opposite planes splits one directional
// derivative by sign, and the gradient planes agree with the derivatives
// computed here by the filter itself.
TEST(DenseSiftGradients, OppositePlanesSplitTheDirectionalDerivatives)
{
    std::unique_ptr<Array2dScalarReal64> input =
        DenseTest::Plane(23, 17, 2, [](int x, int y) { return DenseTest::Texture(x, y); });
    Array2dScalarReal64* lxRaw = nullptr;
    Array2dScalarReal64* lyRaw = nullptr;
    // First x and then first y derivative, at scale 1.5, the same scale passed to both functions
    // under test.
    GaussDerivative(lxRaw, input.get(), 1.5, 1, 0, 3.0);
    GaussDerivative(lyRaw, input.get(), 1.5, 0, 1, 3.0);
    // The raw outputs are handed to unique_ptr so they are freed.
    std::unique_ptr<Array2dScalarReal64> lx(lxRaw);
    std::unique_ptr<Array2dScalarReal64> ly(lyRaw);
    ASSERT_TRUE(lx && ly);

    Planes planes;
    DenseSiftOrientedGradients(planes.p, input.get(), 1.5);
    Gradient g;
    DenseSiftGradient(g.magnitude, g.angle, input.get(), 1.5);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            const double dx = lx->Value(x, y);
            const double dy = ly->Value(x, y);
            // Directional derivatives in plane order 0 to 3: along y, along (1, 1)/sqrt2, along x,
            // and along (-1, 1)/sqrt2.
            const double directional[4] = {dy, sC * (dx + dy), dx, sC * (dy - dx)};
            for (int k = 0; k < 4; ++k) {
                const double pos = planes.At(k, x, y);
                const double neg = planes.At(k + 4, x, y);
                EXPECT_GE(pos, 0.0);
                EXPECT_GE(neg, 0.0);
                // At most one plane of each opposite pair is nonzero at any pixel.
                EXPECT_EQ(std::min(pos, neg), 0.0);
                EXPECT_NEAR(pos - neg, directional[k], 1e-9) << k << " at " << x << "," << y;
            }
            EXPECT_NEAR(g.magnitude->Value(x, y), std::hypot(dx, dy), 1e-9);
            EXPECT_NEAR(g.angle->Value(x, y), std::atan2(dy, dx), 1e-12);
        }
}

TEST(DenseSiftGradients, OutputsAreCreatedKeptOrRefused)
{
    std::unique_ptr<Array2dScalarReal64> input =
        DenseTest::Plane(6, 4, 3, [](int x, int y) { return x * x + 2.0 * y; });

    // Null outputs come back as new border-free arrays of the input's size;
    // a given one of that size keeps its array, which is overwritten.
    Planes planes;
    // A given array of the right size, pre-set to 99, so an overwrite can be seen.
    Array2dScalarReal64* given = new Array2dScalarReal64(6, 4, 0, 0);
    for (std::int64_t i = 0; i < given->StorageCount(); ++i)
        given->Data()[i] = 99.0;
    planes.p[2] = given;
    DenseSiftOrientedGradients(planes.p, input.get(), 1.0);
    EXPECT_EQ(planes.p[2], given);
    // x*x grows with x, so the positive-x plane is positive at (3, 1).
    EXPECT_GT(given->Value(3, 1), 0.0);
    EXPECT_NE(given->Value(0, 0), 99.0);
    for (Array2dScalarReal64* plane : planes.p) {
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->Width(), 6);
        EXPECT_EQ(plane->Height(), 4);
        EXPECT_EQ(plane->BorderWidth(), 0);
        EXPECT_EQ(plane->BorderHeight(), 0);
    }

    // An output of another size is refused before anything is made or written.
    LumivexTest::LogCapture log;
    Planes refused;
    // One pixel too narrow for the 6 x 4 input.
    Array2dScalarReal64* wrong = new Array2dScalarReal64(5, 4, 0, 0);
    wrong->Value(0, 0) = 42.0;
    refused.p[5] = wrong;
    // The size check runs before any output is made, so the other seven stay null and the wrong
    // array keeps its value.
    DenseSiftOrientedGradients(refused.p, input.get(), 1.0);
    EXPECT_EQ(refused.p[5], wrong);
    EXPECT_EQ(wrong->Value(0, 0), 42.0);
    for (int k = 0; k < 8; ++k) {
        if (k != 5) {
            EXPECT_EQ(refused.p[k], nullptr);
        }
    }
    EXPECT_EQ(log.Count("ERROR"), 1u);

    Gradient g;
    // A wrong-height angle output stops the call: magnitude is not created, and the angle pointer
    // is kept. The ERROR count is cumulative within the same capture.
    g.angle = new Array2dScalarReal64(6, 5, 0, 0);
    Array2dScalarReal64* const angle = g.angle;
    DenseSiftGradient(g.magnitude, g.angle, input.get(), 1.0);
    EXPECT_EQ(g.magnitude, nullptr);
    EXPECT_EQ(g.angle, angle);
    EXPECT_EQ(log.Count("ERROR"), 2u);
}

} // namespace
