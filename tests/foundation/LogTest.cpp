/*
 * Checks that the log macros build the message text only when the category admits the level, and
 * that the text reaching an appender is the streamed pieces in order.
 */
#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <log4cpp/PatternLayout.hh>
#include <log4cpp/StringQueueAppender.hh>

namespace {

// The message text must not be composed when the category filters the level out.
struct CountingValue
{
    // Each insertion into a stream raises the counter this points to.
    int* count;
};
std::ostream& operator<<(std::ostream& os, const CountingValue& v)
{
    ++*v.count;
    return os << "v";
}

TEST(LogStatement, ComposesTextOnlyWhenLevelIsEnabled)
{
    log4cpp::Category& category = Oskavi::GetLogCategory("Test.LogStatement.Compose");
    auto* queue = new log4cpp::StringQueueAppender("queue");
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern("%m");
    queue->setLayout(layout);
    category.addAppender(queue);
    // With additivity off, the messages stay out of the root's appenders, so the queue sees
    // exactly what this category passes.
    category.setAdditivity(false);
    category.setPriority(log4cpp::Priority::INFO);

    int composed = 0;
    LOG_DEBUG(category, "dropped " << CountingValue{&composed});
    EXPECT_EQ(composed, 0);
    EXPECT_TRUE(queue->getQueue().empty());

    LOG_INFO(category, "kept " << CountingValue{&composed} << ' ' << 1.5);
    EXPECT_EQ(composed, 1);
    ASSERT_EQ(queue->getQueue().size(), 1u);
    EXPECT_EQ(queue->getQueue().front(), "kept v 1.5");
    category.removeAllAppenders();
}

} // namespace
