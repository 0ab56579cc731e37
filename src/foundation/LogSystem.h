#pragma once

// Sets up logging for a run: console (or a log4cpp properties file), an
// optional extra log file, the error logs that receive every ERROR message,
// the in-memory error queue, and the process-wide switches of log statements.

#include <log4cpp/Appender.hh>
#include <log4cpp/Priority.hh>

#include <string>

namespace Oskavi {

class LogSystem
{
public:
    struct LogSystemConfig
    {
        std::string priority;       // "DEBUG", "INFO", "WARN" or "ERROR"; other texts leave the root alone
        std::string propertiesFile; // replaces the console set-up when it can be opened
        std::string logFile;        // extra log file of every message; "" for none
        std::string layout;         // pattern of the console and the extra log file
        bool debug = false;         // root priority DEBUG
        int logLevel = -1;          // carried, not used by the set-up
        std::string debugCat;       // categories set to DEBUG, separated by ";"
        bool noErrorLog = false;    // neither errors.log nor the job error log
        std::string jobErrorLog;    // second error log; "" for none
        bool exitOnErrorLogged = false;
        bool flushOutput = false;
    };

    static const char* const sDefaultLayout;
    static const char* const sErrorLayout;

    // The service of the process, built on first use; at exit it shuts the
    // logging library down, closing every appender.
    static LogSystem* GetInstance();
    virtual ~LogSystem();
    LogSystem(const LogSystem&) = delete;
    LogSystem& operator=(const LogSystem&) = delete;

    // Installs the appenders of a run. An error log, an extra log file or a
    // job error log (when the error log is written) that cannot be opened for
    // appending ends the process with status 1, after a message on standard
    // error that names it.
    void Configure(const LogSystemConfig& config);

    // Gives the appender a pattern layout (the configured layout when
    // `pattern` is empty) and hands it to the root category, which owns it.
    void AddAppender(log4cpp::Appender* appender, std::string pattern);

    const LogSystemConfig& GetConfig() const { return mConfig; }

    // Whether log4cpp takes the text as a conversion pattern. Configure sets
    // up the default layout in place of one it does not take, so that the
    // error that refuses it can still be logged.
    static bool IsValidLayout(const std::string& pattern);

    // The root priority a logPriority text names: exactly "DEBUG", "INFO",
    // "WARN" or "ERROR"; false, leaving `priority` as it was, for any other
    // text, which Configure passes over.
    static bool ReadPriorityName(const std::string& name, log4cpp::Priority::Value& priority);

private:
    LogSystem();

    void SetUpConsoleOrProperties();

    LogSystemConfig mConfig;
};

} // namespace Oskavi
