// The command line and the ini file of a run, as the driver reads them: a
// fresh option table built as the driver builds its own, DoParseArgs over the
// arguments (with the ini file named by --ini), and, when the line is
// accepted, the settings copied into the property set from which the
// pipeline object reads its whole configuration and the pyramid cells.
//
// Input: the arguments after the program name, separated by zero bytes; after
// the first byte 0x01, if any, the bytes of the ini file. Logging is not
// configured from the parsed options (ParseArgs would do that), so that no
// fuzzed --logFile names a file to write.

#include "FuzzSupport.h"

#include "driver/mainPointDescriptor.h"
#include "foundation/CmdOptions.h"
#include "foundation/PropertySet.h"
#include "pipeline/InterestPointFeature.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void ReadSettings(const Oskavi::CmdOptions& options)
{
    Oskavi::Util::PropertySet properties = Oskavi::Sandbox::Yorn::CopyOptions(options);
    LumivexFuzz::Touch(options.GetBool("batch") ? 1.0 : 0.0);
    LumivexFuzz::Touch(static_cast<double>(options.GetArgument(0).size()));
    Oskavi::Core::Feature::InterestPointFeature feature(properties);
    // A refusal ends the run in the driver.
    LumivexFuzz::Touch(static_cast<double>(feature.ConfigurePyramid(properties).size()));
    LumivexFuzz::Touch(static_cast<double>(feature.GetFeatureDefinition().AsString().size()));
    for (double scale : feature.GetDenseScales())
        LumivexFuzz::Touch(scale);
    for (int value : {feature.GetBorderWidth(), feature.GetKeepLimited(), feature.GetSurfHaarSize(),
                      feature.GetSurfSubregionSize(), feature.GetSurfSpaciality()})
        LumivexFuzz::Touch(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    const char* iniStart = std::find(text, end, '\x01');

    std::vector<std::string> args = {"lumivex"};
    if (iniStart != end) {
        const std::string ini = LumivexFuzz::WriteScratchFile(
            "lumivex.ini", data + (iniStart + 1 - text), static_cast<std::size_t>(end - iniStart - 1));
        args.push_back("--ini");
        args.push_back(ini);
    }
    for (const char* at = text; at < iniStart;) {
        const char* stop = std::find(at, iniStart, '\0');
        args.emplace_back(at, stop);
        at = stop + 1;
    }

    Oskavi::CmdOptions options;
    Oskavi::Sandbox::Yorn::RegisterOptions(options);
    if (options.DoParseArgs(args, 1).empty())
        ReadSettings(options);
    return 0;
}
