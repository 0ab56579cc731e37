/*
 * Checks the registry of log category names against fixed, ordered lists of class and template
 * categories. It also checks that each listed category already exists in log4cpp before anything
 * logs to it. The second test applies a log4cpp properties file inside an EXPECT_EXIT child and
 * confirms that categories made before the set-up take the levels the file names. The parent then
 * reads the file the child wrote.
 */
#include "pipeline/LogCategories.h"

#include "foundation/Log.h"
#include "foundation/LogSystem.h"
#include "support/TestSupport.h"

#include <log4cpp/Category.hh>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(LogCategories, EveryClassCategoryExistsBeforeTheTestsRun)
{
    // Compared as a whole vector, so the order matters: a class added to the registry must appear
    // here at the same position.
    const std::vector<std::string> classes = {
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
        "Core.Feature.HarrisLaplaceDetector",
        "Oskavi.Core.Feature.FeatureTableResult",
        "Oskavi.Persistency.CodebookLocator",
        "Oskavi.Core.Matrix.MatList",
        "Oskavi.Persistency.CodebookRepositoryInFile",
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
    // Template categories are kept in a list of their own, apart from the class categories.
    const std::vector<std::string> templates = {"Oskavi.Util.Cache", "Oskavi.Core.Column.ColumnTem",
                                                "Oskavi.Persistency.RepositoryDispatcher",
                                                "Oskavi.Persistency.RepositoryNotImplemented"};
    EXPECT_EQ(Oskavi::GetClassLogCategoryNames(), classes);
    EXPECT_EQ(Oskavi::GetTemplateLogCategoryNames(), templates);
    // The categories were made during static initialisation. Nothing in
    // this test has logged yet, and ctest runs each test in a process of its
    // own; in a run of the whole test program, an earlier test may have made
    // a category by logging to it.
    for (const std::string& name : classes)
        EXPECT_NE(log4cpp::Category::exists(name), nullptr) << name;
    for (const std::string& name : templates)
        EXPECT_NE(log4cpp::Category::exists(name), nullptr) << name;
}

// Logging is set up once per process, so the properties file is applied in a
// child process; it exits 0 when the categories made before the set-up got the
// levels the file names.
TEST(LogCategories, APropertiesFileSetsTheLevelOfAClassCategory)
{
    LumivexTest::TempDir dir;
    // The root stays at INFO while the three named categories get ERROR, DEBUG and WARN, each
    // unlike the root, so a category left at the root level fails the check; the layout writes
    // priority, category and message on each line.
    LumivexTest::WriteWholeFile(dir.File("log4cpp.properties"),
                                "log4cpp.rootCategory=INFO, F\n"
                                "log4cpp.category.Oskavi.Core.Feature.InterestPointFeature=ERROR\n"
                                "log4cpp.category.Oskavi.Persistency.LockFile=DEBUG\n"
                                "log4cpp.category.Core.Feature.HarrisLaplaceDetector=WARN\n"
                                "log4cpp.appender.F=org.apache.log4j.FileAppender\n"
                                "log4cpp.appender.F.fileName=run.log\n"
                                "log4cpp.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                "log4cpp.appender.F.layout.ConversionPattern=%p %c: %m%n\n");
    // Exit code 2 means a category did not exist before configuration, 3 means a level was not
    // applied or GetLogCategory returned another object, and 0 means all held; stderr is not
    // matched.
    EXPECT_EXIT(
        {
            LumivexTest::ScopedWorkingDir cwd(dir.Path());
            log4cpp::Category* pipeline =
                log4cpp::Category::exists("Oskavi.Core.Feature.InterestPointFeature");
            log4cpp::Category* lockFile = log4cpp::Category::exists("Oskavi.Persistency.LockFile");
            log4cpp::Category* detector =
                log4cpp::Category::exists("Core.Feature.HarrisLaplaceDetector");
            if (!pipeline || !lockFile || !detector)
                std::exit(2);
            Oskavi::LogSystem::LogSystemConfig config;
            config.propertiesFile = "./log4cpp.properties";
            config.noErrorLog = true;
            Oskavi::LogSystem::GetInstance()->Configure(config);
            LOG_WARN(*pipeline, "not written");
            LOG_ERROR(*pipeline, "written");
            LOG_DEBUG(*lockFile, "also written");
            const bool same = pipeline == &Oskavi::GetLogCategory("Oskavi.Core.Feature.InterestPointFeature");
            const bool levels = pipeline->getPriority() == log4cpp::Priority::ERROR &&
                                lockFile->getPriority() == log4cpp::Priority::DEBUG &&
                                detector->getPriority() == log4cpp::Priority::WARN;
            std::exit(same && levels ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    // The child worked in the temporary directory, so the relative run.log lands there; the WARN
    // below ERROR is absent, and the DEBUG line of LockFile passes although the root is INFO.
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("run.log")),
              "ERROR Oskavi.Core.Feature.InterestPointFeature: written\n"
              "DEBUG Oskavi.Persistency.LockFile: also written\n");
}

} // namespace
