/*
 * Gives the program's log categories exact names in two lists, one for classes and one for class
 * templates, and looks up every name once while the program starts. The lookup walks the class
 * list first and the template list after it, so each category exists before the logging set-up
 * gives it a level and appenders.
 */
#include "pipeline/LogCategories.h"

#include "foundation/Log.h"

namespace Oskavi {

const std::vector<std::string>& GetClassLogCategoryNames()
{
    // A function-local static is built on the first call, so the list is ready even if another
    // file's static initializer asks for it first.
    static const std::vector<std::string> sNames = {
        "Oskavi.Util.Channel",
        "Oskavi.CmdOptions",
        "Oskavi.Process.MemoryInfo",
        "Oskavi.Core.Array.ArraySystem",
        "Oskavi.Util.ChannelAuthorization",
        "Oskavi.Util.ChannelPool",
        "Oskavi.Util.IOBuffer",
        "Oskavi.Util.IOBufferFile",
        "Oskavi.Util.IOBufferChannel",
        "Oskavi.Persistency.FileSystem",
        "Oskavi.Persistency.File",
        "Oskavi.Core.Column.InvalidColumn",
        "Oskavi.Util.StringParser",
        "Oskavi.Util.PropertySet",
        "Oskavi.Persistency.Locator",
        "Oskavi.Core.Database.RawDataSet",
        // QuidTable, AnnotationTable and LockFile have nothing but their
        // category in this program.
        "Oskavi.Core.Table.QuidTable",
        "Oskavi.Core.Table.AnnotationTable",
        "Oskavi.Core.Feature.FeatureTable",
        "Oskavi.Core.Feature.PointDescriptorTable",
        "Oskavi.Util.TimeStats",
        "Oskavi.Core.Feature.RandomTree",
        "Oskavi.Persistency.LockFile",
        "Oskavi.Persistency.FileLocator",
        "Oskavi.Persistency.RepositoryInFileSystem",
        "Oskavi.Util.Random",
        // The descriptor engine's classes leave the root namespace out.
        "Core.Feature.HarrisLaplaceDetector",
        "Oskavi.Core.Feature.FeatureTableResult",
        "Oskavi.Persistency.CodebookLocator",
        "Oskavi.Core.Matrix.MatList",
        "Oskavi.Persistency.CodebookRepositoryInFile",
        // CodebookRepository has nothing but its category in this program.
        "Oskavi.Persistency.CodebookRepository",
        "Oskavi.Core.Feature.SpatialQuantizer",
        "Oskavi.Core.Feature.FisherQuantizer",
        "Oskavi.Core.Feature.HardQuantizer",
        "Oskavi.Core.Feature.ClosestWordsQuantizer",
        "Oskavi.Core.Feature.UncertaintyQuantizer",
        "Oskavi.Core.Feature.SDCQuantizer",
        "Oskavi.Core.Feature.VLADQuantizer",
        "Oskavi.Core.Feature.InterestPointFeature",
    };
    return sNames;
}

const std::vector<std::string>& GetTemplateLogCategoryNames()
{
    static const std::vector<std::string> sNames = {
        "Oskavi.Util.Cache",
        "Oskavi.Core.Column.ColumnTem",
        "Oskavi.Persistency.RepositoryDispatcher",
        "Oskavi.Persistency.RepositoryNotImplemented",
    };
    return sNames;
}

namespace {

// Each name is passed to GetLogCategory and the returned category is thrown away. The bool result
// exists only so that a namespace-scope constant can be initialized with the call.
bool LookUpLogCategories()
{
    for (const std::string& name : GetClassLogCategoryNames())
        Oskavi::GetLogCategory(name.c_str());
    for (const std::string& name : GetTemplateLogCategoryNames())
        Oskavi::GetLogCategory(name.c_str());
    return true;
}

// Initializing this constant runs the lookup once during static initialization. Nothing reads the
// value, hence [[maybe_unused]].
[[maybe_unused]] const bool gLogCategoriesLookedUp = LookUpLogCategories();

} // namespace

} // namespace Oskavi
