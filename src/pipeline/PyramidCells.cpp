#include "pipeline/PyramidCells.h"

#include "foundation/StringParser.h"

#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// Only these names stand for pyramids; any other text, however alike, is
// taken as a cell list (so a misspelt name fails in the selector).
const char* const sPyramidNames[] = {
    "pyramid-1x1",
    "pyramid-1x1-2x2",
    "pyramid-1x1-2x2-3x1",
    "pyramid-1x1-1x3",
    "pyramid-1x1-2x2-1x3",
    "pyramid-1x1-2x2-4x4",
    "pyramid-1x1-2x2-4x4-1x3",
};

bool IsPyramidName(const std::string& text)
{
    for (const char* name : sPyramidNames) {
        if (text == name)
            return true;
    }
    return false;
}

// Every level "AxB" of a pyramid name gives the cells "PAxB#0" to
// "PAxB#(A*B-1)".
std::string ExpandPyramidName(const std::string& name)
{
    std::string cells;
    Util::StringParser levels(name, std::string("pyramid-").size());
    while (levels.GetCursor() < name.size()) {
        const std::string level = levels.GetString('-', false);
        Util::StringParser sides(level, 0);
        const int across = sides.GetInt('x', false, true);
        const int down = sides.GetInt('-', false, true);
        for (int cell = 0; cell < across * down; ++cell) {
            if (!cells.empty())
                cells += "+";
            cells += "P" + level + "#" + std::to_string(cell);
        }
    }
    return cells;
}

// The pieces of a cell list cut at "+" (blanks and one "+" before a piece
// skipped) up to its end or its first empty piece; `rest` receives the text
// after that empty piece, which the cut leaves unread.
std::vector<std::string> CutCellList(const std::string& cells, std::string& rest)
{
    std::vector<std::string> texts;
    rest.clear();
    Util::StringParser parser(cells, 0);
    while (parser.GetCursor() < cells.size()) {
        std::string piece = parser.GetString('+', false);
        if (piece.empty()) {
            rest = cells.substr(parser.GetCursor());
            break;
        }
        texts.push_back(piece);
    }
    return texts;
}

} // namespace

std::string PyramidCellList(const std::string& pointSelector)
{
    if (pointSelector.empty())
        return "P1x1#0";
    if (IsPyramidName(pointSelector))
        return ExpandPyramidName(pointSelector);
    return pointSelector;
}

std::vector<std::string> PyramidCellTexts(const std::string& pointSelector)
{
    std::string rest;
    return CutCellList(PyramidCellList(pointSelector), rest);
}

std::vector<Geometry::InterestPointSelector*> MakePyramidSelectors(const std::string& pointSelector,
                                                                   int border)
{
    std::string rest;
    const std::vector<std::string> texts = CutCellList(PyramidCellList(pointSelector), rest);
    // A list of no cell would encode every image as nothing, and cells
    // after an empty piece would be dropped without a word.
    if (texts.empty() || rest.find_first_not_of(' ') != std::string::npos)
        throw "Unknown pointSelector";
    std::vector<std::unique_ptr<Geometry::InterestPointSelector>> made;
    for (const std::string& text : texts)
        made.push_back(std::make_unique<Geometry::InterestPointSelector>(text, border));
    std::vector<Geometry::InterestPointSelector*> selectors;
    selectors.reserve(made.size());
    for (auto& selector : made)
        selectors.push_back(selector.release());
    return selectors;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
