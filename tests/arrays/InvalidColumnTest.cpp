/*
 * Checks that Reserve on an InvalidColumn returns false, leaves the capacity at zero and logs one
 * error under the column's category.
 */
#include "arrays/InvalidColumn.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(InvalidColumn, ReserveAlwaysFailsWithError)
{
    LumivexTest::LogCapture log;
    Oskavi::Core::Column::InvalidColumn column;
    EXPECT_FALSE(column.Reserve(4, true));
    EXPECT_EQ(column.GetCapacity(), 0);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Column.InvalidColumn", "[Reserve] Invalid call"));
}

} // namespace
