#pragma once

// The cells of a spatial pyramid. A pointSelector text is either one of the
// seven pyramid names ("pyramid-1x1-2x2" and its kin) or a list of cell texts
// joined by "+" ("P2x2#1" for a grid cell, "B1#100/1#50" for a box). Both the
// pipeline and the quantizers turn such a text into one InterestPointSelector
// per cell, in the same order, so both go through these functions.

#include "arrays/InterestPointSelector.h"

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// The cell list a pointSelector text stands for: "P1x1#0" for the empty text,
// the cells of every level of a pyramid name in the name's order ("P1x1#0+
// P2x2#0+P2x2#1+P2x2#2+P2x2#3" for "pyramid-1x1-2x2"), and any other text
// unchanged. Names are compared exactly, case included.
std::string PyramidCellList(const std::string& pointSelector);

// The cell texts of PyramidCellList(pointSelector), in order: the list is cut
// at "+" (blanks and one "+" before a piece are skipped) up to its end or its
// first empty piece, whatever follows that piece being ignored. The pieces are
// not checked here.
std::vector<std::string> PyramidCellTexts(const std::string& pointSelector);

// One new selector per cell text, each built with the border; the caller owns
// them, and `refusal` is left empty. None, with `refusal` saying why, for a
// pointSelector that holds a cell text the selector does not accept (a cell
// of neither kind, or one with a field that is missing or is not wholly a
// number of its kind: "P2.5x2#0", "B1#nan/1#5"), that yields no cell ("+",
// "++P1x1#0"), or that holds more than blanks after the empty piece that ends
// the cut ("P1x1#0+++P2x2#0", whose P2x2#0 the cut would leave out). The
// reason is for the message of a run that stops there: the selector's
// "Unknown pointSelector", then the value and what fails in it, the cell the
// selector does not know (with its place in the list, counted from 1), the
// cells an empty piece would leave out, or that it names no cell.
std::vector<Geometry::InterestPointSelector*> MakePyramidSelectors(const std::string& pointSelector,
                                                                   int border,
                                                                   std::string& refusal);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
