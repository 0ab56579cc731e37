#include "arrays/InterestPointSelector.h"

#include "foundation/DecimalText.h"
#include "foundation/StringParser.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Geometry {

namespace {

// Whether a cell text ends with the last number its fields hold, blanks
// aside. The fields are read as the constructor reads them (from the second
// character, each after blanks and one delimiter, up to the next delimiter),
// each by its leading number; the last field that is not blank must be
// that number alone (an integer for a grid cell, a decimal number for a box
// bound) and only blanks may follow it. "P1x1#0abc", "P1x1#" and
// "P1x1#0 more" go on after their last number, and would each be read as
// "P1x1#0" without a word.
bool EndsWithItsLastNumber(const std::string& config, const char* delimiters, bool integers)
{
    std::string::size_type cursor = 1;
    std::string::size_type lastBegin = std::string::npos;
    std::string::size_type lastEnd = std::string::npos;
    for (const char* delimiter = delimiters; *delimiter; ++delimiter) {
        while (cursor < config.size() && config[cursor] == ' ')
            ++cursor;
        if (cursor < config.size() && config[cursor] == *delimiter)
            ++cursor;
        const std::string::size_type found = config.find(*delimiter, cursor);
        const std::string::size_type end = found == std::string::npos ? config.size() : found;
        const std::string::size_type firstNonBlank = config.find_first_not_of(' ', cursor);
        if (firstNonBlank != std::string::npos && firstNonBlank < end) {
            lastBegin = cursor;
            lastEnd = config.find_last_not_of(' ', end - 1) + 1;
        }
        cursor = found == std::string::npos ? config.size() : found + 1;
    }
    if (lastBegin == std::string::npos)
        return false;
    const std::string number = config.substr(lastBegin, lastEnd - lastBegin);
    return (integers ? IsIntegerText(number) : IsDecimalNumber(number)) &&
           config.find_first_not_of(' ', lastEnd) == std::string::npos;
}

} // namespace

InterestPointSelector::InterestPointSelector(std::string config, int border)
{
    const char* unknown = "Unknown pointSelector";
    if (config.empty())
        throw unknown;
    if ((config[0] == 'P' && !EndsWithItsLastNumber(config, "x# ", true)) ||
        (config[0] == 'B' && !EndsWithItsLastNumber(config, "#/# ", false)))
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
