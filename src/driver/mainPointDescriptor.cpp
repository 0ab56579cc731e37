#include "driver/mainPointDescriptor.h"

#include "foundation/CmdOptions.h"
#include "pipeline/InterestPointFeature.h"

#include <iostream>

namespace Oskavi::Sandbox::Yorn {

namespace {

// Options that stay out of the usage text; names the table does not hold are
// skipped.
const char* const sHiddenOptions[] = {
    "verb", "debug", "debugCat", "logProperties", "logLayout", "showProgress", "tmpPath",
    "recGauss", "descriptorBinCount", "descriptorPreSmoothing", "clusterInput", "noFeatureCache",
    "extraBoxes", "featurePrefix", "data", "descriptorOpponentWeight", "surf-haar-size",
    "surf-spaciality", "surf-subregion-size",
};

void AddDriverOptions(CmdOptions& options)
{
    options.AddOption(0, "data", "path", ".", nullptr, true);
    options.AddOption(0, "override", "", "1", nullptr, false);
    options.AddOption(0, "batch", "", "0", nullptr, false);
    options.AddOption(0, "descriptorReduce", "filename", "", nullptr, false);
}

} // namespace

int mainLumivex(int argc, char** argv)
{
    CmdOptions* options = CmdOptions::GetInstance();
    options->Initialise(false, false, false);
    Core::Feature::InterestPointFeature::AddCmdOptions();
    AddDriverOptions(*options);
    for (const char* name : sHiddenOptions)
        options->HideOption(name);

    std::cout << "Lumivex Extractor v4.0\n"
              << "======================\n"
              << std::endl;

    if (!options->ParseArgs(argc, argv, "filename", 1))
        return 1;
    return 0;
}

} // namespace Oskavi::Sandbox::Yorn
