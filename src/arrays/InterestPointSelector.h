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
    // Throws the text "Unknown pointSelector" (a const char*) for a config of
    // neither kind, for a pyramid grid with fewer than one cell across or
    // down, which could select nothing, and for a config that goes on after
    // its last number, blanks aside ("P1x1#0abc", "P2x2#"), which would be
    // read as another cell without a word.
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
