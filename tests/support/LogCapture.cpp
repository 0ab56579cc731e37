/*
 * Attaches a string-queue appender with the layout "%p %c: %m" to the root category for the
 * object's life, and reads its queue back as strings. Lines copies the queue, Of filters those
 * lines by level prefix, Has looks for one exact "category: message", and Clear empties the
 * appender's own queue.
 */
#include "support/LogCapture.h"

#include <log4cpp/Category.hh>
#include <log4cpp/PatternLayout.hh>
#include <log4cpp/StringQueueAppender.hh>

namespace LumivexTest {

LogCapture::LogCapture()
{
    mAppender = new log4cpp::StringQueueAppender("LumivexTest.LogCapture");
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern("%p %c: %m");
    mAppender->setLayout(layout);
    log4cpp::Category& root = log4cpp::Category::getRoot();
    mPreviousPriority = root.getPriority();
    root.setPriority(log4cpp::Priority::DEBUG);
    root.addAppender(mAppender);
}

LogCapture::~LogCapture()
{
    log4cpp::Category& root = log4cpp::Category::getRoot();
    root.removeAppender(mAppender);
    root.setPriority(mPreviousPriority);
}

std::vector<std::string> LogCapture::Lines() const
{
    const auto& queue = mAppender->getQueue();
    std::vector<std::string> lines;
    // Pops from a copy, so that reading leaves every message in place for later calls.
    for (auto copy = queue; !copy.empty(); copy.pop())
        lines.push_back(copy.front());
    return lines;
}

std::vector<std::string> LogCapture::Of(const std::string& level) const
{
    std::vector<std::string> result;
    const std::string prefix = level + " ";
    for (const std::string& line : Lines()) {
        // A line shorter than the prefix compares unequal and is skipped.
        if (line.compare(0, prefix.size(), prefix) == 0)
            result.push_back(line.substr(prefix.size()));
    }
    return result;
}

bool LogCapture::Has(const std::string& level, const std::string& category,
                     const std::string& text) const
{
    // A whole-line match: a message that merely contains the text does not count.
    const std::string wanted = category + ": " + text;
    for (const std::string& line : Of(level)) {
        if (line == wanted)
            return true;
    }
    return false;
}

void LogCapture::Clear()
{
    auto& queue = mAppender->getQueue();
    while (!queue.empty())
        queue.pop();
}

} // namespace LumivexTest
