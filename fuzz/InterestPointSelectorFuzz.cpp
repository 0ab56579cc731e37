// The pointSelector text, as the driver turns it into the cells of the
// spatial pyramid: ConfigurePyramid of the pipeline object (a text it refuses
// ends the run), then every cell asked about points of a few image sizes as
// the projections ask, the far positions of a point file included.

#include "FuzzSupport.h"

#include "foundation/PropertySet.h"
#include "pipeline/InterestPointFeature.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using Oskavi::Core::Feature::InterestPointFeature;

void AskEveryCell(const InterestPointFeature& feature)
{
    const int sizes[][2] = {{1, 1}, {7, 3}, {640, 480}, {INT_MAX, INT_MAX}};
    const int far[] = {INT_MIN, -1, 0, 1, 2, 5, 100, 479, 639, INT_MAX};
    for (const auto& size : sizes) {
        for (int x : far) {
            for (int y : far) {
                for (auto* selector : feature.GetPointSelectors())
                    LumivexFuzz::Touch(selector->Accept(x, y, size[0], size[1]) ? 1.0 : 0.0);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* border : {"0", "3"}) {
        Oskavi::Util::PropertySet properties;
        properties.Add("pointSelector", text);
        properties.Add("borderWidth", border);
        properties.Add("noRandomizeSeed", "1");
        InterestPointFeature feature(properties);
        const std::string refusal = feature.ConfigurePyramid(properties);
        if (!refusal.empty()) {
            LumivexFuzz::Touch(static_cast<double>(refusal.size()));
            continue;
        }
        AskEveryCell(feature);
        LumivexFuzz::Touch(static_cast<double>(feature.GetFeatureDefinition().AsString().size()));
    }
    return 0;
}
