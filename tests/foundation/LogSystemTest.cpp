/*
 * Exercises the logging set-up end to end. Each case fills a LogSystemConfig, runs Configure in a
 * child process inside a temporary folder, logs a few messages there, and then reads back the
 * files the child left behind. The cases cover priorities, debug categories, error logs, the error
 * queue, exit on error, per-process file names, properties files and layouts, along with the
 * option parsing that fills the config. Failures of the set-up are checked through the child's
 * exit code and what it wrote to standard error.
 */
#include "foundation/LogSystem.h"

#include "foundation/CmdOptions.h"
#include "foundation/ILogErrors.h"
#include "foundation/Log.h"
#include "foundation/Mpi.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

using Config = Oskavi::LogSystem::LogSystemConfig;
using LumivexTest::PathExists;
using LumivexTest::ReadWholeFile;

// Logging is set up once per process, so each case configures it in a child
// process working in `dir`; what the child's standard output received is kept
// in "stdout.txt" there.
#define RUN_CONFIGURED(dir, config, statements, exitStatus)                          \
    EXPECT_EXIT(                                                                     \
        {                                                                            \
            LumivexTest::ScopedWorkingDir cwd((dir).Path());                         \
            testing::internal::CaptureStdout();                                      \
            Oskavi::LogSystem::GetInstance()->Configure(config);                     \
            const std::string configureOutput = testing::internal::GetCapturedStdout(); \
            LumivexTest::WriteWholeFile("stdout.txt", configureOutput);              \
            statements;                                                              \
            std::exit(0);                                                            \
        },                                                                           \
        testing::ExitedWithCode(exitStatus), "")

// Defaults as the option table gives them, with a plain layout and an extra
// log file that shows which messages were let through.
Config PlainConfig()
{
    // Fields not set here keep the values a fresh LogSystemConfig starts with.
    Config config;
    config.propertiesFile = "./log4cpp.properties";
    // The pattern has no time stamp, so the expected text of all.log can be compared exactly.
    config.layout = "%p %c %m%n";
    // all.log receives every message that the root priority and the debug categories let through,
    // written in the plain layout above.
    config.logFile = "all.log";
    return config;
}

// Logs DEBUG, INFO and WARN to Test.A and DEBUG and INFO to Test.B, so the lines that reach
// all.log show which priority each category ended up with.
void LogEveryLevel()
{
    log4cpp::Category& a = Oskavi::GetLogCategory("Test.A");
    log4cpp::Category& b = Oskavi::GetLogCategory("Test.B");
    LOG_DEBUG(a, "d");
    LOG_INFO(a, "i");
    LOG_WARN(a, "w");
    LOG_DEBUG(b, "d");
    LOG_INFO(b, "i");
}

TEST(LogSystem, Priorities)
{
    struct Case
    {
        bool debug;
        const char* priority;
        // Category names separated by semicolons; each named category is set to DEBUG.
        const char* debugCat;
        // The expected contents of all.log.
        const char* logged;
        // The expected standard output of Configure, which the macro stores in stdout.txt.
        const char* printed;
    };
    // Reading the cases: with neither debug nor priority set, the root stays at INFO, and debug
    // lowers it to DEBUG. A priority written in lower case is not taken, so INFO holds. Each
    // category in debugCat is set to DEBUG on its own and printed as "debug cat <name>", whatever
    // the root priority is.
    const Case cases[] = {
        {false, "", "", "INFO Test.A i\nWARN Test.A w\nINFO Test.B i\n", ""},
        {true, "", "", "DEBUG Test.A d\nINFO Test.A i\nWARN Test.A w\nDEBUG Test.B d\nINFO Test.B i\n", ""},
        // An explicit priority wins over debug.
        {true, "WARN", "", "WARN Test.A w\n", ""},
        {false, "ERROR", "", "", ""},
        {false, "warn", "", "INFO Test.A i\nWARN Test.A w\nINFO Test.B i\n", ""},
        {false, "", "Test.A", "DEBUG Test.A d\nINFO Test.A i\nWARN Test.A w\nINFO Test.B i\n",
         "debug cat Test.A\n"},
        {false, "WARN", "Test.A;Test.B", "DEBUG Test.A d\nINFO Test.A i\nWARN Test.A w\nDEBUG Test.B d\nINFO Test.B i\n",
         "debug cat Test.A\ndebug cat Test.B\n"},
        // Empty names between separators are dropped.
        {false, "WARN", "Test.A;;Test.B", "DEBUG Test.A d\nINFO Test.A i\nWARN Test.A w\nDEBUG Test.B d\nINFO Test.B i\n",
         "debug cat Test.A\ndebug cat Test.B\n"},
        // A list of separators only names the root category (the run refuses
        // such a value before its first image).
        {false, "", ";;", "DEBUG Test.A d\nINFO Test.A i\nWARN Test.A w\nDEBUG Test.B d\nINFO Test.B i\n",
         "debug cat \n"},
    };
    for (const Case& c : cases) {
        LumivexTest::TempDir dir;
        Config config = PlainConfig();
        config.debug = c.debug;
        config.priority = c.priority;
        config.debugCat = c.debugCat;
        RUN_CONFIGURED(dir, config, LogEveryLevel(), 0);
        // Streaming the priority and debugCat into the message names the failing case.
        EXPECT_EQ(ReadWholeFile(dir.File("all.log")), c.logged) << c.priority << c.debugCat;
        EXPECT_EQ(ReadWholeFile(dir.File("stdout.txt")), c.printed) << c.priority << c.debugCat;
    }
}

// Only the four names, written exactly so, name a root priority; the run
// refuses any other text before its first image.
TEST(LogSystem, PriorityNames)
{
    struct Case
    {
        const char* name;
        bool named;
        log4cpp::Priority::Value priority;
    };
    const log4cpp::Priority::Value untouched = log4cpp::Priority::NOTSET;
    // On a refused name the function returns false and leaves its output as it was, which the
    // NOTSET start value makes visible.
    const Case cases[] = {
        {"DEBUG", true, log4cpp::Priority::DEBUG}, {"INFO", true, log4cpp::Priority::INFO},
        {"WARN", true, log4cpp::Priority::WARN},   {"ERROR", true, log4cpp::Priority::ERROR},
        {"", false, untouched},                    {"warn", false, untouched},
        {"Warn", false, untouched},                {"WARNING", false, untouched},
        {" WARN", false, untouched},               {"WARN ", false, untouched},
        {"FATAL", false, untouched},               {"3", false, untouched},
    };
    for (const Case& c : cases) {
        log4cpp::Priority::Value priority = untouched;
        EXPECT_EQ(Oskavi::LogSystem::ReadPriorityName(c.name, priority), c.named) << c.name;
        EXPECT_EQ(priority, c.priority) << c.name;
    }
}

TEST(LogSystem, ErrorLogsAndQueue)
{
    LumivexTest::TempDir dir;
    Config config = PlainConfig();
    config.jobErrorLog = "job.log";
    // errors.log is opened for appending, so the line from an earlier run stays ahead of the new
    // errors.
    LumivexTest::WriteWholeFile(dir.File("errors.log"), "earlier run\n");
    // In the child only the two ERROR messages reach the queue appender, and without
    // exitOnErrorLogged or flushOutput both global switches stay off. The child reports all of
    // this through its exit code.
    RUN_CONFIGURED(dir, config, {
        log4cpp::Category& a = Oskavi::GetLogCategory("Test.A");
        LOG_WARN(a, "not an error");
        LOG_ERROR(a, "first " << 1);
        LOG_ERROR(a, "second");
        const bool queued = Oskavi::ILogErrors::GetInstance()->GetQueueAppender()->queueSize() == 2;
        const bool switchesOff = !Oskavi::gExitOnErrorLogged && !Oskavi::gLog4CppFlushOutput;
        std::exit(queued && switchesOff ? 0 : 1);
    }, 0);
    // The error layout: date, " - [", category, " ", context, "] ", message.
    const std::string errors = ReadWholeFile(dir.File("errors.log"));
    EXPECT_EQ(LumivexTest::StripLogTimeStamps(errors),
              "earlier run\n- [Test.A ] first 1\n- [Test.A ] second\n")
        << errors;
    // The job error log gets the same error lines as errors.log, but it starts empty, so it holds
    // nothing from before.
    EXPECT_EQ(LumivexTest::StripLogTimeStamps(ReadWholeFile(dir.File("job.log"))),
              "- [Test.A ] first 1\n- [Test.A ] second\n");
    // all.log still gets the WARN line, which the error logs leave out.
    EXPECT_EQ(ReadWholeFile(dir.File("all.log")), "WARN Test.A not an error\nERROR Test.A first 1\nERROR Test.A second\n");
}

TEST(LogSystem, NoErrorLogAlsoDropsTheJobErrorLog)
{
    LumivexTest::TempDir dir;
    Config config = PlainConfig();
    // noErrorLog turns off errors.log and, with it, the job error log. ERROR messages still reach
    // the queue appender and all.log.
    config.noErrorLog = true;
    config.jobErrorLog = "job.log";
    ASSERT_EQ(::mkdir(dir.File("errors.log").c_str(), 0755), 0); // would stop the run if probed
    RUN_CONFIGURED(dir, config, {
        LOG_ERROR(Oskavi::GetLogCategory("Test.A"), "boom");
        std::exit(Oskavi::ILogErrors::GetInstance()->GetQueueAppender()->queueSize() == 1 ? 0 : 1);
    }, 0);
    // The job error log is not even created.
    EXPECT_FALSE(PathExists(dir.File("job.log")));
    EXPECT_EQ(ReadWholeFile(dir.File("all.log")), "ERROR Test.A boom\n");
}

TEST(LogSystem, UnwritableErrorLogStopsTheRun)
{
    LumivexTest::TempDir dir;
    // A folder named errors.log cannot be opened as a file, so Configure in the child prints the
    // warning below and exits with code 1.
    ASSERT_EQ(::mkdir(dir.File("errors.log").c_str(), 0755), 0);
    // The pattern is anchored at both ends, so standard error must hold this warning and nothing
    // else.
    EXPECT_EXIT(
        {
            LumivexTest::ScopedWorkingDir cwd(dir.Path());
            Oskavi::LogSystem::GetInstance()->Configure(PlainConfig());
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "^WARNING \\[LogSystem\\] failed to open errors.log for writing. You can 1\\) use log "
        "properties to write to another file; 2\\) run in another folder; 3\\) use option "
        "noErrorLog to not log to errors.log.\nShutting down for now...\n$");
}

// An extra log file or a job error log that cannot be opened stops the run
// as errors.log does, naming the file, the cause and the option; a job
// error log is opened only together with the error log.
TEST(LogSystem, LogFileThatCannotBeOpenedStopsTheRun)
{
    struct Case
    {
        const char* name;
        std::string logFile;
        std::string jobErrorLog;
        bool noErrorLog;
        const char* refusal; // the start of what standard error holds
    };
    // The text in brackets is the system's error text for the failed open. The second case matches
    // only the start of the warning, and its noErrorLog shows that the log file is checked even
    // without the error log.
    const Case cases[] = {
        {"log file in a missing folder", "missing/all.log", "", false,
         "^WARNING \\[LogSystem\\] failed to open the log file missing/all.log for writing \\(No "
         "such file or directory\\)\\. You can 1\\) name a file in a folder that exists and can "
         "be written; 2\\) leave out option logFile\\.\nShutting down for now\\.\\.\\.\n$"},
        {"log file a folder", "folder", "", true,
         "^WARNING \\[LogSystem\\] failed to open the log file folder for writing \\(Is a "
         "directory\\)\\. "},
        {"job error log a folder", "all.log", "folder", false,
         "^WARNING \\[LogSystem\\] failed to open the job error log folder for writing \\(Is a "
         "directory\\)\\. You can 1\\) name a file in a folder that exists and can be written; "
         "2\\) leave out option jobErrorLog\\.\nShutting down for now\\.\\.\\.\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumivexTest::TempDir dir;
        // A folder named "folder" gives the cases a path that exists but is not a file.
        ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
        Config config = PlainConfig();
        config.logFile = c.logFile;
        config.jobErrorLog = c.jobErrorLog;
        config.noErrorLog = c.noErrorLog;
        EXPECT_EXIT(
            {
                LumivexTest::ScopedWorkingDir cwd(dir.Path());
                Oskavi::LogSystem::GetInstance()->Configure(config);
                std::exit(0);
            },
            testing::ExitedWithCode(1), c.refusal);
    }

    // With noErrorLog the job error log is not written, nor opened.
    LumivexTest::TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
    Config config = PlainConfig();
    config.noErrorLog = true;
    config.jobErrorLog = "folder";
    // The job error log is not opened, so naming a folder for it does not stop the run, and the
    // error still reaches all.log.
    RUN_CONFIGURED(dir, config, { LOG_ERROR(Oskavi::GetLogCategory("Test.A"), "boom"); }, 0);
    EXPECT_EQ(ReadWholeFile(dir.File("all.log")), "ERROR Test.A boom\n");
}

TEST(LogSystem, ExitOnErrorLogged)
{
    LumivexTest::TempDir dir;
    Config config = PlainConfig();
    config.exitOnErrorLogged = true;
    config.flushOutput = true;
    // The first ERROR ends the child with exit code 42 after its line is written, so the INFO
    // message that follows does not appear in all.log.
    RUN_CONFIGURED(dir, config, {
        log4cpp::Category& a = Oskavi::GetLogCategory("Test.A");
        LOG_WARN(a, "still running");
        LOG_ERROR(a, "stop here");
        LOG_INFO(a, "never logged");
    }, 42);
    EXPECT_EQ(ReadWholeFile(dir.File("all.log")), "WARN Test.A still running\nERROR Test.A stop here\n");

    // Also when the category does not even admit ERROR messages.
    LumivexTest::TempDir quiet;
    // Setting Test.A to FATAL filters out the ERROR message, yet the child still exits with 42,
    // and errors.log stays empty.
    RUN_CONFIGURED(quiet, config, {
        log4cpp::Category& a = Oskavi::GetLogCategory("Test.A");
        a.setPriority(log4cpp::Priority::FATAL);
        LOG_ERROR(a, "filtered");
    }, 42);
    EXPECT_EQ(ReadWholeFile(quiet.File("errors.log")), "");
}

TEST(LogSystem, ProcessGroupPrefixesLogFiles)
{
    LumivexTest::TempDir dir;
    Config config = PlainConfig();
    config.jobErrorLog = "job.log";
    EXPECT_EXIT(
        {
            Oskavi::Link::Mpi::gNrProcs = 3;
            Oskavi::Link::Mpi::gMyId = 2;
            LumivexTest::ScopedWorkingDir cwd(dir.Path());
            Oskavi::LogSystem::GetInstance()->Configure(config);
            LOG_ERROR(Oskavi::GetLogCategory("Test.A"), "boom");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(dir.File("p2_all.log")), "ERROR Test.A boom\n");
    EXPECT_TRUE(PathExists(dir.File("p2_errors.log")));
    EXPECT_TRUE(PathExists(dir.File("job.log")));
    EXPECT_FALSE(PathExists(dir.File("errors.log")));
}

TEST(LogSystem, PropertiesFile)
{
    LumivexTest::TempDir dir;
    // These properties send the root category at DEBUG to props.log with the pattern "%p %m%n".
    LumivexTest::WriteWholeFile(dir.File("log4cpp.properties"),
                                "log4cpp.rootCategory=DEBUG, F\n"
                                "log4cpp.appender.F=org.apache.log4j.FileAppender\n"
                                "log4cpp.appender.F.fileName=props.log\n"
                                "log4cpp.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                "log4cpp.appender.F.layout.ConversionPattern=%p %m%n\n");
    Config config = PlainConfig();
    // No extra log file is set, so the check looks at props.log alone.
    config.logFile = "";
    RUN_CONFIGURED(dir, config, {
        LOG_DEBUG(Oskavi::GetLogCategory("Test.A"), "from props");
        // The properties file replaces the console appender.
        std::exit(log4cpp::Category::getRoot().getAppender("stdout") == nullptr ? 0 : 1);
    }, 0);
    EXPECT_EQ(ReadWholeFile(dir.File("props.log")), "DEBUG from props\n");
}

TEST(LogSystem, RejectedPropertiesFileFallsBackToTheConsole)
{
    LumivexTest::TempDir dir;
    // An appender class that log4cpp does not know makes it reject the file. Configure then warns
    // on standard error and keeps the console appender named "stdout", with the root at INFO.
    LumivexTest::WriteWholeFile(dir.File("log4cpp.properties"),
                                "log4cpp.rootCategory=DEBUG, A\n"
                                "log4cpp.appender.A=NoSuchAppender\n");
    EXPECT_EXIT(
        {
            LumivexTest::ScopedWorkingDir cwd(dir.Path());
            Oskavi::LogSystem::GetInstance()->Configure(PlainConfig());
            log4cpp::Category& root = log4cpp::Category::getRoot();
            const bool console = root.getAppender("stdout") != nullptr;
            const bool defaultPriority = root.getPriority() == log4cpp::Priority::INFO;
            std::exit(console && defaultPriority ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "WARNING \\[LogSystem\\] log4cpp rejected the properties file \\./log4cpp\\.properties");
}

// What IsValidLayout takes is what the set-up uses, and the run refuses the
// rest before its first image: one test serves both.
TEST(LogSystem, LayoutsTheSetUpTakes)
{
    struct Case
    {
        std::string pattern;
        bool valid;
    };
    // Patterns with "%Q", "%q" or a lone trailing "%" are refused, while an escaped "%%" and plain
    // text with no conversion at all are taken.
    const Case cases[] = {
        {Oskavi::LogSystem::sDefaultLayout, true},
        {Oskavi::LogSystem::sErrorLayout, true},
        {"%p %c %m%n", true},
        {"%-5p %m%n", true},
        {"100%% %m%n", true},
        {"plain text", true},
        {"%Q %m%n", false},
        {"%q %m", false},
        {"%m%n%", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Oskavi::LogSystem::IsValidLayout(c.pattern), c.valid) << c.pattern;
        LumivexTest::TempDir dir;
        Config config = PlainConfig();
        config.layout = c.pattern;
        // A refused pattern leaves the default layout in the stored config, which the child checks
        // through GetConfig.
        const std::string used = c.valid ? c.pattern : Oskavi::LogSystem::sDefaultLayout;
        RUN_CONFIGURED(dir, config,
                       std::exit(Oskavi::LogSystem::GetInstance()->GetConfig().layout == used ? 0
                                                                                               : 1),
                       0);
    }
}

TEST(LogSystem, InvalidLayoutFallsBackToTheDefault)
{
    LumivexTest::TempDir dir;
    Config config = PlainConfig();
    config.layout = "%q %m";
    EXPECT_EXIT(
        {
            LumivexTest::ScopedWorkingDir cwd(dir.Path());
            Oskavi::LogSystem::GetInstance()->Configure(config);
            LOG_INFO(Oskavi::GetLogCategory("Test.A"), "still logged");
            std::exit(Oskavi::LogSystem::GetInstance()->GetConfig().layout ==
                              Oskavi::LogSystem::sDefaultLayout
                          ? 0
                          : 1);
        },
        testing::ExitedWithCode(0), "WARNING \\[LogSystem\\] invalid log layout \"%q %m\"");
    const std::string logged = ReadWholeFile(dir.File("all.log"));
    // Only the part of the line from the priority on is compared, so whatever the default layout
    // writes before it goes unchecked.
    EXPECT_NE(logged.find(" INFO  [Test.A ] still logged\n"), std::string::npos) << logged;
}

TEST(LogSystem, OptionsReachTheSetUp)
{
    LumivexTest::TempDir dir;
    EXPECT_EXIT(
        {
            LumivexTest::ScopedWorkingDir cwd(dir.Path());
            Oskavi::CmdOptions options;
            options.AddOption(0, "logLevel", "n", "7", nullptr, false);
            const std::string error = options.DoParseArgs(
                {"prog", "--debugCat", "x:y", "--logFile", "run.log", "--logPriority", "WARN",
                 "--exitOnErrorLogged", "--logFlushOutput", "yes", "--jobErrorLog", "job.log", "a"},
                1);
            testing::internal::CaptureStdout();
            options.ConfigureLogSystem();
            const std::string printed = testing::internal::GetCapturedStdout();
            const Config& c = Oskavi::LogSystem::GetInstance()->GetConfig();
            const bool ok = error.empty() && printed == "debug cat x\ndebug cat y\n" &&
                            c.debugCat == "x;y" && c.logFile == "run.log" && c.priority == "WARN" &&
                            c.exitOnErrorLogged && c.flushOutput && c.jobErrorLog == "job.log" &&
                            c.logLevel == 7 && !c.debug && !c.noErrorLog &&
                            c.propertiesFile == "./log4cpp.properties" &&
                            c.layout == Oskavi::LogSystem::sDefaultLayout &&
                            Oskavi::gExitOnErrorLogged && Oskavi::gLog4CppFlushOutput;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Configure opened both named files in the child's working folder, so they still exist after
    // the child exits.
    EXPECT_TRUE(PathExists(dir.File("job.log")));
    EXPECT_TRUE(PathExists(dir.File("run.log")));
}

} // namespace
