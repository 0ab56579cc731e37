#pragma once

#include <log4cpp/StringQueueAppender.hh>

#include <list>
#include <string>

namespace Oskavi {

// Keeps the in-memory queue that receives every ERROR message of the run.
class ILogErrors
{
public:
    static ILogErrors* GetInstance();
    virtual ~ILogErrors();
    ILogErrors(const ILogErrors&) = delete;
    ILogErrors& operator=(const ILogErrors&) = delete;

    // The queue appender belongs to the root category, not to this holder.
    void SetQueueAppender(log4cpp::StringQueueAppender* appender) { mQueueAppender = appender; }
    log4cpp::StringQueueAppender* GetQueueAppender() const { return mQueueAppender; }
    std::list<std::string>& GetErrors() { return mErrors; }

private:
    ILogErrors();

    log4cpp::StringQueueAppender* mQueueAppender;
    std::list<std::string> mErrors;
};

} // namespace Oskavi
