#include "pipeline/PyramidCells.h"

#include "foundation/StringParser.h"
#include "foundation/StringUtil.h"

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

// One selector per cell of the pointSelector, or none with `refusal` saying
// why, after the selectors' own text: a list of no cell would encode every
// image as nothing, cells after an empty piece would be dropped without a
// word, and a cell the selectors do not know has no points to give.
std::vector<std::unique_ptr<Geometry::InterestPointSelector>>
MakeSelectors(const std::string& pointSelector, int border, std::string& refusal)
{
    refusal.clear();
    std::vector<std::unique_ptr<Geometry::InterestPointSelector>> made;
    std::string rest;
    const std::vector<std::string> texts = CutCellList(PyramidCellList(pointSelector), rest);
    const std::string named = std::string(Geometry::InterestPointSelector::sUnknownText) + " " +
                              StringShownQuoted(pointSelector) + ": ";
    if (rest.find_first_not_of(' ') != std::string::npos) {
        refusal = named + "an empty piece (a \"+\" doubled, or one too many at the start) ends "
                          "its cells, and " +
                  StringShownQuoted(rest) + " after it would be left out";
        return made;
    }
    if (texts.empty()) {
        refusal = named + "it names no cell";
        return made;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        try {
            made.push_back(std::make_unique<Geometry::InterestPointSelector>(texts[i], border));
        } catch (const char*) {
            made.clear();
            refusal = named + "its cell " + std::to_string(i + 1) + ", " +
                      StringShownQuoted(texts[i]) +
                      ", is neither a grid cell P<nx>x<ny>#<cell> (nx and ny whole numbers "
                      "from 1, cell an integer) nor a box B<x1>#<x2>/<y1>#<y2> (each bound a "
                      "decimal number or inf)";
            return made;
        }
    }
    return made;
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
                                                                   int border, std::string& refusal)
{
    std::vector<std::unique_ptr<Geometry::InterestPointSelector>> made =
        MakeSelectors(pointSelector, border, refusal);
    std::vector<Geometry::InterestPointSelector*> selectors;
    selectors.reserve(made.size());
    for (auto& selector : made)
        selectors.push_back(selector.release());
    return selectors;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
