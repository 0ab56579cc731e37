#include "arrays/InterestPointSelector.h"

#include "foundation/DecimalText.h"
#include "foundation/StringUtil.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Geometry {

const char* const InterestPointSelector::sUnknownText = "Unknown pointSelector";

namespace {

// A whole number within [least, most], in any form a whole decimal number
// takes ("2", "2.0", "1e1"): "2.5" or "2abc" would otherwise be read as 2.
int ReadWholeField(const std::string& field, long long least, long long most)
{
    long long value = 0;
    if (!ReadWholeDecimalText(field, least, most, value))
        throw InterestPointSelector::sUnknownText;
    return static_cast<int>(value);
}

// A cell number: an integer within int. A negative cell or one beyond the
// grid selects nothing; a number beyond int could only be read as the int
// nearest to it.
int ReadCellNumber(const std::string& field)
{
    if (!IsIntegerText(field))
        throw InterestPointSelector::sUnknownText;
    return ReadWholeField(field, INT_MIN, INT_MAX);
}

// A box bound: a decimal number or an infinity word, read as it always was
// (a number beyond the range of a double is the infinity of its sign). Not
// NaN, which no point lies within, nor a text such as "5abc" or "0x10" that
// would be read by its leading number.
double ReadBoxBound(const std::string& field)
{
    if (!IsDecimalNumber(field) && !IsInfinityWord(field))
        throw InterestPointSelector::sUnknownText;
    return Oskavi::atof(field);
}

// The fields of a cell text after its letter, cut at each of the
// delimiters in turn, the last field running to the end of the text so that
// nothing after it goes unread, each without the white space around it,
// which the readers of the fields pass over. Each field is otherwise exactly
// the text between its delimiters: a delimiter doubled or standing first
// ("Px2x2#0", "P2x#2#0") leaves an empty field, which no reader takes, where
// a parser that passes over one delimiter would read "P2x2#0". A missing
// delimiter leaves a field missing, and the text is refused.
std::vector<std::string> CutFields(const std::string& config, const char* delimiters)
{
    std::vector<std::string> fields;
    std::string::size_type start = 1;
    for (const char* delimiter = delimiters; *delimiter; ++delimiter) {
        const std::string::size_type end = config.find(*delimiter, start);
        if (end == std::string::npos)
            throw InterestPointSelector::sUnknownText;
        fields.push_back(WithoutSurroundingBlanks(config.substr(start, end - start)));
        start = end + 1;
    }
    fields.push_back(WithoutSurroundingBlanks(config.substr(start)));
    return fields;
}

} // namespace

InterestPointSelector::InterestPointSelector(std::string config, int border)
{
    if (config.empty())
        throw InterestPointSelector::sUnknownText;
    if (config[0] == 'P') {
        const std::vector<std::string> fields = CutFields(config, "x#");
        // A grid without cells would divide by zero in Accept.
        mNx = ReadWholeField(fields[0], 1, INT_MAX);
        mNy = ReadWholeField(fields[1], 1, INT_MAX);
        mCell = ReadCellNumber(fields[2]);
        mIsPyramid = true;
    } else if (config[0] == 'B') {
        const std::vector<std::string> fields = CutFields(config, "#/#");
        // Bounds are kept in the coordinates Accept receives.
        mXmin = ReadBoxBound(fields[0]) - 1 - border;
        mXmax = ReadBoxBound(fields[1]) - 1 - border;
        mYmin = ReadBoxBound(fields[2]) - 1 - border;
        mYmax = ReadBoxBound(fields[3]) - 1 - border;
        mIsBox = true;
    } else {
        throw InterestPointSelector::sUnknownText;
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
