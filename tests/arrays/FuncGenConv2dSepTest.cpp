#include "arrays/FuncGenConv2dSep.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using namespace Oskavi::Core::Array::Pattern;
using FilterTest::Kernel;
using FilterTest::Plane;
using FilterTest::SameBits;
using FilterTest::Texture;

typedef Trait::BpoMul<Array2dScalarReal64, Array2dScalarReal64, Array2dScalarReal64> Mul;
typedef Trait::BpoAddAssign<Array2dScalarReal64, Array2dScalarReal64> Add;

// The same product written as another type, which takes the passes' generic
// loop instead of the compiled rows.
struct OtherMul
{
    void operator()(double& d, double a, double b) const { d = a * b; }
};

// The pass written out pixel by pixel: the sum from 0.0 over the taps in order,
// reading the source's own border values.
std::unique_ptr<Array2dScalarReal64> Reference(const Array2dScalarReal64& src,
                                               const std::vector<double>& taps, bool alongX)
{
    const int h = static_cast<int>(taps.size()) / 2;
    auto out = Plane(src.Width(), src.Height(), 0, [&](int x, int y) {
        double sum = 0.0;
        for (int k = 0; k < static_cast<int>(taps.size()); ++k)
            sum += taps[k] * (alongX ? src.Value(x - h + k, y) : src.Value(x, y - h + k));
        return sum;
    });
    return out;
}

TEST(FuncGenConv2dSep, BothPassesSumTheTapsInOrderFromZero)
{
    // Kernel values of very different size make any other summation order show
    // up in the last bits. The border holds its own values, which are read.
    const std::vector<double> taps = {1e-3, -0.37, 1.0 / 3.0, 2.5e6, -0.1, 0.7, 1e-9};
    auto src = Plane(37, 23, 3, [](int x, int y) { return Texture(x, y) / 7.0; });
    for (std::int64_t i = 0; i < src->StorageCount(); ++i)
        if (src->Data()[i] == -777.0)
            src->Data()[i] = 0.01 * static_cast<double>(i % 97);
    auto kernel = Kernel(taps);
    Mul mul;
    Add add;
    for (int order = 0; order < 3; ++order) {
        Array2dScalarReal64 dx(37, 23, 0, 0);
        Array2dScalarReal64 dy(37, 23, 0, 0);
        FuncGenConv2dSepDispatch_H(&dx, src.get(), kernel.get(), mul, add, order);
        FuncGenConv2dSepDispatch_V(&dy, src.get(), kernel.get(), mul, add, order);
        EXPECT_TRUE(SameBits(dx, *Reference(*src, taps, true))) << "order " << order;
        EXPECT_TRUE(SameBits(dy, *Reference(*src, taps, false))) << "order " << order;
    }
    // The generic loop of other operation objects gives the same sums.
    OtherMul otherMul;
    Array2dScalarReal64 gx(37, 23, 0, 0);
    Array2dScalarReal64 gy(37, 23, 0, 0);
    FuncGenConv2dSepDispatch_H(&gx, src.get(), kernel.get(), otherMul, add, 0);
    FuncGenConv2dSepDispatch_V(&gy, src.get(), kernel.get(), otherMul, add, 0);
    EXPECT_TRUE(SameBits(gx, *Reference(*src, taps, true)));
    EXPECT_TRUE(SameBits(gy, *Reference(*src, taps, false)));
}

// Two consecutive output rows of the y pass at once: each the sum from 0.0
// over its own taps in order, for every group size of the taps (up to eight
// at a time) and lengths with and without a vector remainder.
TEST(FuncGenConv2dSep, RowPairGivesEachRowItsOwnSums)
{
    const int length = 37;
    std::vector<std::vector<double>> inputs(20, std::vector<double>(length));
    for (int r = 0; r < 20; ++r)
        for (int x = 0; x < length; ++x)
            inputs[r][x] = Texture(x, r) * (r % 3 == 0 ? 1e-7 : r % 3 == 1 ? 3.3 : -1e5);
    std::vector<const double*> rows;
    for (const std::vector<double>& input : inputs)
        rows.push_back(input.data());
    for (int taps = 1; taps <= 19; ++taps) {
        std::vector<double> kernel;
        for (int k = 0; k < taps; ++k)
            kernel.push_back((k % 2 ? -1.0 : 1.0) / (1.0 + k * k) + 1e-3 * k);
        for (const int count : {1, 3, 4, 5, 8, 13, length}) {
            std::vector<double> first(count, -1.0), next(count, -1.0);
            CorrelateRowPairV(first.data(), next.data(), rows.data(), kernel.data(), taps, count);
            for (int x = 0; x < count; ++x) {
                double want[2] = {0.0, 0.0};
                for (int row = 0; row < 2; ++row)
                    for (int k = 0; k < taps; ++k)
                        want[row] += kernel[k] * inputs[row + k][x];
                EXPECT_EQ(first[x], want[0]) << taps << " taps, " << count << " wide, x " << x;
                EXPECT_EQ(next[x], want[1]) << taps << " taps, " << count << " wide, x " << x;
            }
        }
    }
}

TEST(FuncGenConv2dSep, UnknownOrderWritesNothing)
{
    auto src = Plane(5, 4, 1, [](int x, int y) { return x + y; });
    auto kernel = Kernel({0.25, 0.5, 0.25});
    Mul mul;
    Add add;
    for (int order : {3, 6, -1}) {
        auto dst = Plane(5, 4, 0, [](int, int) { return 42.0; });
        FuncGenConv2dSepDispatch_H(dst.get(), src.get(), kernel.get(), mul, add, order);
        FuncGenConv2dSepDispatch_V(dst.get(), src.get(), kernel.get(), mul, add, order);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(dst->Value(x, y), 42.0);
    }
}

} // namespace
