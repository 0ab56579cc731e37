#pragma once

// The one way every part of the system logs. A statement composes its text only
// when the category admits the level, flushes the standard streams when asked,
// and after any ERROR ends the process with status 42 when exitOnErrorLogged is
// on, whether or not the category admitted the message.

#include <log4cpp/Category.hh>
#include <log4cpp/Priority.hh>

#include <sstream>

namespace Oskavi {

// Set by the logging set-up; read by every log statement.
extern bool gExitOnErrorLogged;
extern bool gLog4CppFlushOutput;

// Flushes standard output, and standard error too after an ERROR message.
void LogFlushStreams(bool isError);

// Ends the process with status 42 (a normal exit: singletons are destroyed).
[[noreturn]] void LogExitOnError();

// The category named `name`, created on first use; categories live until exit.
inline log4cpp::Category& GetLogCategory(const char* name)
{
    return log4cpp::Category::getInstance(name);
}

} // namespace Oskavi

#define OSKAVI_LOG(category, priority, message)                                  \
    do {                                                                         \
        log4cpp::Category& oskaviLogCategory = (category);                       \
        const int oskaviLogPriority = (priority);                                \
        if (oskaviLogCategory.isPriorityEnabled(oskaviLogPriority)) {            \
            std::ostringstream oskaviLogText;                                    \
            oskaviLogText << message;                                            \
            oskaviLogCategory.log(oskaviLogPriority, oskaviLogText.str());       \
            if (::Oskavi::gLog4CppFlushOutput)                                   \
                ::Oskavi::LogFlushStreams(oskaviLogPriority ==                   \
                                          log4cpp::Priority::ERROR);             \
        }                                                                        \
        if (oskaviLogPriority == log4cpp::Priority::ERROR &&                     \
            ::Oskavi::gExitOnErrorLogged)                                        \
            ::Oskavi::LogExitOnError();                                          \
    } while (0)

#define LOG_DEBUG(category, message) OSKAVI_LOG(category, log4cpp::Priority::DEBUG, message)
#define LOG_INFO(category, message) OSKAVI_LOG(category, log4cpp::Priority::INFO, message)
#define LOG_WARN(category, message) OSKAVI_LOG(category, log4cpp::Priority::WARN, message)
#define LOG_ERROR(category, message) OSKAVI_LOG(category, log4cpp::Priority::ERROR, message)

// A free function that logs owns a category looked up at its first statement:
//   static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRaw");
#define OSKAVI_FUNCTION_CATEGORY(name) ::Oskavi::GetLogCategory(name)
