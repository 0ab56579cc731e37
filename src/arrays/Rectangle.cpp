/*
 * Free functions on Rectangle: moving all four edges out or in by n, scaling each edge by a
 * double, and writing or reading the edges as text in the order left, top, right, bottom.
 */
#include "arrays/Rectangle.h"

namespace Oskavi {
namespace Core {
namespace Geometry {

Rectangle GrowBorder(const Rectangle& rect, int n)
{
    return Rectangle(rect.mLeft - n, rect.mTop - n, rect.mRight + n, rect.mBottom + n);
}

Rectangle operator/(const Rectangle& rect, double f)
{
    // The cast truncates toward zero, not downward: with f = 2, a left of -3 gives -1.5 and then
    // -1, not -2.
    return Rectangle(static_cast<int>(rect.mLeft / f), static_cast<int>(rect.mTop / f),
                     static_cast<int>(rect.mRight / f), static_cast<int>(rect.mBottom / f));
}

Rectangle operator*(const Rectangle& rect, double f)
{
    return Rectangle(static_cast<int>(rect.mLeft * f), static_cast<int>(rect.mTop * f),
                     static_cast<int>(rect.mRight * f), static_cast<int>(rect.mBottom * f));
}

std::ostream& operator<<(std::ostream& os, const Rectangle& rect)
{
    return os << rect.mLeft << " " << rect.mTop << " " << rect.mRight << " " << rect.mBottom;
}

std::istream& operator>>(std::istream& is, Rectangle& rect)
{
    return is >> rect.mLeft >> rect.mTop >> rect.mRight >> rect.mBottom;
}

} // namespace Geometry
} // namespace Core
} // namespace Oskavi
