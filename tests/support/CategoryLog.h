#pragma once

// Collects the messages of one log category as "LEVEL message" lines while
// the object lives; the category is opened to DEBUG meanwhile.

#include <log4cpp/Category.hh>

#include <string>
#include <vector>

namespace log4cpp {
class StringQueueAppender;
}

namespace LumivexTest {

class CategoryLog
{
public:
    explicit CategoryLog(const std::string& category);
    ~CategoryLog();
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    std::vector<std::string> Lines() const;
    bool Has(const std::string& line) const;

private:
    log4cpp::Category& mCategory;
    log4cpp::StringQueueAppender* mAppender;
    log4cpp::Priority::Value mPreviousPriority;
};

} // namespace LumivexTest
