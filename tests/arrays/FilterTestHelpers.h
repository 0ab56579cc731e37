#pragma once

// Helpers of the filter tests: bordered gray planes filled from a function,
// and straightforward reference filters computed pixel by pixel with explicit
// mirror indexing, independent of the pass code under test.

#include "arrays/Array2dTem.h"
#include "foundation/Log.h"

#include <log4cpp/PatternLayout.hh>
#include <log4cpp/StringQueueAppender.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace FilterTest {

using Oskavi::Core::Array::Array2dScalarReal64;

// A w x h plane with the given border; inner pixel (x, y) = value(x, y), every
// border pixel = mark.
inline std::unique_ptr<Array2dScalarReal64>
Plane(int w, int h, int border, const std::function<double(int, int)>& value, double mark = -777.0)
{
    std::unique_ptr<Array2dScalarReal64> a(new Array2dScalarReal64(w, h, border, border));
    for (std::int64_t i = 0; i < a->StorageCount(); ++i)
        a->Data()[i] = mark;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a->Value(x, y) = value(x, y);
    return a;
}

// A w x h 8-bit RGB image with the given border; value c of pixel (x, y) =
// value(x, y, c).
inline std::unique_ptr<Oskavi::Core::Array::Array2dVec3UInt8>
ColorImage(int w, int h, int border, unsigned char (*value)(int, int, int))
{
    std::unique_ptr<Oskavi::Core::Array::Array2dVec3UInt8> a(
        new Oskavi::Core::Array::Array2dVec3UInt8(w, h, border, border));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                a->Value(x, y, c) = value(x, y, c);
    return a;
}

// A 1-row kernel of the given taps.
inline std::unique_ptr<Array2dScalarReal64> Kernel(const std::vector<double>& taps)
{
    std::unique_ptr<Array2dScalarReal64> k(new Array2dScalarReal64(taps.size(), 1, 0, 0));
    for (std::size_t i = 0; i < taps.size(); ++i)
        k->Value(i, 0) = taps[i];
    return k;
}

// A pseudo-random but fixed texture in 0 ... 255.
inline double Texture(int x, int y)
{
    const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + x * y * 31);
    return static_cast<double>((v ^ (v >> 7)) % 256);
}

// Index i reflected into 0 ... n - 1 with the edge pixel repeated (-1 -> 0,
// n -> n - 1), applied as often as needed.
inline int Mirror(int i, int n)
{
    while (i < 0 || i >= n)
        i = i < 0 ? -1 - i : 2 * n - 1 - i;
    return i;
}

// Direct 2-D correlation of the inner pixels with the outer product of kx
// (along x) and ky (along y) over the mirrored image.
inline std::vector<double> DirectSeparable2d(const Array2dScalarReal64& src,
                                             const std::vector<double>& kx,
                                             const std::vector<double>& ky)
{
    const int w = static_cast<int>(src.Width());
    const int h = static_cast<int>(src.Height());
    const int hx = static_cast<int>(kx.size()) / 2;
    const int hy = static_cast<int>(ky.size()) / 2;
    std::vector<double> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int j = 0; j < static_cast<int>(ky.size()); ++j)
                for (int i = 0; i < static_cast<int>(kx.size()); ++i)
                    sum += ky[j] * kx[i] * src.Value(Mirror(x - hx + i, w), Mirror(y - hy + j, h));
            out[static_cast<std::size_t>(y) * w + x] = sum;
        }
    return out;
}

// The largest absolute difference between the inner pixels of a and want.
inline double MaxDifference(const Array2dScalarReal64& a, const std::vector<double>& want)
{
    double worst = 0.0;
    for (std::int64_t y = 0; y < a.Height(); ++y)
        for (std::int64_t x = 0; x < a.Width(); ++x)
            worst = std::max(worst, std::fabs(a.Value(x, y) -
                                              want[static_cast<std::size_t>(y * a.Width() + x)]));
    return worst;
}

// Whether the inner pixels of a and b are identical to the bit.
inline bool SameBits(const Array2dScalarReal64& a, const Array2dScalarReal64& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (std::int64_t y = 0; y < a.Height(); ++y)
        for (std::int64_t x = 0; x < a.Width(); ++x) {
            const double va = a.Value(x, y);
            const double vb = b.Value(x, y);
            if (std::memcmp(&va, &vb, sizeof va) != 0)
                return false;
        }
    return true;
}

// Collects the messages of one log category, as "LEVEL text", for the life of
// the object.
class CategoryLog
{
public:
    explicit CategoryLog(const char* name) : mCategory(Oskavi::GetLogCategory(name))
    {
        mQueue = new log4cpp::StringQueueAppender(std::string("test-") + name);
        auto* layout = new log4cpp::PatternLayout();
        layout->setConversionPattern("%p %m");
        mQueue->setLayout(layout);
        mCategory.addAppender(mQueue);
    }
    ~CategoryLog() { mCategory.removeAppender(mQueue); }
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    // All messages so far, one per line.
    std::string Text()
    {
        std::string text;
        std::queue<std::string> copy = mQueue->getQueue();
        for (; !copy.empty(); copy.pop())
            text += copy.front() + "\n";
        return text;
    }

private:
    log4cpp::Category& mCategory;
    log4cpp::StringQueueAppender* mQueue;
};

} // namespace FilterTest
