/*
 * Tests for vector quantization, which matches each row of a to its nearest codebook row. The
 * result is two columns wide, holding the codeword index and the Euclidean distance. A plain
 * search helper recomputes the expected answer. The tests cover the block size rule, the row
 * blocks the blocked form works in, its agreement with the unblocked VectorQuantizeX, tie
 * handling, the result when distances are too large, and the refusal of bad codebooks with logged
 * errors.
 */
#include "arrays/VectorQuantize.h"

#include "arrays/MatCreate.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Matrix::MatCreate;
using Oskavi::Core::Matrix::VectorQuantize;
using Oskavi::Core::Matrix::VectorQuantizeBlockRows;
using Oskavi::Core::Matrix::VectorQuantizeX;

// Whole numbers keep every distance exact, so ties are real ties.
void FillWhole(Array2dScalarReal64& m, std::mt19937& random, int maxValue)
{
    // The range is inclusive, so values run from 0 to maxValue.
    std::uniform_int_distribution<int> value(0, maxValue);
    // Walks the whole storage count, border included, not just the inner values.
    for (double* p = m.Data(); p != m.Data() + m.StorageCount(); ++p)
        *p = value(random);
}

// Nearest codeword by a plain search over squared distances.
void ExpectNearest(const Array2dScalarReal64& result, const Array2dScalarReal64& a,
                   const Array2dScalarReal64& codebook)
{
    ASSERT_EQ(result.Width(), 2);
    ASSERT_EQ(result.Height(), a.Height());
    for (int i = 0; i < a.Height(); ++i) {
        // The strict less-than keeps the first minimum, so equal distances resolve to the lowest
        // codeword index.
        int bestIndex = -1;
        double best = 0.0;
        for (int j = 0; j < codebook.Height(); ++j) {
            double sum = 0.0;
            for (int k = 0; k < a.Width(); ++k) {
                const double diff = a.Value(k, i) - codebook.Value(k, j);
                sum += diff * diff;
            }
            if (bestIndex < 0 || sum < best) {
                best = sum;
                bestIndex = j;
            }
        }
        ASSERT_EQ(result.Value(0, i), bestIndex) << "vector " << i;
        // Exact equality holds because whole-number inputs make the squared sums exact before the
        // root.
        ASSERT_EQ(result.Value(1, i), std::sqrt(best)) << "vector " << i;
    }
}

TEST(VectorQuantize, BlockRowsAreBoundedByTwentyMillionDistances)
{
    struct Case
    {
        std::int64_t codebookRows, blockRows;
    } cases[] = {{1, 10000},     {1000, 10000}, {2000, 10000},    {3000, 6666},
                 {4000, 5000},   {20000000, 1}, {20000001, 1}, {1000000000, 1}};
    // Block rows are 20,000,000 divided by the codebook rows, capped at 10000 and at least 1: 3000
    // codewords give 6666, and 20000001 give 0, which is raised to 1.
    for (const Case& c : cases)
        EXPECT_EQ(VectorQuantizeBlockRows(c.codebookRows), c.blockRows) << c.codebookRows;
}

TEST(VectorQuantize, FindsTheNearestCodewordBlockByBlock)
{
    // 25000 vectors on 1000 codewords: blocks of 10000, 10000 and 5000 rows,
    // each one distance matrix, as the DEBUG lines of the distances show.
    std::mt19937 random(21);
    Array2dScalarReal64 a(2, 25000, 0, 0);
    Array2dScalarReal64 codebook(2, 1000, 0, 0);
    FillWhole(a, random, 1000);
    FillWhole(codebook, random, 1000);
    LumivexTest::LogCapture log;
    std::unique_ptr<Array2dScalarReal64> result(VectorQuantize(&a, &codebook));
    ASSERT_NE(result, nullptr);
    std::vector<std::string> blocks;
    // Each block logs one DEBUG line from the distance routine, and the text after the
    // 29-character prefix gives that block's rows and width.
    for (const std::string& line : log.Of("DEBUG"))
        if (line.compare(0, 29, "Core.Matrix.MatNorm2Dist: aT ") == 0)
            blocks.push_back(line.substr(29));
    // 1000 codewords allow 20000 rows, capped at 10000, so 25000 rows split into 10000, 10000 and
    // 5000.
    EXPECT_EQ(blocks, (std::vector<std::string>{"10000 2", "10000 2", "5000 2"}));
    ExpectNearest(*result, a, codebook);
}

TEST(VectorQuantize, AgreesWithTheUnblockedForm)
{
    std::mt19937 random(4);
    // A bordered set of vectors is read at its inner pixels in every block.
    Array2dScalarReal64 a(128, 300, 3, 2);
    Array2dScalarReal64 codebook(128, 70, 0, 0);
    FillWhole(a, random, 255);
    FillWhole(codebook, random, 255);
    std::unique_ptr<Array2dScalarReal64> blocked(VectorQuantize(&a, &codebook));
    ASSERT_NE(blocked, nullptr);
    ExpectNearest(*blocked, a, codebook);

    // The inner values are copied into an unbordered matrix of the same shape for the unblocked
    // form.
    Array2dScalarReal64 plain(128, 300, 0, 0);
    for (int i = 0; i < 300; ++i)
        for (int k = 0; k < 128; ++k)
            plain.Value(k, i) = a.Value(k, i);
    std::unique_ptr<Array2dScalarReal64> once(VectorQuantizeX(&plain, &codebook));
    ASSERT_NE(once, nullptr);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(once->Value(0, i), blocked->Value(0, i));
        EXPECT_EQ(once->Value(1, i), blocked->Value(1, i));
    }
}

TEST(VectorQuantize, TiesGoToTheLowerCodeword)
{
    // Codewords 3 and 7 lie at distance 5 on either side of the vector; the
    // others are farther away.
    Array2dScalarReal64 codebook(2, 10, 0, 0);
    for (int j = 0; j < 10; ++j) {
        codebook.Value(0, j) = 100.0 + j;
        codebook.Value(1, j) = 100.0;
    }
    codebook.Value(0, 3) = 7.0;
    codebook.Value(1, 3) = 0.0;
    codebook.Value(0, 7) = -3.0;
    codebook.Value(1, 7) = 4.0;
    Array2dScalarReal64 a(2, 1, 0, 0);
    a.Value(0, 0) = 3.0;
    a.Value(1, 0) = 3.0;
    // Both forms run on the same input and must give the same answer.
    for (auto quantize : {VectorQuantize, VectorQuantizeX}) {
        std::unique_ptr<Array2dScalarReal64> result(quantize(&a, &codebook));
        ASSERT_NE(result, nullptr);
        // Codeword 3 at (7,0) is at squared distance 16 + 9 = 25 from (3,3), which gives the
        // distance of 5 checked next.
        EXPECT_EQ(result->Value(0, 0), 3.0);
        EXPECT_EQ(result->Value(1, 0), 5.0);
    }
}

TEST(VectorQuantize, DistancesBeyondTheLimitKeepCodewordZero)
{
    Array2dScalarReal64 codebook(1, 3, 0, 0);
    codebook.Value(0, 0) = 0.0;
    codebook.Value(0, 1) = 1.0;
    codebook.Value(0, 2) = 2.0;
    Array2dScalarReal64 a(1, 1, 0, 0);
    // Every codeword is about 5e9 away, a squared distance near 2.5e19; the result keeps index 0
    // and reports 999999999 instead of the true distance.
    a.Value(0, 0) = 5e9;
    std::unique_ptr<Array2dScalarReal64> result(VectorQuantize(&a, &codebook));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Value(0, 0), 0.0);
    EXPECT_EQ(result->Value(1, 0), 999999999.0);
}

TEST(VectorQuantize, RefusesEmptyCodebooksAndOtherWidths)
{
    LumivexTest::LogCapture log;
    std::unique_ptr<Array2dScalarReal64> a(MatCreate<Array2dScalarReal64>(5, 4));
    // The empty codebook has zero rows, and the wide one differs in width from a; both calls must
    // return null.
    std::unique_ptr<Array2dScalarReal64> empty(MatCreate<Array2dScalarReal64>(0, 4));
    std::unique_ptr<Array2dScalarReal64> wide(MatCreate<Array2dScalarReal64>(3, 6));
    for (auto quantize : {VectorQuantize, VectorQuantizeX}) {
        log.Clear();
        EXPECT_EQ(quantize(a.get(), empty.get()), nullptr);
        EXPECT_TRUE(log.Has("ERROR", "Core.Matrix.VectorQuantize",
                            "VectorQuantize: codebook has no rows"));
        EXPECT_EQ(quantize(a.get(), wide.get()), nullptr);
        // The log is cleared for each form, so exactly two errors, one for each refused call, are
        // counted.
        EXPECT_EQ(log.Count("ERROR"), 2u);
    }
}

} // namespace
