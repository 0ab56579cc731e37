/*
 * Turns each point of a descriptor table into a vector of its x, its y and the row numbers of its
 * n nearest codewords. Quantize prepares the descriptors against the loaded codebook and walks the
 * points in blocks sized by VectorQuantizeBlockRows. For each block it gets the point-to-codeword
 * distances, ranks the codewords with a partial sort and appends one vector per point to the
 * result set. SetCodebook must have loaded the codebook before Quantize, and the word count is
 * checked against the codebook height on every call.
 */
#include "encoders/ClosestWordsQuantizer.h"

#include "arrays/VectorQuantize.h"
#include "foundation/Log.h"
#include "pipeline/CodebookProjectionSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef std::pair<double, int> DistanceAndWord;

// By distance, then by codeword number. A distance that is not a number (from
// a descriptor that holds one) sorts after every other, so that the order
// stays a strict weak ordering.
bool Closer(const DistanceAndWord& a, const DistanceAndWord& b)
{
    // Example: comparing (NaN, 0) with (1.5, 3) gives false and the reverse call gives true, so
    // word 3 ranks first.
    const bool aNaN = std::isnan(a.first);
    const bool bNaN = std::isnan(b.first);
    if (aNaN != bNaN)
        return bNaN;
    if (!aNaN && a.first != b.first)
        return a.first < b.first;
    // Equal distances, or two NaNs, fall back to the codeword number, so the lower row number
    // comes first among ties.
    return a.second < b.second;
}

} // namespace

log4cpp::Category& ClosestWordsQuantizer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.ClosestWordsQuantizer");

// The base gets an empty pyramid and border 0; n is checked only in Quantize.
ClosestWordsQuantizer::ClosestWordsQuantizer(int n)
    : SpatialQuantizer("", 0), mCodebook(nullptr), mWordCount(n)
{
}

ClosestWordsQuantizer::~ClosestWordsQuantizer()
{
    delete mCodebook;
}

void ClosestWordsQuantizer::SetCodebook(Persistency::CodebookLocator& locator)
{
    LoadCodebook(mCodebook, locator, sLog);
}

SpatialQuantizer::ResultSet* ClosestWordsQuantizer::Quantize(PointDescriptorTable* table, int,
                                                             int)
{
    std::unique_ptr<Matrix> descriptors = PrepareDescriptors(table, mCodebook, sLog);
    if (!descriptors)
        return nullptr;
    const std::int64_t k = mCodebook->Height();
    // A count equal to k is accepted, and the partial sort then orders every codeword. Negative
    // counts are refused because words + 2 sizes every vector.
    if (mWordCount < 0 || mWordCount > k) {
        LOG_ERROR(sLog, "Quantize: " << mWordCount << " closest words asked of a codebook of "
                                     << k << " codewords");
        return nullptr;
    }
    // A negative table size counts as no points, so the loop does not run and an empty result set
    // is returned.
    const int n = std::max(table->GetSize(), 0);
    const int words = mWordCount;
    std::unique_ptr<ResultSet> result(NewResultSet(words + 2, n, sLog));
    if (!result)
        return nullptr;
    std::vector<double> work(words + 2);
    // Holds one pair per codeword, refilled for each point.
    std::vector<DistanceAndWord> pairs(static_cast<size_t>(k));
    // Example: n = 10 with a block of 4 gives blocks starting at 0, 4 and 8, holding 4, 4 and 2
    // rows.
    const std::int64_t block = Core::Matrix::VectorQuantizeBlockRows(k);
    for (std::int64_t start = 0; start < n; start += block) {
        const std::int64_t rows = std::min<std::int64_t>(block, n - start);
        std::unique_ptr<Matrix> distances =
            BlockDistances(descriptors.get(), start, rows, mCodebook);
        if (!distances)
            return nullptr;
        for (std::int64_t i = 0; i < rows; ++i) {
            const double* row = distances->RowPtr(i);
            for (std::int64_t j = 0; j < k; ++j)
                pairs[j] = DistanceAndWord(row[j], static_cast<int>(j));
            // Only the first words entries end up in order. With words = 0 nothing is ranked and
            // the vector holds just x and y.
            std::partial_sort(pairs.begin(), pairs.begin() + words, pairs.end(), Closer);
            // Row i of the block is point start + i of the table.
            work[0] = table->X()[static_cast<int>(start + i)];
            work[1] = table->Y()[static_cast<int>(start + i)];
            for (int w = 0; w < words; ++w)
                work[2 + w] = static_cast<double>(pairs[w].second);
            if (!AppendVector(*result, work.data(), sLog))
                return nullptr;
        }
    }
    // The caller owns the result set.
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
