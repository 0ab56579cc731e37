#pragma once

// An integer rectangle with inclusive right and bottom edges: the region of
// MakeRoi, with border growth, scaling and a text form "left top right bottom".

#include <istream>
#include <ostream>

namespace Oskavi {
namespace Core {
namespace Geometry {

struct Rectangle
{
    Rectangle() = default;
    Rectangle(int left, int top, int right, int bottom)
        : mLeft(left), mTop(top), mRight(right), mBottom(bottom)
    {
    }

    bool operator==(const Rectangle& o) const
    {
        return mLeft == o.mLeft && mTop == o.mTop && mRight == o.mRight && mBottom == o.mBottom;
    }
    bool operator!=(const Rectangle& o) const { return !(*this == o); }

    int mLeft = 0;   // first column
    int mTop = 0;    // first row
    int mRight = 0;  // last column (inclusive)
    int mBottom = 0; // last row (inclusive)
};

// (left - n, top - n, right + n, bottom + n); a negative n shrinks.
Rectangle GrowBorder(const Rectangle& rect, int n);

// Each field divided or multiplied by f and truncated toward zero.
Rectangle operator/(const Rectangle& rect, double f);
Rectangle operator*(const Rectangle& rect, double f);

// "left top right bottom" in decimal, nothing before or after.
std::ostream& operator<<(std::ostream& os, const Rectangle& rect);
// Four white-space separated ints into left, top, right, bottom.
std::istream& operator>>(std::istream& is, Rectangle& rect);

} // namespace Geometry
} // namespace Core
} // namespace Oskavi
