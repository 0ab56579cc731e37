#include "features/DenseDetector.h"

#include "arrays/ArraySystem.h"
#include "foundation/Log.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

using Array::Array2dVec3UInt8;

namespace {

// A grid of rows y = firstY, firstY + step, ... while y < endY, numbered from
// 0; even rows hold x = evenX, evenX + step, ... and odd rows x = oddX, ...,
// while x < endX. All in 64 bits so that no count wraps.
struct Grid
{
    std::int64_t mStep;
    std::int64_t mFirstY;
    std::int64_t mEndY;
    std::int64_t mEvenX;
    std::int64_t mOddX;
    std::int64_t mEndX;
};

// Positions first, first + step, ... below end.
std::int64_t StepsBelow(std::int64_t first, std::int64_t end, std::int64_t step)
{
    return first < end ? (end - first - 1) / step + 1 : 0;
}

// The number of rows the grid gives at the given number of scales, or -1 when
// it does not fit in 64 bits.
std::int64_t GridRows(const Grid& grid, std::size_t scales)
{
    const std::int64_t rows = StepsBelow(grid.mFirstY, grid.mEndY, grid.mStep);
    const std::int64_t evenRows = (rows + 1) / 2;
    const std::int64_t oddRows = rows / 2;
    std::int64_t even = 0;
    std::int64_t odd = 0;
    std::int64_t total = 0;
    if (__builtin_mul_overflow(evenRows, StepsBelow(grid.mEvenX, grid.mEndX, grid.mStep), &even) ||
        __builtin_mul_overflow(oddRows, StepsBelow(grid.mOddX, grid.mEndX, grid.mStep), &odd) ||
        __builtin_add_overflow(even, odd, &total) ||
        scales > static_cast<std::size_t>(INT64_MAX) ||
        __builtin_mul_overflow(total, static_cast<std::int64_t>(scales), &total))
        return -1;
    return total;
}

// A new table with room for exactly the grid's rows, filled with them; an
// empty table after an ERROR when the rows cannot be stored.
PointDescriptorTable* MakeGridTable(const Grid& grid, const std::vector<double>& scales,
                                    const char* detector, log4cpp::Category& log)
{
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("")));
    const std::int64_t rows = GridRows(grid, scales.size());
    // Five doubles per row; descriptors come later.
    const std::uint64_t bytes = static_cast<std::uint64_t>(rows) * 5 * sizeof(double);
    if (rows < 0 || rows > INT_MAX || bytes > Array::ArraySystem::AvailableMemoryBytes()) {
        LOG_ERROR(log, detector << ": a grid of " << (rows < 0 ? std::string("too many")
                                                               : std::to_string(rows))
                                << " points cannot be stored in a point table");
        return table.release();
    }
    if (rows == 0)
        return table.release();
    if (!table->Reserve(static_cast<int>(rows), false)) {
        LOG_ERROR(log, detector << ": no memory for a grid of " << rows << " points");
        return new PointDescriptorTable(FeatureDefinition(""));
    }
    std::int64_t row = 0;
    for (std::int64_t y = grid.mFirstY; y < grid.mEndY; y += grid.mStep, ++row) {
        const std::int64_t firstX = row % 2 == 0 ? grid.mEvenX : grid.mOddX;
        for (std::int64_t x = firstX; x < grid.mEndX; x += grid.mStep)
            for (const double scale : scales)
                table->AddPoint(static_cast<double>(x), static_cast<double>(y), scale, 0.0, 0.0);
    }
    return table.release();
}

// A spacing that would not advance the grid is refused.
bool SpacingUsable(int spacing, const char* detector, log4cpp::Category& log)
{
    if (spacing >= 1)
        return true;
    LOG_ERROR(log, detector << ": spacing " << spacing
                            << " refused; the grid needs a spacing of at least 1");
    return false;
}

} // namespace

template <class ImageT>
PointDescriptorTable* DenseSamplingDetector(const ImageT* image, int spacing,
                                            std::vector<double> scales)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.DenseSamplingDetector");
    if (!SpacingUsable(spacing, "DenseSamplingDetector", sLog))
        return new PointDescriptorTable(FeatureDefinition(""));
    const std::int64_t s = spacing;
    const Grid grid = {s, s, image->Height() - s, s + s / 2, s, image->Width() - s};
    return MakeGridTable(grid, scales, "DenseSamplingDetector", sLog);
}

template <class ImageT>
PointDescriptorTable* DenseDetector(const ImageT* image, int spacing, std::vector<double> scales)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Feature.DenseDetector");
    if (!SpacingUsable(spacing, "DenseDetector", sLog))
        return new PointDescriptorTable(FeatureDefinition(""));
    const Grid grid = {spacing, 0, image->Height(), 0, 0, image->Width()};
    return MakeGridTable(grid, scales, "DenseDetector", sLog);
}

template <class ImageT>
PointDescriptorTable* DenseAllDetector(const ImageT* image, std::vector<double> scales)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Feature.DenseAllDetector");
    const Grid grid = {1, 0, image->Height(), 0, 0, image->Width()};
    PointDescriptorTable* table = MakeGridTable(grid, scales, "DenseAllDetector", sLog);
    LOG_INFO(sLog, "Points detected: " << table->GetSize());
    return table;
}

template PointDescriptorTable* DenseSamplingDetector<Array2dVec3UInt8>(const Array2dVec3UInt8*,
                                                                       int, std::vector<double>);
template PointDescriptorTable* DenseDetector<Array2dVec3UInt8>(const Array2dVec3UInt8*, int,
                                                               std::vector<double>);
template PointDescriptorTable* DenseAllDetector<Array2dVec3UInt8>(const Array2dVec3UInt8*,
                                                                  std::vector<double>);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
