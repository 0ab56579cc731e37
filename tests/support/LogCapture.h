#pragma once

// Collects the messages logged while the object lives, on every category, as
// "LEVEL category: message" lines. The root category is opened to DEBUG for the
// capture and restored afterwards.

#include <log4cpp/Priority.hh>

#include <string>
#include <vector>

namespace log4cpp {
class StringQueueAppender;
}

namespace LumivexTest {

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message so far, oldest first, as "LEVEL category: message".
    std::vector<std::string> Lines() const;
    // The messages of one level ("ERROR", "INFO", ...) as "category: message".
    std::vector<std::string> Of(const std::string& level) const;
    // Number of messages of one level.
    size_t Count(const std::string& level) const { return Of(level).size(); }
    // True when a message of that level on that category has exactly this text.
    bool Has(const std::string& level, const std::string& category, const std::string& text) const;
    void Clear();

private:
    log4cpp::StringQueueAppender* mAppender;
    log4cpp::Priority::Value mPreviousPriority;
};

} // namespace LumivexTest
