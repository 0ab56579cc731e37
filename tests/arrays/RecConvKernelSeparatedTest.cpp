/*
 * Checks RecConvKernelSeparated, a separable recursive filter with separate x and y tap vectors.
 * The result must match, bit for bit, a column-by-column reference written out with plain loops
 * over a padded Image buffer. Design takes its taps from MakeGaussIIR1d. Other tests check that a
 * constant image is kept and the rules for the result array: the border it gets, filtering in
 * place, copying when dst is null, and refusing a given result whose border is too narrow.
 */
#include "arrays/RecConvKernelSeparated.h"

#include "arrays/MakeGaussIIR1d.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using FilterTest::Kernel;
using FilterTest::Plane;
using FilterTest::Texture;

// A plain image with a border of b pixels on every side.
struct Image
{
    // w and h are the interior size, and b is the number of border pixels on each side. v is
    // row-major with a stride of w + 2b.
    int w, h, b;
    std::vector<double> v;
    Image(int width, int height, int border)
        : w(width), h(height), b(border), v((width + 2 * border) * (height + 2 * border), 0.0)
    {
    }
    // Accepts coordinates from -b to w - 1 + b. For example, with w 3 and b 2, At(-2, 0) is v[2 *
    // 7 + 0] = v[14].
    double& At(int x, int y) { return v[(y + b) * (w + 2 * b) + x + b]; }
};

// The recursive filter as a column-by-column procedure: rows in place with the
// border propagated from the edge pixels, then every column through a buffer
// that starts with the N border rows above and is extended below with its
// last forward value.
std::vector<double> ColumnBufferReference(const Array2dScalarReal64& src,
                                          const std::vector<double>& tx,
                                          const std::vector<double>& ty)
{
    // A tap vector holds 2N + 1 taps, so N is half its size rounded down. For example, 7 taps give
    // N 3, and the single tap {0.25} gives N 0.
    const int nx = static_cast<int>(tx.size()) / 2, ny = static_cast<int>(ty.size()) / 2;
    // The backward row pass reads up to 2N pixels past the last column, so the border must be 2N
    // for the larger of the two N.
    Image a(static_cast<int>(src.Width()), static_cast<int>(src.Height()), 2 * std::max(nx, ny));
    const int w = a.w, h = a.h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a.At(x, y) = src.Value(x, y);
    for (int y = 0; y < h; ++y) {
        // Replicates each row's edge pixels 2nx deep on both sides before filtering.
        for (int k = 1; k <= 2 * nx; ++k) {
            a.At(-k, y) = a.At(0, y);
            a.At(w - 1 + k, y) = a.At(w - 1, y);
        }
        // Forward pass in place: tx[nx] weights the current input, and tx[0..nx-1] weight the nx
        // outputs already computed to the left. The pass runs nx pixels into the right border.
        for (int x = 0; x < w + nx; ++x) {
            double s = tx[0] * a.At(x - nx, y);
            for (int k = 1; k <= nx; ++k)
                s += tx[k] * a.At(x - nx + k, y);
            a.At(x, y) = s;
        }
        // The pixels beyond the forward pass repeat its last value and seed the backward pass.
        for (int x = w + nx; x < w + 2 * nx; ++x)
            a.At(x, y) = a.At(w + nx - 1, y);
        // Backward pass from w + nx - 1 down to 0: tx[nx] weights the forward value, and
        // tx[nx+1..2nx] weight the backward results to the right.
        for (int x = w + nx - 1; x >= 0; --x) {
            double s = tx[nx] * a.At(x, y);
            for (int k = 1; k <= nx; ++k)
                s += tx[nx + k] * a.At(x + k, y);
            a.At(x, y) = s;
        }
    }
    // Only after all rows are filtered are the top and bottom edges replicated 2ny deep for the
    // column pass.
    for (int x = 0; x < w; ++x)
        for (int k = 1; k <= 2 * ny; ++k) {
            a.At(x, -k) = a.At(x, 0);
            a.At(x, h - 1 + k) = a.At(x, h - 1);
        }
    // The buffer holds ny rows from above, then h + ny forward results, then ny repeats of the
    // last result, for h + 3ny entries in use.
    std::vector<double> buf(h + 3 * ny + 1);
    for (int x = 0; x < w; ++x) {
        for (int i = 0; i < ny; ++i)
            buf[i] = a.At(x, i - ny);
        // buf[ny + n] first takes input row n, where rows from h on come from the replicated
        // bottom edge. The sum then combines that input with the ny previous results in buf[n..].
        for (int n = 0; n < h + ny; ++n) {
            buf[ny + n] = a.At(x, n);
            double s = ty[0] * buf[n];
            for (int k = 1; k <= ny; ++k)
                s += ty[k] * buf[n + k];
            buf[ny + n] = s;
        }
        for (int i = h + 2 * ny; i < h + 3 * ny; ++i)
            buf[i] = buf[h + 2 * ny - 1];
        // Writes back row s - ny. Rows h and beyond land in a's border, and only rows 0..h-1 reach
        // the output.
        for (int s = h + 2 * ny - 1; s >= ny; --s) {
            double v = ty[ny] * buf[s];
            for (int k = 1; k <= ny; ++k)
                v += ty[ny + k] * buf[s + k];
            buf[s] = v;
            a.At(x, s - ny) = v;
        }
    }
    std::vector<double> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(a.At(x, y));
    return out;
}

// Takes ownership of the kernel array and copies its row 0 as the tap vector.
std::vector<double> Design(double sigma, int d, int N)
{
    std::unique_ptr<Array2dScalarReal64> k(MakeGaussIIR1d(sigma, d, N));
    return std::vector<double>(k->RowPtr(0), k->RowPtr(0) + k->Width());
}

TEST(RecConvKernelSeparated, SameBitsAsTheColumnByColumnRecursion)
{
    const struct
    {
        int w, h;
        std::vector<double> tx, ty;
    } cases[] = {
        {13, 9, Design(1.5, 0, 3), Design(2.5, 1, 3)},
        {37, 21, Design(0.75, 1, 5), Design(4.0, 0, 5)},
        {11, 17, Design(2.0, 2, 2), Design(1.1, 0, 1)},
        {40, 3, Design(0.75, 0, 5), Design(3.0, 2, 4)},
        {1, 1, Design(1.0, 0, 1), Design(1.0, 0, 2)},
        {1, 6, Design(2.0, 0, 5), Design(0.8, 0, 1)},
        {7, 1, Design(1.2, 1, 3), Design(1.2, 0, 5)},
        {5, 4, {0.3, 0.7, 0.3}, {0.0, 0.0, 1.0, 0.0, 0.0}},
        {6, 5, {0.25}, {0.1, -0.3, 0.2, 0.5, 0.2, -0.3, 0.1}},
    };
    for (const auto& c : cases) {
        auto src = Plane(c.w, c.h, 0, [](int x, int y) { return Texture(x, y) - 100.0; });
        auto kx = Kernel(c.tx);
        auto ky = Kernel(c.ty);
        Array2dScalarReal64* dst = nullptr;
        RecConvKernelSeparated(dst, src.get(), kx.get(), ky.get(), nullptr);
        std::unique_ptr<Array2dScalarReal64> owner(dst);
        ASSERT_NE(dst, nullptr);
        // A maximum difference of exactly 0.0 requires the library to add the same terms in the
        // same order as the reference.
        EXPECT_EQ(FilterTest::MaxDifference(*dst, ColumnBufferReference(*src, c.tx, c.ty)), 0.0)
            << c.w << " x " << c.h;
    }
}

TEST(RecConvKernelSeparated, ConstantImageStaysConstant)
{
    auto flat = Plane(17, 11, 0, [](int, int) { return 57.5; });
    auto k = Kernel(Design(2.7, 0, 4));
    Array2dScalarReal64* dst = nullptr;
    // The d 0 taps used with replicated edges keep a constant within rounding.
    RecConvKernelSeparated(dst, flat.get(), k.get(), k.get(), nullptr);
    std::unique_ptr<Array2dScalarReal64> owner(dst);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 17; ++x)
            EXPECT_NEAR(dst->Value(x, y), 57.5, 1e-11);
}

TEST(RecConvKernelSeparated, ResultConventions)
{
    auto k = Kernel(Design(1.0, 0, 3)); // needs a border of 6
    auto reference = Plane(8, 6, 0, Texture);
    Array2dScalarReal64* want = nullptr;
    RecConvKernelSeparated(want, reference.get(), k.get(), k.get(), nullptr);
    std::unique_ptr<Array2dScalarReal64> wantOwner(want);
    // For a borderless source with a null dst, the new result gets a border of 2N = 6 on every
    // side.
    EXPECT_EQ(want->BorderWidth(), 6);
    EXPECT_EQ(want->BorderHeight(), 6);

    // Enough border: dst == src filters src itself.
    auto wide = Plane(8, 6, 7, Texture);
    Array2dScalarReal64* dst = wide.get();
    RecConvKernelSeparated(dst, wide.get(), k.get(), k.get(), nullptr);
    EXPECT_EQ(dst, wide.get());
    EXPECT_TRUE(FilterTest::SameBits(*wide, *want));

    // Enough border: a null dst becomes a copy with src's borders.
    auto source = Plane(8, 6, 6, Texture);
    dst = nullptr;
    RecConvKernelSeparated(dst, source.get(), k.get(), k.get(), nullptr);
    std::unique_ptr<Array2dScalarReal64> copyOwner(dst);
    EXPECT_EQ(dst->BorderWidth(), 6);
    EXPECT_EQ(source->Value(3, 3), Texture(3, 3)) << "the source stays as it was";
    EXPECT_TRUE(FilterTest::SameBits(*dst, *want));

    // A given result with too narrow a border is refused.
    Array2dScalarReal64 narrow(8, 6, 2, 2);
    narrow.Value(0, 0) = 5.0;
    Array2dScalarReal64* given = &narrow;
    FilterTest::CategoryLog log("Oskavi.Core.Array.RecConvKernelSeparated");
    RecConvKernelSeparated(given, source.get(), k.get(), k.get(), nullptr);
    EXPECT_EQ(given, &narrow);
    EXPECT_EQ(narrow.Value(0, 0), 5.0);
    EXPECT_NE(log.Text().find("ERROR RecConvKernelSeparated: result of 8 x 6"), std::string::npos);
}

} // namespace
