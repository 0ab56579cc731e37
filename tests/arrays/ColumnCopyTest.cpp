/*
 * Checks Column::Copy, which copies n values from position srcStart of one column into position
 * dstStart of another, for ColumnTem and for VectorSet. A range that does not fit either capacity
 * is refused with an ERROR from Oskavi.Core.Column.Copy, and the destination is left unchanged.
 * LogCapture collects the messages so that a good copy can be shown to log no error.
 */
#include "arrays/ColumnCopy.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Oskavi::Core;
using Column::ColumnTem;

TEST(ColumnCopy, CopiesRangesWithinCapacityOnly)
{
    // A range fits when start + n is at most the capacity. So 4 + 0 = 4 passes as an empty copy,
    // while 1 + 3 = 4 exceeds the source's 3 and 2 + 3 = 5 exceeds the destination's 4. A negative
    // n is reported as a bad source range.
    struct Case
    {
        int n, dstStart, srcStart;
        std::vector<double> expected;
        const char* message;
    };
    // Source 1, 2, 3 (capacity 3), destination 0, 0, 0, 0 (capacity 4).
    const Case cases[] = {
        {2, 1, 1, {0, 2, 3, 0}, nullptr},
        {3, 1, 0, {0, 1, 2, 3}, nullptr},
        {0, 4, 3, {0, 0, 0, 0}, nullptr},
        {3, 0, 1, {0, 0, 0, 0}, "Incompatible src range"}, // one beyond the source
        {3, 2, 0, {0, 0, 0, 0}, "Incompatible dst range"}, // one beyond the destination
        {-1, 0, 0, {0, 0, 0, 0}, "Incompatible src range"},
        {1, -1, 0, {0, 0, 0, 0}, "Incompatible dst range"},
    };
    for (const Case& c : cases) {
        ColumnTem<double> src(3);
        for (int i = 0; i < 3; ++i)
            src[i] = i + 1;
        ColumnTem<double> dst(4);
        LumivexTest::LogCapture log;
        Column::Copy(&dst, &src, c.n, c.dstStart, c.srcStart);
        if (c.message)
            EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Column.Copy", c.message));
        else
            EXPECT_EQ(log.Count("ERROR"), 0u);
        EXPECT_EQ(std::vector<double>(dst.GetValues(), dst.GetValues() + 4), c.expected)
            << c.n << " " << c.dstStart << " " << c.srcStart;
    }
}

TEST(ColumnCopy, CopiesVectorsUpToTheShorterLength)
{
    // Two source vectors of three values go into destination vectors 1 and 2, cut to their first
    // two values. Destination vector 0 stays zero, and n counts vectors.
    Vector::VectorSet<Array::Array2dScalarReal64> src(true, 3, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            src.GetVectorData(i)[j] = 10 * i + j + 1;
    Vector::VectorSet<Array::Array2dScalarReal64> dst(true, 2, 3);
    Column::Copy(&dst, &src, 2, 1, 0);
    EXPECT_EQ(dst.GetVectorData(0)[0], 0.0);
    EXPECT_EQ(dst.GetVectorData(1)[0], 1.0);
    EXPECT_EQ(dst.GetVectorData(1)[1], 2.0);
    EXPECT_EQ(dst.GetVectorData(2)[0], 11.0);
    EXPECT_EQ(dst.GetVectorData(2)[1], 12.0);

    LumivexTest::LogCapture log;
    Column::Copy(&dst, &src, 2, 2, 0); // one beyond the destination
    // The refused copy leaves vector 2 as the earlier copy wrote it.
    EXPECT_EQ(dst.GetVectorData(2)[0], 11.0);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Column.Copy", "Incompatible dst range"));
}

} // namespace
