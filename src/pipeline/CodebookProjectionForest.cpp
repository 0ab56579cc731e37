// Forest projection ("forest"): every tree of a random-forest codebook sends
// every point to a leaf, whose codeword gets a vote in every cell of the point.

#include "pipeline/InterestPointFeature.h"

#include "encoders/RandomForest.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "pipeline/CodebookProjectionSupport.h"
#include "pipeline/CodebookReader.h"

#include <algorithm>
#include <climits>

namespace Oskavi {
namespace Core {
namespace Feature {

bool InterestPointFeature::ProjectForest(std::vector<Vector::VectorTem<double>*>& cells,
                                         Matrix* descriptors, int width, int height,
                                         std::vector<int>& xs, std::vector<int>& ys,
                                         std::vector<double>& regCount)
{
    LOG_DEBUG(sLog, "creating random forest from feature table");
    std::vector<RandomTree*> forest = ReadRandomForest(mForest);
    if (forest.empty()) {
        LOG_ERROR(sLog, "ProjectForest: the random-forest codebook holds no tree");
        return false;
    }
    // Every leaf must have a place in every cell vector, and every split a
    // value in every descriptor.
    int length = GetCodebookLength(mForest);
    for (const Vector::VectorTem<double>* cell : cells)
        length = std::min(length, cell->Size());
    const std::int64_t dims = descriptors->Width();
    if (dims > INT_MAX || !CheckRandomForest(forest, static_cast<int>(dims), length)) {
        DeleteForest(forest);
        return false;
    }

    Timer timer(1);
    const std::size_t cellCount = std::min(cells.size(), regCount.size());
    const std::int64_t points =
        std::min<std::int64_t>({descriptors->Height(), static_cast<std::int64_t>(xs.size()),
                                static_cast<std::int64_t>(ys.size())});
    std::vector<int> accepting;
    for (std::int64_t i = 0; i < points; ++i) {
        const Vector::VectorTem<double> x(static_cast<int>(dims), descriptors->RowPtr(i));
        AcceptingCells(mPointSelectors, cellCount, xs[i], ys[i], width, height, accepting);
        for (const RandomTree* tree : forest) {
            LOG_DEBUG(sLog, "getting codeword");
            const int word = tree->GetCodeWord(x);
            LOG_DEBUG(sLog, "got codeword");
            for (int c : accepting) {
                (*cells[c])[word] += 1.0;
                regCount[c] += 1.0;
            }
        }
    }
    DeleteForest(forest);
    LOG_DEBUG(sLog, "Codebook projection (forest) took: " << Timer::Format(timer.SplitTime()));
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
