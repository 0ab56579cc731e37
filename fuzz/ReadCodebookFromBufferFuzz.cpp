// The codebook reader over one file, as the driver loads a codebook: the file
// named by --codebook (and here by --descriptorReduce too) is read with
// LoadCodebook into a pipeline object in the default hard mode, and every
// codeword it keeps is read.

#include "FuzzSupport.h"

#include "driver/CodebookLoading.h"
#include "foundation/PropertySet.h"
#include "foundation/Timer.h"
#include "pipeline/InterestPointFeature.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = LumivexFuzz::WriteScratchFile("codebook", data, size);
    Oskavi::Util::PropertySet properties;
    properties.Add("codebook", path);
    properties.Add("descriptorReduce", path);
    properties.Add("codebookMode", "hard");
    properties.Add("noRandomizeSeed", "1");
    Oskavi::Core::Feature::InterestPointFeature feature(properties);
    Oskavi::Timer timer(1);
    timer.Start();
    Oskavi::Sandbox::Yorn::LoadCodebook(properties, feature, timer);
    LumivexFuzz::TouchArray(feature.GetCodebook());
    LumivexFuzz::TouchArray(feature.GetReduction());
    return 0;
}
