/*
 * Checks MatInverse against inverses known exactly and against a Gauss-Jordan reference for
 * randomly scaled rows, including bordered operands. It also checks that non-square matrices and
 * matrices with a zero row are refused with a message on stderr. A singular matrix without a zero
 * row must still be inverted, silently, with a tiny pivot.
 */
#include "arrays/MatInverse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Matrix::MatInverse;

// The column count comes from the first row, and Value takes the column first.
std::unique_ptr<Array2dScalarReal64> FromRows(const std::vector<std::vector<double>>& rows,
                                              int border = 0)
{
    const int columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    std::unique_ptr<Array2dScalarReal64> m(
        new Array2dScalarReal64(columns, static_cast<int>(rows.size()), border, border));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c)
            m->Value(c, r) = rows[r][c];
    return m;
}

// Gauss-Jordan elimination on [A | I] with partial pivoting.
std::vector<std::vector<double>> GaussJordanInverse(std::vector<std::vector<double>> a)
{
    const size_t n = a.size();
    std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i)
        inv[i][i] = 1.0;
    for (size_t col = 0; col < n; ++col) {
        // Partial pivoting: takes the row with the largest absolute value in the current column,
        // and swaps the same rows in the inverse being built.
        size_t best = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[best][col]))
                best = r;
        std::swap(a[col], a[best]);
        std::swap(inv[col], inv[best]);
        const double pivot = a[col][col];
        // Scales the pivot row to a leading 1, then clears that column in every other row, above
        // as well as below.
        for (size_t c = 0; c < n; ++c) {
            a[col][c] /= pivot;
            inv[col][c] /= pivot;
        }
        for (size_t r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const double factor = a[r][col];
            for (size_t c = 0; c < n; ++c) {
                a[r][c] -= factor * a[col][c];
                inv[r][c] -= factor * inv[col][c];
            }
        }
    }
    return inv;
}

// Each element may differ by the tolerance times 1 plus its size. The result must be square with
// the operand's size and must have no border.
void ExpectInverse(const std::vector<std::vector<double>>& rows,
                   const std::vector<std::vector<double>>& expected, double relativeTolerance,
                   int border = 0)
{
    auto a = FromRows(rows, border);
    std::unique_ptr<Array2dScalarReal64> inverse(MatInverse(a.get()));
    ASSERT_NE(inverse, nullptr);
    ASSERT_EQ(inverse->Width(), static_cast<int>(rows.size()));
    ASSERT_EQ(inverse->Height(), static_cast<int>(rows.size()));
    EXPECT_EQ(inverse->BorderWidth(), 0);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows.size(); ++c)
            EXPECT_NEAR(inverse->Value(c, r), expected[r][c],
                        relativeTolerance * (1.0 + std::fabs(expected[r][c])))
                << "element " << r << "," << c;
}

TEST(MatInverse, InvertsRegularMatrices)
{
    // Pivoting must exchange the rows; the permutation is its own inverse.
    ExpectInverse({{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}, 0.0);
    ExpectInverse({{4}}, {{0.25}}, 0.0);
    // The 4 x 4 Hilbert matrix, badly conditioned, has an integer inverse.
    ExpectInverse({{1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4},
                   {1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5},
                   {1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6},
                   {1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7}},
                  {{16, -120, 240, -140},
                   {-120, 1200, -2700, 1680},
                   {240, -2700, 6480, -4200},
                   {-140, 1680, -4200, 2800}},
                  1e-9);

    // Rows of very different scales, where the implicit row weighting matters,
    // and a bordered operand, which is read at its inner pixels.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int n : {3, 6, 9}) {
        std::vector<std::vector<double>> rows(n, std::vector<double>(n));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                rows[r][c] = value(random) * std::pow(10.0, r % 3 * 3);
        // Sizes 3 and 9 get a border of 1, and size 6 gets none.
        ExpectInverse(rows, GaussJordanInverse(rows), 1e-9, n % 2);
    }
}

TEST(MatInverse, RefusesNonSquareAndZeroRows)
{
    struct Case
    {
        std::vector<std::vector<double>> rows;
        const char* message;
    } cases[] = {
        {{{1, 2, 3}, {4, 5, 6}}, "MatInverse: matrix is not square!\n"},
        {{{1, 2}, {0, 0}}, "MatInverse: singular matrix can't be inverted.\n"},
        {{{0, 0, 0}, {1, 2, 3}, {4, 5, 7}}, "MatInverse: singular matrix can't be inverted.\n"},
    };
    for (const Case& c : cases) {
        auto a = FromRows(c.rows);
        testing::internal::CaptureStderr();
        EXPECT_EQ(MatInverse(a.get()), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

// The matrix is singular but has no zero row, so it is inverted rather than refused, and nothing
// is printed.
TEST(MatInverse, SingularMatrixGetsATinyPivot)
{
    auto a = FromRows({{1, 2}, {1, 2}});
    testing::internal::CaptureStderr();
    std::unique_ptr<Array2dScalarReal64> inverse(MatInverse(a.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(inverse, nullptr);
    // The second pivot, 2 - 1 * 2 = 0, becomes 1e-12: the inverse holds
    // values of about 1e12.
    EXPECT_NEAR(std::fabs(inverse->Value(0, 0)), 2e12, 1e-3 * 2e12);
    EXPECT_NEAR(std::fabs(inverse->Value(1, 1)), 1e12, 1e-3 * 1e12);
}

} // namespace
