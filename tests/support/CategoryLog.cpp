/*
 * Attaches a string-queue appender with a "%p %m" layout to one log4cpp category and sets the
 * category to DEBUG for the object's life. The destructor detaches the appender and restores the
 * priority it found.
 */
#include "support/CategoryLog.h"

#include <log4cpp/PatternLayout.hh>
#include <log4cpp/StringQueueAppender.hh>

#include <algorithm>

namespace LumivexTest {

CategoryLog::CategoryLog(const std::string& category)
    : mCategory(log4cpp::Category::getInstance(category)),
      mAppender(new log4cpp::StringQueueAppender("category-log")),
      mPreviousPriority(mCategory.getPriority())
{
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern("%p %m");
    mAppender->setLayout(layout);
    mCategory.addAppender(mAppender);
    mCategory.setPriority(log4cpp::Priority::DEBUG);
}

CategoryLog::~CategoryLog()
{
    mCategory.removeAppender(mAppender);
    mCategory.setPriority(mPreviousPriority);
}

std::vector<std::string> CategoryLog::Lines() const
{
    // The queue is copied so that popping it to build the list leaves the appender's own lines in
    // place.
    std::queue<std::string> copy = mAppender->getQueue();
    std::vector<std::string> lines;
    for (; !copy.empty(); copy.pop())
        lines.push_back(copy.front());
    return lines;
}

// Whole lines are compared, so the line must be given as "LEVEL message" exactly, with no line
// feed, since the layout adds none.
bool CategoryLog::Has(const std::string& line) const
{
    const std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace LumivexTest
