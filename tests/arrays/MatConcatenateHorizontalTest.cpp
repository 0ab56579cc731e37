/*
 * Checks that MatConcatenateHorizontal joins matrices of equal height side by side into a new
 * border-free result whose width is the sum of the widths. Operands are read only at their inner
 * pixels, and the same operand may appear more than once. Unequal heights and an empty list both
 * give null and log an error.
 */
#include "arrays/MatConcatenateHorizontal.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Matrix::MatConcatenateHorizontal;
using Oskavi::Core::Matrix::MatCreate;

// Element (r, c) of operand `tag` holds tag * 100 + r * 10 + c.
void FillTagged(Array2dScalarReal64& m, int tag)
{
    // Value takes the column first. For example, tag 2, row 3, column 1 holds 231.
    for (int r = 0; r < m.Height(); ++r)
        for (int c = 0; c < m.Width(); ++c)
            m.Value(c, r) = tag * 100 + r * 10 + c;
}

TEST(MatConcatenateHorizontal, PutsOperandsSideBySide)
{
    Array2dScalarReal64 left(2, 4, 0, 0);
    Array2dScalarReal64 right(3, 4, 0, 0);
    // A bordered operand is read at its inner pixels; its border is garbage.
    Array2dScalarReal64 bordered(1, 4, 2, 1);
    // Fills all storage, border included, with -1 so that any read of the border shows up in the
    // result.
    for (double* p = bordered.Data(); p != bordered.Data() + bordered.StorageCount(); ++p)
        *p = -1.0;
    FillTagged(left, 1);
    FillTagged(right, 2);
    FillTagged(bordered, 3);

    std::unique_ptr<Array2dScalarReal64> joined(
        MatConcatenateHorizontal<Array2dScalarReal64>({&left, &right}));
    ASSERT_NE(joined, nullptr);
    ASSERT_EQ(joined->Width(), 5);
    ASSERT_EQ(joined->Height(), 4);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(joined->Value(c, r), 100 + r * 10 + c);
        for (int c = 2; c < 5; ++c)
            EXPECT_EQ(joined->Value(c, r), 200 + r * 10 + (c - 2));
    }

    std::unique_ptr<Array2dScalarReal64> three(
        MatConcatenateHorizontal<Array2dScalarReal64>({&bordered, &left, &bordered}));
    ASSERT_NE(three, nullptr);
    ASSERT_EQ(three->Width(), 4);
    EXPECT_EQ(three->BorderWidth(), 0);
    for (int r = 0; r < 4; ++r) {
        const double expected[] = {300.0 + r * 10, 100.0 + r * 10, 101.0 + r * 10, 300.0 + r * 10};
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(three->Value(c, r), expected[c]);
    }
}

TEST(MatConcatenateHorizontal, RefusesUnequalHeightsAndEmptyLists)
{
    LumivexTest::LogCapture log;
    // MatCreate takes rows and then columns, so these have 4 and 3 rows.
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(4, 2));
    std::unique_ptr<Array2dScalarReal64> shorter(MatCreate<Array2dScalarReal64>(3, 5));
    // The shorter operand second, and first: neither may be read past its end
    // nor written past the result's.
    EXPECT_EQ(MatConcatenateHorizontal<Array2dScalarReal64>({a.get(), shorter.get()}), nullptr);
    EXPECT_EQ(MatConcatenateHorizontal<Array2dScalarReal64>({shorter.get(), a.get()}), nullptr);
    EXPECT_EQ(log.Count("ERROR"), 2u);
    EXPECT_TRUE(log.Has("ERROR", "Core.Matrix.MatConcatenateHorizontal",
                        "nonconformant MatConcatenateHorizontal operands."));
    // An empty list is refused with a third error.
    EXPECT_EQ(MatConcatenateHorizontal<Array2dScalarReal64>({}), nullptr);
    EXPECT_EQ(log.Count("ERROR"), 3u);
}

} // namespace
