/*
 * Turns a block image into the dx, dy, |dx| and |dy| maps. HaarResponse allocates the four maps,
 * then fills dx and dy one output row at a time: HaarFirstLine writes row r from block row r, and
 * HaarSecondLine then adds block row r + 1 into it. The absolute maps are taken last. Both line
 * functions share LineWidth and RowIn, so they never read or write outside the block image or the
 * maps.
 */
#include "features/HaarResponse.h"

#include "arrays/ArrayCreate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Plane;

// The number of responses per row that both line functions may write: the
// width of the maps, at most the block width - 1.
int LineWidth(const std::vector<Plane*>& maps, const Plane* blocks)
{
    // Fewer than two maps or a null plane gives 0 columns, so the line functions then write
    // nothing.
    if (maps.size() < 2 || !maps[0] || !maps[1] || !blocks)
        return 0;
    const std::int64_t width =
        std::min({maps[0]->Width(), maps[1]->Width(), blocks->Width() - 1});
    return static_cast<int>(std::max<std::int64_t>(width, 0));
}

bool RowIn(std::int64_t row, const Plane* plane)
{
    return row >= 0 && row < plane->Height();
}

} // namespace

void HaarFirstLine(std::vector<Plane*>& maps, Plane* blocks, int r)
{
    const int width = LineWidth(maps, blocks);
    if (width < 1 || !RowIn(r, blocks) || !RowIn(r, maps[0]) || !RowIn(r, maps[1]))
        return;
    const double* a = blocks->RowPtr(r);
    double* dx = maps[0]->RowPtr(r);
    double* dy = maps[1]->RowPtr(r);
    for (int c = 0; c < width; ++c) {
        dx[c] = a[c + 1] - a[c];
        dy[c] = -(a[c + 1] + a[c]);
    }
}

void HaarSecondLine(std::vector<Plane*>& maps, Plane* blocks, int r)
{
    const int width = LineWidth(maps, blocks);
    if (width < 1 || !RowIn(r, blocks) || !RowIn(r - 1, maps[0]) || !RowIn(r - 1, maps[1]))
        return;
    const double* b = blocks->RowPtr(r);
    double* dx = maps[0]->RowPtr(r - 1);
    double* dy = maps[1]->RowPtr(r - 1);
    for (int c = 0; c < width; ++c) {
        dx[c] = dx[c] + (b[c + 1] - b[c]);
        dy[c] = (b[c + 1] + b[c]) + dy[c];
    }
}

std::vector<Plane*> HaarResponse(Plane* blocks)
{
    const std::int64_t width = std::max<std::int64_t>(blocks->Width() - 1, 0);
    const std::int64_t height = std::max<std::int64_t>(blocks->Height() - 1, 0);
    std::unique_ptr<Plane> owned[4];
    std::vector<Plane*> maps;
    for (std::unique_ptr<Plane>& map : owned) {
        map.reset(Array::ArrayCreate<Plane>(width, height, 0, 0));
        // Returning here lets the unique_ptrs delete the maps already made, so the caller gets an
        // empty list and owns nothing.
        if (!map->Data() && width * height > 0)
            return std::vector<Plane*>();
        maps.push_back(map.get());
    }
    // The second line adds to what the first wrote, so the first must run first. With a = [1, 3]
    // and b = [2, 5], dx = 2 + 3 = 5 and dy = -4 + 7 = 3.
    for (int r = 0; r < static_cast<int>(height); ++r) {
        HaarFirstLine(maps, blocks, r);
        HaarSecondLine(maps, blocks, r + 1);
    }
    for (int k = 0; k < 2; ++k) {
        for (std::int64_t y = 0; y < height; ++y) {
            const double* in = maps[k]->RowPtr(y);
            double* out = maps[k + 2]->RowPtr(y);
            for (std::int64_t x = 0; x < width; ++x)
                out[x] = std::fabs(in[x]);
        }
    }
    // Ownership passes to the caller through the raw pointers in maps.
    for (std::unique_ptr<Plane>& map : owned)
        map.release();
    return maps;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
