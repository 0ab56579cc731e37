#include "features/PointDescriptorTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::PointDescriptorTable;

TEST(PointDescriptorTable, StartsEmptyWithNamedColumns)
{
    struct Case
    {
        const char* definition;
        const char* descriptorName;
    };
    const Case cases[] = {{"harrislaplace", "harrislaplace"},
                          {"sift_ps_P2x2#1_sub_3", "sift"}};
    for (const Case& c : cases) {
        PointDescriptorTable table{FeatureDefinition(c.definition)};
        const std::vector<std::string> expected = {
            "x", "y", "scale", "orientation", "cornerness", c.descriptorName, "", "", ""};
        EXPECT_EQ(table.GetNames(), expected);
        EXPECT_EQ(table.GetInfo(), "no info");
        EXPECT_EQ(table.GetSize(), 0);
        EXPECT_EQ(table.GetCounter(), -1);
        EXPECT_EQ(table.GetCapacity(), 0);
        EXPECT_EQ(table.GetDescriptorLength(), 0);
        EXPECT_EQ(table.GetDefinition().AsString(), c.definition);
    }
}

TEST(PointDescriptorTable, AppendingDoublesCapacityAndKeepsRows)
{
    PointDescriptorTable table{FeatureDefinition("dense")};
    ASSERT_TRUE(table.SetDescriptorLength(2));
    const int expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        const double descriptor[2] = {i * 1.0, i * -1.0};
        ASSERT_TRUE(table.AddPoint(i, i + 0.5, 1.5, 0.0, 10.0 * i, descriptor));
        EXPECT_EQ(table.GetCapacity(), expectedCapacity[i]);
        EXPECT_EQ(table.Descriptors().GetCapacity(), expectedCapacity[i]);
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(table.X()[i], i);
        EXPECT_EQ(table.Y()[i], i + 0.5);
        EXPECT_EQ(table.Scale()[i], 1.5);
        EXPECT_EQ(table.Cornerness()[i], 10.0 * i);
        EXPECT_EQ(table.Descriptors().GetVectorData(i)[1], -i);
    }
}

TEST(PointDescriptorTable, SetDescriptorLengthKeepsRowsAndCapacity)
{
    PointDescriptorTable table{FeatureDefinition("harrislaplace")};
    ASSERT_TRUE(table.Reserve(16, false));
    table.SetSize(10);
    ASSERT_TRUE(table.SetDescriptorLength(128));
    EXPECT_EQ(table.GetSize(), 10);
    EXPECT_EQ(table.GetDescriptorLength(), 128);
    EXPECT_EQ(table.Descriptors().GetStorage()->Width(), 128);
    EXPECT_EQ(table.Descriptors().GetStorage()->Height(), 16);
    EXPECT_EQ(table.Descriptors().GetCapacity(), 16);
    EXPECT_FALSE(table.SetDescriptorLength(-1));
    EXPECT_EQ(table.GetDescriptorLength(), 128);
}

TEST(PointDescriptorTable, WrappedDescriptorMatrixSharesStorage)
{
    PointDescriptorTable table{FeatureDefinition("x")};
    ASSERT_TRUE(table.SetDescriptorLength(3));
    std::unique_ptr<PointDescriptorTable::Matrix> empty(table.GetWrappedDescriptorMatrix());
    EXPECT_EQ(empty->Width(), 3);
    EXPECT_EQ(empty->Height(), 0);

    const double d[3] = {1, 2, 3};
    table.AddPoint(0, 0, 1, 0, 0, d);
    table.AddPoint(1, 1, 1, 0, 0, d);
    table.AddPoint(2, 2, 1, 0, 0, d);
    std::unique_ptr<PointDescriptorTable::Matrix> wrapped(table.GetWrappedDescriptorMatrix());
    EXPECT_TRUE(wrapped->IsWrapper());
    EXPECT_EQ(wrapped->Width(), 3);
    EXPECT_EQ(wrapped->Height(), 3);
    EXPECT_EQ(wrapped->Data(), table.Descriptors().GetStorage()->Data());
    wrapped.reset();
    EXPECT_EQ(table.Descriptors().GetVectorData(2)[2], 3.0); // storage survives

    // A storage with fewer rows than the table is never wrapped beyond its end.
    table.Descriptors().SetStorage(new PointDescriptorTable::Matrix(3, 2, 0, 0));
    std::unique_ptr<PointDescriptorTable::Matrix> shorter(table.GetWrappedDescriptorMatrix());
    EXPECT_EQ(shorter->Height(), 2);
    // The next point grows every column, the descriptor storage included.
    ASSERT_TRUE(table.AddPoint(3, 3, 1, 0, 0, d));
    EXPECT_GE(table.Descriptors().GetCapacity(), 4);
}

} // namespace
