/*
 * Checks that FeatureTableResult keeps its tables in a list indexed by sub index, and creates a
 * table only when the first vector for that index arrives. ReleaseTables hands the tables to the
 * caller, which must then delete them.
 */
#include "arrays/FeatureTableResult.h"

#include <gtest/gtest.h>

namespace {

using namespace Oskavi::Core;
using Feature::FeatureDefinition;
using Feature::FeatureTableResult;
using Oskavi::Quid;

TEST(FeatureTableResult, MakesOneTablePerSubIndexOnFirstVector)
{
    FeatureTableResult result(FeatureDefinition("sift_ps_P2x2#1"), "run 7");
    Vector::VectorTem<double> v(3);
    v[0] = 1;
    v[1] = 2;
    v[2] = 3;
    ASSERT_TRUE(result.AddVector(Quid(1, 2), 3, v));
    // Adding at sub index 3 grows the list to four entries and leaves entries 0 to 2 null.
    ASSERT_EQ(result.GetTables().size(), 4u);
    EXPECT_EQ(result.GetTables()[0], nullptr);
    EXPECT_EQ(result.GetTables()[1], nullptr);
    EXPECT_EQ(result.GetTables()[2], nullptr);
    const Feature::FeatureTable* table = result.GetTables()[3];
    ASSERT_NE(table, nullptr);
    // A sub index above 0 appends "_sub_" and the index to the definition. Index 0 keeps the
    // definition unchanged, as checked after the second AddVector.
    EXPECT_EQ(table->GetDefinition().AsString(), "sift_ps_P2x2#1_sub_3");
    // Capacity is 500, the vector length comes from the first vector, and the info comes from the
    // constructor.
    EXPECT_EQ(table->GetCapacity(), 500);
    EXPECT_EQ(table->Vectors().GetVectorLength(), 3);
    EXPECT_EQ(table->GetInfo(), "run 7");
    EXPECT_EQ(table->GetSize(), 1);
    EXPECT_EQ(table->Identifiers()[0], Quid(1, 2));
    EXPECT_EQ(table->Vectors().GetVectorData(0)[2], 3.0);

    ASSERT_TRUE(result.AddVector(Quid(3, 4), 0, v));
    EXPECT_EQ(result.GetTables()[0]->GetDefinition().AsString(), "sift_ps_P2x2#1");
    ASSERT_TRUE(result.AddVector(Quid(5, 6), 3, v));
    EXPECT_EQ(result.GetTables()[3]->GetSize(), 2);

    // A negative sub index is refused, and false is returned.
    EXPECT_FALSE(result.AddVector(Quid(), -1, v));
    std::vector<Feature::FeatureTable*> tables = result.ReleaseTables();
    EXPECT_TRUE(result.GetTables().empty());
    for (auto* t : tables)
        delete t;
}

} // namespace
