/*
 * Registers the three dense SURF settings as integer options on the given option set, each with
 * its default value.
 */
#include "pipeline/DSurfOptions.h"

#include "foundation/CmdOptions.h"

namespace Oskavi {
namespace Core {
namespace Feature {

void AddDSurfOptions(CmdOptions& options)
{
    options.AddOption(0, "surf-haar-size", "int", "3", "", false);
    options.AddOption(0, "surf-subregion-size", "int", "2", "", false);
    options.AddOption(0, "surf-spaciality", "int", "4", "", false);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
