#pragma once

// InterestPointSelector: accepts the points of one cell of a spatial pyramid
// ("P" nx "x" ny "#" cell, for example "P2x2#3") or of one box ("B" x1 "#" x2
// "/" y1 "#" y2, bounds inclusive and 1-based, shifted by the border given to
// the constructor). Pyramid cells cover half-open ranges, so the cells of one
// grid share no pixel and together cover the image.

#include <string>

namespace Oskavi {
namespace Core {
namespace Geometry {

class InterestPointSelector final
{
public:
    // The text thrown for a config the selector does not accept.
    static const char* const sUnknownText;

    // Every field is read whole, white space around it aside. Throws the text
    // "Unknown pointSelector" (a const char*) for a config of neither kind and
    // for a field that is missing or is not wholly a number of its kind,
    // which would be read as another cell without a word ("P2.5x2#0",
    // "P2x2#0abc", "P2x2#", "B5abc#5/1#5"): grid sizes are whole numbers from
    // 1 (a grid without cells could select nothing) to the largest int, a
    // cell number is an integer within int, and a box bound is a decimal
    // number or an infinity word ("inf", "-Infinity"), never NaN.
    InterestPointSelector(std::string config, int border);

    // Whether point (x, y) of an image of width x height pixels is selected.
    virtual bool Accept(int x, int y, int width, int height);

    bool IsPyramid() const { return mIsPyramid; }
    bool IsBox() const { return mIsBox; }

private:
    int mNx = 0;
    int mNy = 0;
    int mCell = 0;
    double mXmin = 0;
    double mXmax = 0;
    double mYmin = 0;
    double mYmax = 0;
    bool mIsPyramid = false;
    bool mIsBox = false;
};

} // namespace Geometry
} // namespace Core
} // namespace Oskavi
