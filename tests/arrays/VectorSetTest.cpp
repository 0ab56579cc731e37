/*
 * Tests for VectorSet over a double matrix. A constant-length set stores vector i as storage row
 * i, with capacity as the matrix height and a separate size. The tests cover Set copying, Reserve
 * growing, shrinking and failing without losing leading vectors, the layout of Dump, SetStorage
 * adopting a new matrix, a variable-length set, and a move handing over storage.
 */
#include "arrays/VectorSet.h"

#include "arrays/Array2dTem.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Vector::VectorSet;
using Oskavi::Core::Vector::VectorTem;

typedef VectorSet<Array2dScalarReal64> Set;

// Vector i holds i * 10 + j at value j.
void Fill(Set& set, int count)
{
    for (int i = 0; i < count; ++i) {
        double* v = set.GetVectorData(i);
        for (int j = 0; j < set.GetVectorLength(i); ++j)
            v[j] = i * 10 + j;
    }
}

TEST(VectorSet, ConstantSetKeepsVectorsInStorageRows)
{
    // The arguments give a constant length of 3 values and a capacity of 4; the size starts at 0.
    Set set(true, 3, 4);
    EXPECT_EQ(set.GetSize(), 0);
    EXPECT_EQ(set.GetCapacity(), 4);
    EXPECT_EQ(set.GetStorage()->Width(), 3);
    EXPECT_EQ(set.GetStorage()->Height(), 4);
    Fill(set, 4);
    // Vector 2 begins 2 × 3 = 6 values into the storage.
    EXPECT_EQ(set.GetVectorData(2), set.GetStorage()->Data() + 6);
    // Value(1,3) is value 1 of vector 3, which Fill set to 3 × 10 + 1 = 31.
    EXPECT_EQ(set.GetStorage()->Value(1, 3), 31.0);
}

TEST(VectorSet, SetCopiesAsManyValuesAsTheVectorHasOrTheSourceHolds)
{
    Set set(true, 3, 2);
    Fill(set, 2);
    VectorTem<double> longer(5);
    for (int j = 0; j < 5; ++j)
        longer[j] = 100 + j;
    // Only the vector's 3 values are copied (100 to 102), so the source's extra two never spill
    // into vector 1.
    set.Set(0, longer);
    EXPECT_EQ(set.GetVectorData(0)[2], 102.0);
    EXPECT_EQ(set.GetVectorData(1)[0], 10.0); // the next vector is untouched

    double two[2] = {7.0, 8.0};
    // A shorter source copies its 2 values, and the third keeps the 12 written by Fill.
    set.Set(1, VectorTem<double>(2, two));
    EXPECT_EQ(set.GetVectorData(1)[0], 7.0);
    EXPECT_EQ(set.GetVectorData(1)[1], 8.0);
    EXPECT_EQ(set.GetVectorData(1)[2], 12.0);
}

TEST(VectorSet, ReserveGrowsShrinksAndKeepsLeadingVectors)
{
    Set set(true, 2, 4);
    Fill(set, 4);
    set.SetSize(4);
    const double* before = set.GetStorage()->Data();

    // Reserving the current capacity does no reallocation.
    EXPECT_TRUE(set.Reserve(4, true));
    EXPECT_EQ(set.GetStorage()->Data(), before); // nothing touched

    EXPECT_TRUE(set.Reserve(8, true));
    EXPECT_EQ(set.GetCapacity(), 8);
    EXPECT_EQ(set.GetStorage()->Height(), 8);
    EXPECT_EQ(set.GetSize(), 4);
    EXPECT_EQ(set.GetVectorData(3)[1], 31.0);

    // Shrinking below the size cuts the size to 2 and keeps vectors 0 and 1.
    EXPECT_TRUE(set.Reserve(2, true));
    EXPECT_EQ(set.GetCapacity(), 2);
    EXPECT_EQ(set.GetSize(), 2);
    EXPECT_EQ(set.GetVectorData(1)[0], 10.0);

    EXPECT_TRUE(set.Reserve(5, false));
    EXPECT_EQ(set.GetCapacity(), 5);
    EXPECT_EQ(set.GetStorage()->Height(), 5);

    // A negative capacity is refused and the capacity stays at 5.
    EXPECT_FALSE(set.Reserve(-1, true));
    EXPECT_EQ(set.GetCapacity(), 5);
}

TEST(VectorSet, ReserveThatCannotAllocateLeavesTheSet)
{
    Set set(true, 1 << 30, 0);
    set.SetSize(0);
    // 2^30 values per vector times 2^30 vectors is beyond any machine.
    EXPECT_FALSE(set.Reserve(1 << 30, true));
    EXPECT_EQ(set.GetCapacity(), 0);
    EXPECT_NE(set.GetStorage(), nullptr);
}

TEST(VectorSet, DumpWritesHeaderAndVectorLines)
{
    Set set(true, 2, 8);
    Fill(set, 8);
    set.SetSize(5);
    std::ostringstream os;
    // An end of -1 stops at the size of 5, so filled vectors 5 to 7 are not printed.
    set.Dump(2, -1, os);
    EXPECT_EQ(os.str(), "Dumping VectorSet from 2 to 5 (set size=5, capacity=8)\n"
                        "  2 = (20,21)\n"
                        "  3 = (30,31)\n"
                        "  4 = (40,41)\n"
                        "\n");
    std::ostringstream empty;
    set.Dump(4, 1, empty);
    EXPECT_EQ(empty.str(), "Dumping VectorSet from 4 to 4 (set size=5, capacity=8)\n\n");
}

TEST(VectorSet, SetStorageAdoptsMatrixForConstantSet)
{
    Set set(true, 3, 2);
    set.SetSize(1);
    // The new matrix's width becomes the vector length and its height the capacity, while the size
    // stays 1.
    set.SetStorage(new Array2dScalarReal64(128, 300, 0, 0));
    EXPECT_EQ(set.GetVectorLength(), 128);
    EXPECT_EQ(set.GetCapacity(), 300);
    EXPECT_EQ(set.GetSize(), 1);
}

TEST(VectorSet, VariableSetWarnsOnSetStorageAndKeepsItsLayout)
{
    // A variable-length set still starts with every vector 3 long, laid end to end, so vector 2
    // begins at value 6.
    Set set(false, 3, 4);
    EXPECT_EQ(set.GetVectorLength(2), 3);
    EXPECT_EQ(set.GetVectorData(2), set.GetStorage()->Data() + 6);
    Fill(set, 4);
    // Growing keeps vector 3's values and gives the new vectors the same length of 3.
    EXPECT_TRUE(set.Reserve(6, true));
    EXPECT_EQ(set.GetVectorData(3)[2], 32.0);
    EXPECT_EQ(set.GetVectorLength(5), 3);

    testing::internal::CaptureStdout();
    set.SetStorage(new Array2dScalarReal64(3, 6, 0, 0));
    // The warning goes to standard output, yet the new matrix is adopted all the same.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "SetStorage: warning: only works on const size\n");
    EXPECT_EQ(set.GetCapacity(), 6);
    EXPECT_EQ(set.GetVectorLength(), 3);
}

TEST(VectorSet, MovedSetHandsOverItsStorage)
{
    Set set(true, 2, 3);
    Array2dScalarReal64* storage = set.GetStorage();
    Set moved(std::move(set));
    EXPECT_EQ(moved.GetStorage(), storage);
    EXPECT_EQ(moved.GetCapacity(), 3);
    // The moved-from set reports capacity 0, while the new set holds the same storage pointer.
    EXPECT_EQ(set.GetCapacity(), 0);
}

} // namespace
