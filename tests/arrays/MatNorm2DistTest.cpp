/*
 * Checks the Euclidean distance matrices from MatNorm2DistTransposed, which takes both vector sets
 * one vector per row, and from MatNorm2DistInternal, which takes the second set already
 * transposed. Each test builds random row sets and checks one thing: entries against a plain loop,
 * the exact order of the sums, a set against itself, operands of different widths, and the DEBUG
 * lines logged for each step. In a result, entry Value(j, i) (column j, row i) is the distance
 * from row i of A to row j of B.
 */
#include "arrays/MatNorm2Dist.h"

#include "support/LogCapture.h"
#include "support/TimerText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Matrix::MatCreate;
using Oskavi::Core::Matrix::MatNorm2DistInternal;
using Oskavi::Core::Matrix::MatNorm2DistTransposed;

// Values drawn as whole numbers from 0 to 255 (like SIFT descriptors) make every
// square and every sum exact, whatever order the BLAS adds in.
std::unique_ptr<Array2dScalarReal64> RandomVectors(int rows, int d, std::mt19937& random,
                                                   bool whole)
{
    // Rows are vectors and columns their components, so Value(k, i) reads component k of vector i;
    // the loop below overwrites every stored element with a drawn value.
    std::unique_ptr<Array2dScalarReal64> m(MatCreate<Array2dScalarReal64>(rows, d));
    std::uniform_int_distribution<int> integer(0, 255);
    std::uniform_real_distribution<double> real(-3.0, 3.0);
    for (double* p = m->Data(); p != m->Data() + m->StorageCount(); ++p)
        *p = whole ? integer(random) : real(random);
    return m;
}

// The distance straight from its definition.
double DirectDistance(const Array2dScalarReal64& a, int i, const Array2dScalarReal64& b, int j)
{
    // Sums the squared component differences in index order and takes the root, with no expansion
    // into |a|^2 + |b|^2 - 2 a.b, so it serves as the reference for the expanded form.
    double sum = 0.0;
    for (int k = 0; k < a.Width(); ++k) {
        const double diff = a.Value(k, i) - b.Value(k, j);
        sum += diff * diff;
    }
    return std::sqrt(sum);
}

std::unique_ptr<Array2dScalarReal64> Transpose(const Array2dScalarReal64& m)
{
    // The copy takes the source's width as its row count, so its element (r, c) is the source's
    // (c, r); a 5 x 128 matrix becomes 128 x 5.
    std::unique_ptr<Array2dScalarReal64> t(
        MatCreate<Array2dScalarReal64>(static_cast<int>(m.Width()), static_cast<int>(m.Height())));
    for (int r = 0; r < m.Height(); ++r)
        for (int c = 0; c < m.Width(); ++c)
            t->Value(r, c) = m.Value(c, r);
    return t;
}

TEST(MatNorm2Dist, MatchesTheDirectDistances)
{
    struct Case
    {
        // Each case gives n vectors in A, m vectors in B and d components per vector; the last
        // case uses real values, where only a near match is possible.
        int n, m, d;
        bool whole;
    } cases[] = {{1, 1, 1, true}, {5, 70, 128, true}, {37, 41, 3, true}, {9, 33, 64, false}};
    // A fixed seed draws the same vectors on every run.
    std::mt19937 random(3);
    for (const Case& c : cases) {
        auto a = RandomVectors(c.n, c.d, random, c.whole);
        auto b = RandomVectors(c.m, c.d, random, c.whole);
        std::unique_ptr<Array2dScalarReal64> dist(MatNorm2DistTransposed(a.get(), b.get()));
        auto bt = Transpose(*b);
        // The internal form gets B already transposed, and its result must equal the transposed
        // form's result bit for bit.
        std::unique_ptr<Array2dScalarReal64> internal(MatNorm2DistInternal(a.get(), bt.get()));
        ASSERT_NE(dist, nullptr);
        ASSERT_NE(internal, nullptr);
        ASSERT_EQ(dist->Height(), c.n);
        ASSERT_EQ(dist->Width(), c.m);
        for (int i = 0; i < c.n; ++i) {
            for (int j = 0; j < c.m; ++j) {
                const double direct = DirectDistance(*a, i, *b, j);
                // Whole-number inputs make every square and sum exact, so the expanded formula
                // must equal the direct distance exactly; real inputs get a tolerance of 1e-6.
                if (c.whole)
                    EXPECT_EQ(dist->Value(j, i), direct) << i << "," << j;
                else
                    EXPECT_NEAR(dist->Value(j, i), direct, 1e-6) << i << "," << j;
                EXPECT_EQ(internal->Value(j, i), dist->Value(j, i));
            }
        }
    }
}

TEST(MatNorm2Dist, KeepsTheOrderOfItsSums)
{
    // Squares summed in index order, the product from the BLAS, then
    // sqrt(|(aa + bb) + (-2 ab)|) added in exactly this order: the same bits
    // for every element, the odd last column included.
    std::mt19937 random(6);
    auto a = RandomVectors(13, 37, random, false);
    auto b = RandomVectors(29, 37, random, false);
    auto bt = Transpose(*b);
    // The product comes from the same MatMul, so only the additions and the root are replayed by
    // hand below.
    std::unique_ptr<Array2dScalarReal64> ab(Oskavi::Core::Matrix::MatMul(a.get(), bt.get()));
    std::unique_ptr<Array2dScalarReal64> dist(MatNorm2DistTransposed(a.get(), b.get()));
    ASSERT_NE(dist, nullptr);
    for (int i = 0; i < 13; ++i) {
        double aa = 0.0;
        for (int k = 0; k < 37; ++k)
            aa += a->Value(k, i) * a->Value(k, i);
        for (int j = 0; j < 29; ++j) {
            double bb = 0.0;
            for (int k = 0; k < 37; ++k)
                bb += b->Value(k, j) * b->Value(k, j);
            // aa and bb are each summed in k order, added together first, and only then joined by
            // the -2ab term; any other grouping could change the last bit and fail EXPECT_EQ.
            const double expected = std::sqrt(std::fabs((aa + bb) + (-2.0 * ab->Value(j, i))));
            EXPECT_EQ(dist->Value(j, i), expected) << i << "," << j;
        }
    }
}

TEST(MatNorm2Dist, IdenticalVectorsAreCloseToZeroAndNeverNaN)
{
    // Rounding can make |a|^2 + |b|^2 - 2 a.b slightly negative for equal
    // vectors; the absolute value keeps the square root defined.
    std::mt19937 random(8);
    auto a = RandomVectors(50, 128, random, false);
    // Passing one array twice puts each vector's distance to itself on the diagonal (i, i).
    std::unique_ptr<Array2dScalarReal64> dist(MatNorm2DistTransposed(a.get(), a.get()));
    ASSERT_NE(dist, nullptr);
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(std::isnan(dist->Value(i, i)));
        EXPECT_LT(dist->Value(i, i), 1e-6);
    }
    auto whole = RandomVectors(20, 128, random, true);
    // With whole numbers aa, bb and ab are all exact, so the diagonal must be exactly zero, not
    // merely small.
    std::unique_ptr<Array2dScalarReal64> exact(MatNorm2DistTransposed(whole.get(), whole.get()));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(exact->Value(i, i), 0.0);
}

TEST(MatNorm2Dist, RefusesDifferentDimensionalities)
{
    LumivexTest::LogCapture log;
    // A has 4 components per row and B has 5, so the transposed form refuses; read as already
    // transposed, B's 3 rows do not match A's 4 components either.
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(3, 4));
    std::unique_ptr<Array2dScalarReal64> b(MatCreate<Array2dScalarReal64>(3, 5));
    EXPECT_EQ(MatNorm2DistTransposed(a.get(), b.get()), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Core.Matrix.MatNorm2DistTransposed",
                        "MatNorm2DistTransposed operands: A and B should be of same dimensionality"));
    EXPECT_EQ(MatNorm2DistInternal(a.get(), b.get()), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Core.Matrix.MatNorm2Dist",
                        "MatNorm2DistInternal operands: dimensionality problem"));
    // Exactly two errors: one from each call, and nothing else logged.
    EXPECT_EQ(log.Count("ERROR"), 2u);
}

TEST(MatNorm2Dist, ReportsItsStepsAtDebug)
{
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(3, 4));
    // A holds 3 vectors of 4 components, and bt is the transpose of 6 such vectors.
    std::unique_ptr<Array2dScalarReal64> bt(MatCreate<Array2dScalarReal64>(4, 6));
    LumivexTest::LogCapture log;
    std::unique_ptr<Array2dScalarReal64> dist(MatNorm2DistInternal(a.get(), bt.get()));
    ASSERT_NE(dist, nullptr);
    std::vector<std::string> lines;
    const std::string prefix = "Core.Matrix.MatNorm2Dist: ";
    for (const std::string& line : log.Of("DEBUG"))
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    // Eight lines carry the category prefix: the seven steps below and a closing total.
    ASSERT_EQ(lines.size(), 8u);
    // Timed steps carry the elapsed time in the timer's form, such as 0h0m0.00s.
    struct Step
    {
        std::string text;
        bool timed;
    } steps[] = {{"aaT: ", true},     {"bb: ", true},
                 {"aT 3 4", false},   {"b  4 6", false},
                 {"matmul: ", true},  {"sqrt(abs(aa + bb - 2ab)): ", true},
                 {"delete: ", true}};
    for (int i = 0; i < 7; ++i) {
        if (!steps[i].timed) {
            EXPECT_EQ(lines[i], steps[i].text);
            continue;
        }
        // For timed lines only the label is compared as text, and the remainder must have the
        // timer's shape, because the elapsed time varies.
        EXPECT_EQ(lines[i].substr(0, steps[i].text.size()), steps[i].text);
        EXPECT_TRUE(LumivexTest::IsTimerText(lines[i].substr(steps[i].text.size()))) << lines[i];
    }
    const std::string total = " (cpu-matnorm2dist-total)";
    ASSERT_GT(lines[7].size(), total.size());
    // The last line is checked only by its ending label.
    EXPECT_EQ(lines[7].substr(lines[7].size() - total.size()), total);
}

} // namespace
