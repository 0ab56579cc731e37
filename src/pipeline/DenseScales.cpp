/*
 * Turns the ds_scales text into the list of scales a dense detector uses, and falls back to one
 * scale derived from the grid spacing.
 */
#include "pipeline/DenseScales.h"

#include "foundation/StringParser.h"

namespace Oskavi {
namespace Core {
namespace Feature {

std::vector<double> DenseDetectorScales(const std::string& dsScales, int spacing)
{
    std::vector<double> scales;
    Util::StringParser parser(dsScales, 0);
    while (parser.GetCursor() < dsScales.size())
        scales.push_back(parser.GetDouble('+', false, true));
    // Example: with empty text and spacing 6, the loop never runs and the single scale is 6 / 5 =
    // 1.2.
    if (scales.empty())
        scales.push_back(spacing / 5.0);
    return scales;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
