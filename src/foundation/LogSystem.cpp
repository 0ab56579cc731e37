#include "foundation/LogSystem.h"

#include "foundation/File.h"
#include "foundation/ILogErrors.h"
#include "foundation/Log.h"
#include "foundation/Mpi.h"
#include "foundation/StringList.h"
#include "foundation/StringUtil.h"

#include <log4cpp/Category.hh>
#include <log4cpp/Configurator.hh>
#include <log4cpp/FileAppender.hh>
#include <log4cpp/OstreamAppender.hh>
#include <log4cpp/PatternLayout.hh>
#include <log4cpp/PropertyConfigurator.hh>
#include <log4cpp/StringQueueAppender.hh>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace Oskavi {

const char* const LogSystem::sDefaultLayout = "%d{%a%d %H:%M:%S,%l} %-5p [%c %x] %m%n";
const char* const LogSystem::sErrorLayout = "%d{%a%d %H:%M:%S,%l} - [%c %x] %m%n";

namespace {

// Log files of one process in a group carry the process number.
std::string ProcessFileName(const std::string& name)
{
    if (Link::Mpi::gNrProcs > 1)
        return "p" + std::to_string(Link::Mpi::gMyId) + "_" + name;
    return name;
}

// A pattern the logging library rejects falls back to the default layout, so
// that a mistyped option never ends the run.
log4cpp::PatternLayout* MakePatternLayout(const std::string& pattern)
{
    auto layout = std::make_unique<log4cpp::PatternLayout>();
    try {
        layout->setConversionPattern(pattern);
    } catch (const log4cpp::ConfigureFailure& failure) {
        std::cerr << "WARNING [LogSystem] invalid log layout " << StringShownQuoted(pattern) << " ("
                  << LibraryTextShownInMessage(failure.what()) << "), using \""
                  << LogSystem::sDefaultLayout << "\"" << std::endl;
        layout->setConversionPattern(LogSystem::sDefaultLayout);
    }
    return layout.release();
}

// Undoes whatever a properties file that failed half-way may have installed.
void ResetCategories()
{
    std::unique_ptr<std::vector<log4cpp::Category*>> categories(
        log4cpp::Category::getCurrentCategories());
    log4cpp::Category& root = log4cpp::Category::getRoot();
    for (log4cpp::Category* category : *categories) {
        category->removeAllAppenders();
        category->setAdditivity(true);
        category->setPriority(category == &root ? log4cpp::Priority::INFO
                                                : log4cpp::Priority::NOTSET);
    }
}

bool CanAppendTo(const std::string& fileName)
{
    FILE* stream = std::fopen(fileName.c_str(), "a");
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

// log4cpp's file appender opens its file when it is made and, when it
// cannot, drops every message it is given without a word. A log the user
// named and that receives nothing would lose the only record of a run's
// errors (a batch shard run with noErrorLog and a log file of its own), so
// whether it opened is asked here. The appender's own open is the test: a
// second open of the same name could block or take a reader's end of a
// named pipe.
class FileAppenderThatTells : public log4cpp::FileAppender
{
public:
    FileAppenderThatTells(const std::string& name, const std::string& fileName)
        : log4cpp::FileAppender(name, fileName, true, 0644), mOpenError(_fd < 0 ? errno : 0)
    {
    }

    bool IsOpen() const { return _fd >= 0; }
    // Why the file could not be opened, as the system says it.
    std::string WhyNotOpen() const { return LibraryTextShownInMessage(std::strerror(mOpenError)); }

private:
    int mOpenError;
};

// A log file that the options name and that cannot be opened for appending
// ends the run at set-up, as errors.log does, before anything is lost.
// `what` says which log it is, `option` which option named it.
[[noreturn]] void EndRunWithoutLogFile(const FileAppenderThatTells& appender,
                                       const std::string& fileName, const char* what,
                                       const char* option)
{
    std::cerr << "WARNING [LogSystem] failed to open " << what << " "
              << NameShownInMessage(fileName) << " for writing (" << appender.WhyNotOpen()
              << "). You can 1) name a file in a folder that exists and can be written; 2) leave "
                 "out option "
              << option << "." << std::endl
              << "Shutting down for now..." << std::endl;
    std::exit(1);
}

} // namespace

LogSystem* LogSystem::GetInstance()
{
    static LogSystem sInstance;
    return &sInstance;
}

LogSystem::LogSystem()
{
    mConfig.layout = sDefaultLayout;
}

LogSystem::~LogSystem()
{
    log4cpp::Category::shutdown();
}

void LogSystem::AddAppender(log4cpp::Appender* appender, std::string pattern)
{
    appender->setLayout(MakePatternLayout(pattern.empty() ? mConfig.layout : pattern));
    log4cpp::Category::getRoot().addAppender(appender);
}

void LogSystem::SetUpConsoleOrProperties()
{
    if (FileExists(mConfig.propertiesFile)) {
        try {
            log4cpp::PropertyConfigurator::configure(mConfig.propertiesFile);
            return;
        } catch (const std::exception& failure) {
            std::cerr << "WARNING [LogSystem] log4cpp rejected the properties file "
                      << NameShownInMessage(mConfig.propertiesFile) << " ("
                      << LibraryTextShownInMessage(failure.what()) << "), using the console instead"
                      << std::endl;
            ResetCategories();
        }
    }
    auto* console = new log4cpp::OstreamAppender("stdout", &std::cout);
    console->setLayout(MakePatternLayout(mConfig.layout));
    log4cpp::Category::getRoot().addAppender(console);
}

bool LogSystem::IsValidLayout(const std::string& pattern)
{
    log4cpp::PatternLayout probe;
    try {
        probe.setConversionPattern(pattern);
    } catch (const log4cpp::ConfigureFailure&) {
        return false;
    }
    return true;
}

bool LogSystem::ReadPriorityName(const std::string& name, log4cpp::Priority::Value& priority)
{
    struct Named
    {
        const char* mName;
        log4cpp::Priority::Value mPriority;
    };
    static const Named sPriorities[] = {
        {"DEBUG", log4cpp::Priority::DEBUG},
        {"INFO", log4cpp::Priority::INFO},
        {"WARN", log4cpp::Priority::WARN},
        {"ERROR", log4cpp::Priority::ERROR},
    };
    for (const Named& named : sPriorities) {
        if (name == named.mName) {
            priority = named.mPriority;
            return true;
        }
    }
    return false;
}

void LogSystem::Configure(const LogSystemConfig& config)
{
    mConfig = config;
    if (!IsValidLayout(mConfig.layout)) {
        std::cerr << "WARNING [LogSystem] invalid log layout " << StringShownQuoted(mConfig.layout)
                  << ", using \"" << sDefaultLayout << "\"" << std::endl;
        mConfig.layout = sDefaultLayout;
    }
    log4cpp::Category& root = log4cpp::Category::getRoot();

    SetUpConsoleOrProperties();

    if (mConfig.debug)
        root.setPriority(log4cpp::Priority::DEBUG);

    if (!mConfig.debugCat.empty()) {
        for (const std::string& name : StringList(mConfig.debugCat, ';')) {
            std::cout << "debug cat " << NameShownInMessage(name) << std::endl;
            log4cpp::Category::getInstance(name).setPriority(log4cpp::Priority::DEBUG);
        }
    }

    // Applied after `debug`, so an explicit priority wins.
    log4cpp::Priority::Value priority = log4cpp::Priority::NOTSET;
    if (ReadPriorityName(mConfig.priority, priority))
        root.setPriority(priority);

    if (!mConfig.logFile.empty()) {
        const std::string logFile = ProcessFileName(mConfig.logFile);
        auto file = std::make_unique<FileAppenderThatTells>("proc_file", logFile);
        if (!file->IsOpen())
            EndRunWithoutLogFile(*file, logFile, "the log file", "logFile");
        file->setLayout(MakePatternLayout(mConfig.layout));
        root.addAppender(file.release());
    }

    if (!mConfig.noErrorLog) {
        const std::string errorLog = ProcessFileName("errors.log");
        if (!CanAppendTo(errorLog)) {
            std::cerr << "WARNING [LogSystem] failed to open errors.log for writing. You can 1) use "
                         "log properties to write to another file; 2) run in another folder; 3) use "
                         "option noErrorLog to not log to errors.log."
                      << std::endl
                      << "Shutting down for now..." << std::endl;
            std::exit(1);
        }
        auto* errors = new log4cpp::FileAppender("err_file", errorLog, true, 0644);
        errors->setThreshold(log4cpp::Priority::ERROR);
        errors->setLayout(MakePatternLayout(sErrorLayout));
        root.addAppender(errors);

        if (!mConfig.jobErrorLog.empty()) {
            auto jobErrors =
                std::make_unique<FileAppenderThatTells>("err_file", mConfig.jobErrorLog);
            if (!jobErrors->IsOpen())
                EndRunWithoutLogFile(*jobErrors, mConfig.jobErrorLog, "the job error log",
                                     "jobErrorLog");
            jobErrors->setThreshold(log4cpp::Priority::ERROR);
            AddAppender(jobErrors.release(), sErrorLayout);
        }
    }

    auto* queue = new log4cpp::StringQueueAppender("err_queue");
    queue->setThreshold(log4cpp::Priority::ERROR);
    queue->setLayout(MakePatternLayout(sErrorLayout));
    root.addAppender(queue);
    ILogErrors::GetInstance()->SetQueueAppender(queue);

    gExitOnErrorLogged = mConfig.exitOnErrorLogged;
    gLog4CppFlushOutput = mConfig.flushOutput;
}

} // namespace Oskavi
