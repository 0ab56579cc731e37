#include "arrays/MatMulLoop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Oskavi::Core::Matrix::MatMulByLoop;

// Values that no double holds exactly, so that every product and sum rounds.
double Value(int row, int column, int salt)
{
    return ((row * 37 + column * 11 + salt) % 101 - 50) / 7.0;
}

// The textbook triple loop over the inner elements: each sum starts at 0 and
// adds one product at a time in the order of k.
double Textbook(const std::vector<double>& a, int lda, const std::vector<double>& b, int ldb,
                int i, int j, int k)
{
    double sum = 0.0;
    for (int p = 0; p < k; ++p) {
        const double product = a[i * lda + p] * b[p * ldb + j];
        sum = sum + product;
    }
    return sum;
}

// Every element is the textbook's to the bit, whatever the shape and the
// leading dimensions (rows of a, b and c longer than the matrix, as with a
// border); every element of c is written, and nothing past a row's end.
TEST(MatMulLoop, EveryElementIsTheTextbookSumInTheOrderOfK)
{
    struct Case
    {
        int m, k, n, aExtra, bExtra, cExtra;
    } cases[] = {{1, 1, 1, 0, 0, 0},   {2, 3, 2, 0, 0, 0},    {4, 6, 4, 0, 0, 0},
                 {5, 6, 4, 0, 0, 0},   {7, 128, 5, 0, 0, 0},  {33, 17, 65, 0, 0, 0},
                 {9, 4, 3, 2, 3, 1},   {400, 128, 4, 0, 0, 0}, {3, 0, 4, 0, 0, 0},
                 {0, 5, 3, 0, 0, 0},   {6, 5, 0, 0, 0, 1}};
    const double kUnwritten = -12345.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.k) + "x" + std::to_string(c.n));
        const int lda = c.k + c.aExtra;
        const int ldb = c.n + c.bExtra;
        const int ldc = c.n + c.cExtra;
        std::vector<double> a(static_cast<std::size_t>(c.m) * lda + 1);
        std::vector<double> b(static_cast<std::size_t>(c.k) * ldb + 1);
        for (int i = 0; i < c.m; ++i)
            for (int p = 0; p < lda; ++p)
                a[i * lda + p] = Value(i, p, 1);
        for (int p = 0; p < c.k; ++p)
            for (int j = 0; j < ldb; ++j)
                b[p * ldb + j] = Value(p, j, 2);
        std::vector<double> product(static_cast<std::size_t>(c.m) * ldc + 1, kUnwritten);
        MatMulByLoop(c.m, c.n, c.k, a.data(), lda == 0 ? 1 : lda, b.data(), ldb == 0 ? 1 : ldb,
                     product.data(), ldc == 0 ? 1 : ldc);
        for (int i = 0; i < c.m; ++i) {
            for (int j = 0; j < ldc; ++j) {
                const double got = product[i * ldc + j];
                if (j >= c.n) {
                    EXPECT_EQ(got, kUnwritten) << "past the row's end at " << i << "," << j;
                    continue;
                }
                const double expected = Textbook(a, lda, b, ldb, i, j, c.k);
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0)
                    << "at " << i << "," << j << ": " << got << " against " << expected;
            }
        }
        EXPECT_EQ(product.back(), kUnwritten);
    }
}

} // namespace
