#include "arrays/MatMul.h"

#include "arrays/ArraySystem.h"
#include "support/AddressHeadroom.h"
#include "support/LogCapture.h"
#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Matrix::MatCreate;
using Oskavi::Core::Matrix::MatMul;

std::unique_ptr<Array2dScalarReal64> RandomMatrix(int rows, int columns, std::mt19937& random,
                                                  int border = 0)
{
    std::unique_ptr<Array2dScalarReal64> m(new Array2dScalarReal64(columns, rows, border, border));
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (double* p = m->Data(); p != m->Data() + m->StorageCount(); ++p)
        *p = value(random);
    return m;
}

// The textbook triple loop over the inner pixels.
double ProductElement(const Array2dScalarReal64& a, const Array2dScalarReal64& b, int r, int c)
{
    double sum = 0.0;
    for (int k = 0; k < a.Width(); ++k)
        sum += a.Value(k, r) * b.Value(c, k);
    return sum;
}

TEST(MatMul, MatchesTheTripleLoop)
{
    struct Case
    {
        int m, k, n, border;
    } cases[] = {{1, 1, 1, 0}, {2, 3, 4, 0}, {7, 128, 5, 0}, {33, 17, 65, 0}, {4, 6, 3, 2}};
    std::mt19937 random(5);
    for (const Case& c : cases) {
        auto a = RandomMatrix(c.m, c.k, random, c.border);
        auto b = RandomMatrix(c.k, c.n, random, c.border);
        std::unique_ptr<Array2dScalarReal64> p(MatMul(a.get(), b.get()));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->Height(), c.m);
        ASSERT_EQ(p->Width(), c.n);
        EXPECT_EQ(p->BorderWidth(), 0);
        EXPECT_EQ(p->BorderHeight(), 0);
        for (int r = 0; r < c.m; ++r)
            for (int col = 0; col < c.n; ++col)
                EXPECT_NEAR(p->Value(col, r), ProductElement(*a, *b, r, col), 1e-12 * c.k)
                    << c.m << "x" << c.k << "x" << c.n << " at " << r << "," << col;
    }
}

TEST(MatMul, EmptyInnerDimensionGivesZeros)
{
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(3, 0));
    std::unique_ptr<Array2dScalarReal64> b(MatCreate<Array2dScalarReal64>(0, 4));
    std::unique_ptr<Array2dScalarReal64> p(MatMul(a.get(), b.get()));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Height(), 3);
    ASSERT_EQ(p->Width(), 4);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p->Data()[i], 0.0);

    std::unique_ptr<Array2dScalarReal64> noRows(MatCreate<Array2dScalarReal64>(0, 3));
    std::unique_ptr<Array2dScalarReal64> c(MatCreate<Array2dScalarReal64>(3, 2));
    std::unique_ptr<Array2dScalarReal64> q(MatMul(noRows.get(), c.get()));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Height(), 0);
    EXPECT_EQ(q->Width(), 2);
}

TEST(MatMul, NonconformantOperandsAreRefused)
{
    LumivexTest::LogCapture log;
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(2, 3));
    std::unique_ptr<Array2dScalarReal64> b(MatCreate<Array2dScalarReal64>(2, 3));
    EXPECT_EQ(MatMul(a.get(), b.get()), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Core.Matrix.MatMul", "nonconformant MatMul operands: 2,3 x 2,3"));
}

// The BLAS maps a working buffer of many MB at the first product that needs
// one and keeps it. A product for which there is no room for that buffer is
// refused as a block the allocator cannot hand out, unless the BLAS already
// holds it; it is never left waiting for room. A small product made first
// (without a limit) does not always leave the buffer held: on some
// processors OpenBLAS multiplies small matrices without it. So the large
// product after it, with no room for a buffer, is either made, right, or
// refused.
TEST(MatMul, ProductWithoutRoomForTheBlasBufferIsMadeOrRefused)
{
    if (LumivexTest::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space";
    std::mt19937 random(7);
    auto smallA = RandomMatrix(2, 3, random);
    auto smallB = RandomMatrix(3, 2, random);
    std::unique_ptr<Array2dScalarReal64> small(MatMul(smallA.get(), smallB.get()));
    ASSERT_NE(small, nullptr);
    auto a = RandomMatrix(300, 200, random);
    auto b = RandomMatrix(200, 300, random);
    const std::string outcome = LumivexTest::UnderAddressHeadroom(
        [&] {
            Oskavi::Core::Array::ArraySystem& system = Oskavi::Core::Array::ArraySystem::Instance();
            const std::int32_t refusals = system.RefusalCount();
            LumivexTest::LogCapture log;
            std::unique_ptr<Array2dScalarReal64> p(MatMul(a.get(), b.get()));
            std::ostringstream text;
            text << "refusals added " << system.RefusalCount() - refusals;
            if (!p)
                return text.str() + LumivexTest::RefusalLog(log);
            int wrong = 0;
            for (int r = 0; r < 300; r += 37)
                for (int c = 0; c < 300; c += 41)
                    wrong += std::fabs(p->Value(c, r) - ProductElement(*a, *b, r, c)) > 1e-12 * 200;
            text << ", made, " << wrong << " wrong";
            return text.str();
        },
        64 << 20);
    const std::string refused = "refusals added 1\n"
                                "Oskavi.Core.Matrix.BlasWorkingBuffer: No room for the BLAS's "
                                "working buffer: the product is not made\n"
                                "Oskavi.Core.Array.ArraySystem: Couldn't allocate ";
    const std::string report = "\nmemory report";
    const bool made = outcome == "refusals added 0, made, 0 wrong";
    const bool refusedAlone = outcome.rfind(refused, 0) == 0 &&
                              std::count(outcome.begin(), outcome.end(), '\n') == 3 &&
                              outcome.size() >= report.size() &&
                              outcome.compare(outcome.size() - report.size(), report.size(),
                                              report) == 0;
    EXPECT_TRUE(made || refusedAlone) << outcome;
}

} // namespace
