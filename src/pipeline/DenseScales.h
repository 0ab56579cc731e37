#pragma once

// The scales at which the dense detectors place their points, as the
// pipeline reads them from the settings ds_scales and ds_spacing. The check
// of a run's settings before its first image reads them through the same
// function, so that it judges the scales the run will use.

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// The numbers of the "+"-separated text, each piece read by its leading
// number (0 when it has none); one scale, spacing / 5, when the text is
// empty.
std::vector<double> DenseDetectorScales(const std::string& dsScales, int spacing);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
