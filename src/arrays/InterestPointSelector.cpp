#include "arrays/InterestPointSelector.h"

#include "foundation/StringParser.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Geometry {

InterestPointSelector::InterestPointSelector(std::string config, int border)
{
    const char* unknown = "Unknown pointSelector";
    if (config.empty())
        throw unknown;
    Util::StringParser parser(config, 1);
    if (config[0] == 'P') {
        mNx = parser.GetInt('x', false, true);
        mNy = parser.GetInt('#', false, true);
        mCell = parser.GetInt(' ', false, true);
        // A grid without cells would divide by zero in Accept.
        if (mNx < 1 || mNy < 1)
            throw unknown;
        mIsPyramid = true;
    } else if (config[0] == 'B') {
        // Bounds are kept in the coordinates Accept receives.
        mXmin = parser.GetDouble('#', true, true) - 1 - border;
        mXmax = parser.GetDouble('/', true, true) - 1 - border;
        mYmin = parser.GetDouble('#', true, true) - 1 - border;
        mYmax = parser.GetDouble(' ', false, true) - 1 - border;
        mIsBox = true;
    } else {
        throw unknown;
    }
}

bool InterestPointSelector::Accept(int x, int y, int width, int height)
{
    if (mIsPyramid) {
        // 64-bit sums and products: the same values wherever 32 bits hold
        // them, and a cell number far beyond the grid (a row of INT_MAX)
        // still selects nothing instead of overflowing.
        const std::int64_t col = mCell % mNx;
        const std::int64_t row = mCell / mNx;
        const std::int64_t w = width;
        const std::int64_t h = height;
        return w * col / mNx <= x && x < w * (col + 1) / mNx && h * row / mNy <= y &&
               y < h * (row + 1) / mNy;
    }
    if (mIsBox) {
        const double px = x;
        const double py = y;
        return mXmin <= px && px <= mXmax && mYmin <= py && py <= mYmax;
    }
    return false;
}

} // namespace Geometry
} // namespace Core
} // namespace Oskavi
