/*
 * Computes dense SURF descriptors of one channel. CellMaps sums the channel into blocks, takes the
 * four Haar response maps and pools each into cells. DSurf sizes the grid from the channel and the
 * settings, fills an empty point table with the grid's points, and copies each p x p window of
 * cells from the four maps into one unit-length matrix row. GetDSurfOptions reads the three
 * settings from a property set.
 */
#include "features/DSurf.h"

#include "arrays/ArrayCreate.h"
#include "arrays/IntegrateReduce.h"
#include "arrays/MatCreate.h"
#include "features/HaarResponse.h"
#include "foundation/Log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Plane;

// The four cell maps dx, dy, |dx|, |dy| of the channel; empty when memory ran
// out (logged by the allocator).
std::vector<std::unique_ptr<Plane>> CellMaps(Plane* channel, int haarSize, int subregionSize)
{
    std::vector<std::unique_ptr<Plane>> cells;
    Plane* rawBlocks = nullptr;
    Array::IntegrateReduce(rawBlocks, channel, haarSize);
    std::unique_ptr<Plane> blocks(rawBlocks);
    // A null or storage-less block array ends here with no maps; the caller treats any count but
    // four as failure.
    if (!blocks || !blocks->Data())
        return cells;
    std::vector<std::unique_ptr<Plane>> responses;
    for (Plane* map : HaarResponse(blocks.get()))
        responses.emplace_back(map);
    // The blocks are freed once the responses exist, and each response right after its pooling, so
    // fewer full-size planes are alive at once.
    blocks.reset();
    if (responses.size() != 4)
        return cells;
    for (std::unique_ptr<Plane>& response : responses) {
        Plane* cell = nullptr;
        Array::IntegrateReduceWeighted(cell, response.get(), subregionSize);
        response.reset();
        cells.emplace_back(cell);
        // One failed cell map discards those already made, so the result is all four maps or none.
        if (!cell || !cell->Data()) {
            cells.clear();
            return cells;
        }
    }
    return cells;
}

} // namespace

Plane* DSurf(Plane* channel, PointDescriptorTable* table, int haarSize, int subregionSize,
             int spaciality)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.DSurf");
    if (!channel || !table) {
        LOG_ERROR(sLog, "DSurf: no " << (channel ? "point table" : "channel"));
        return nullptr;
    }
    const std::int64_t width = channel->Width();
    const std::int64_t height = channel->Height();
    LOG_DEBUG(sLog, "image w=" << width << ", h=" << height);
    const int h = haarSize;
    const int s = subregionSize;
    const int p = spaciality;
    if (h < 1 || s < 1 || p < 1) {
        LOG_ERROR(sLog, "DSurf: Haar size " << h << ", subregion size " << s << " and spaciality "
                                            << p << " refused; all must be at least 1 "
                                               "(surf-haar-size, surf-subregion-size, "
                                               "surf-spaciality); no descriptors");
        return nullptr;
    }
    // Computed in 64 bits so that a large p cannot wrap before the INT_MAX check; p = 4 gives 64
    // values.
    const std::int64_t length = 4 * static_cast<std::int64_t>(p) * p;
    if (length > INT_MAX) {
        LOG_ERROR(sLog, "DSurf: spaciality " << p << " gives descriptors of " << length
                                             << " values, more than can be indexed");
        return nullptr;
    }

    // Grid: W1 x H1 cells, of which every p x p block is one position.
    const std::int64_t responsesX = std::max<std::int64_t>(width / h - 1, 0);
    const std::int64_t responsesY = std::max<std::int64_t>(height / h - 1, 0);
    // Example: width 100, h 2, s 4 gives 49 responses and 12 cells; with p 4 that is 9 grid
    // columns.
    const std::int64_t cellsX = responsesX / s;
    const std::int64_t cellsY = responsesY / s;
    const std::int64_t gridX = std::max<std::int64_t>(cellsX - p + 1, 0);
    const std::int64_t gridY = std::max<std::int64_t>(cellsY - p + 1, 0);
    const std::int64_t positions = gridX * gridY;

    std::vector<std::unique_ptr<Plane>> cells;
    // The maps are built only when a position exists, so a channel too small for one yields zero
    // rows without that work.
    if (positions > 0) {
        cells = CellMaps(channel, h, s);
        if (cells.size() != 4)
            return nullptr;
    }

    // Only an empty table receives the grid's points.
    if (table->GetSize() == 0) {
        const double patch = static_cast<double>(p) * h * s;
        const double step = static_cast<double>(h) * s;
        for (std::int64_t j = 0; j < gridY; ++j) {
            // Example with h 2, s 4, p 4: step 8, patch 32, so j = 0 gives y = trunc(16.5) = 16
            // and j = 1 gives 24.
            const double y = std::trunc(j * step + 0.5 * patch + 0.5);
            for (std::int64_t i = 0; i < gridX; ++i) {
                const double x = std::trunc(i * step + 0.5 * patch + 0.5);
                // A refused point ends only the current grid row; later rows are still tried.
                if (!table->AddPoint(x, y, patch + 1, patch + 1, 0.0))
                    break;
            }
        }
    }

    const int rows = std::max(table->GetSize(), 0);
    std::unique_ptr<Plane> matrix(
        Core::Matrix::MatCreate<Plane>(rows, static_cast<int>(length)));
    // A zero-row matrix may lack storage; only with rows is a null buffer a failure. The memset
    // leaves table rows beyond the grid at zero.
    if (!matrix->Data() && rows > 0)
        return nullptr;
    if (rows > 0)
        std::memset(matrix->Data(), 0, static_cast<std::size_t>(rows) * length * sizeof(double));

    // Grid descriptors beyond the table's rows are dropped.
    const std::int64_t described = std::min<std::int64_t>(positions, rows);
    for (std::int64_t k = 0; k < described; ++k) {
        // k splits back into grid column i and row j, the order in which the grid's points were
        // appended.
        const std::int64_t i = k % gridX;
        const std::int64_t j = k / gridX;
        double* out = matrix->RowPtr(k);
        double* value = out;
        double sum = 0.0;
        for (const std::unique_ptr<Plane>& map : cells) {
            for (int cy = 0; cy < p; ++cy) {
                // Each map contributes the p x p cells whose corner is row j, column i.
                const double* row = map->RowPtr(j + cy) + i;
                for (int cx = 0; cx < p; ++cx) {
                    *value = row[cx];
                    sum += *value * *value;
                    ++value;
                }
            }
        }
        // An all-zero descriptor is left as is rather than divided by zero.
        if (sum != 0.0) {
            const double norm = std::sqrt(sum);
            for (std::int64_t v = 0; v < length; ++v)
                out[v] /= norm;
        }
    }
    return matrix.release();
}

void GetDSurfOptions(Util::PropertySet& properties, int& haarSize, int& subregionSize,
                     int& spaciality)
{
    // A missing key gives 0, which DSurf refuses.
    haarSize = properties.GetInt("surf-haar-size", 0);
    subregionSize = properties.GetInt("surf-subregion-size", 0);
    spaciality = properties.GetInt("surf-spaciality", 0);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
