#pragma once

// Haar wavelet responses of the dense SURF descriptor, evaluated on a block
// image (each value the sum of an h x h pixel block), so that a wavelet of
// 2h x 2h pixels costs four block values. The response at (c, r) belongs to
// the 2 x 2 blocks whose top left block is (c, r):
//   dx = right half - left half, dy = lower half - upper half
// (a first derivative is positive where the values grow rightward or
// downward). Each map has (block width - 1) x (block height - 1) responses
// (none when the block image has fewer than 2 columns or rows) and no border.

#include "arrays/Array2dTem.h"

#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// Four new maps, dx, dy, |dx| and |dy| in this order, owned by the caller;
// empty when one cannot be allocated (the allocator has logged why). The
// block image should have no border; only its inner values are read.
std::vector<Array::Array2dScalarReal64*> HaarResponse(Array::Array2dScalarReal64* blocks);

// Output row r of dx and dy (maps[0] and maps[1]) from block row r a:
// dx = a[c+1] - a[c], dy = -(a[c+1] + a[c]).
void HaarFirstLine(std::vector<Array::Array2dScalarReal64*>& maps,
                   Array::Array2dScalarReal64* blocks, int r);

// Adds block row r, b, into output row r - 1 of dx and dy:
// dx = dx + (b[c+1] - b[c]), dy = (b[c+1] + b[c]) + dy.
// Rows outside the block image or the maps are not touched by either line
// function.
void HaarSecondLine(std::vector<Array::Array2dScalarReal64*>& maps,
                    Array::Array2dScalarReal64* blocks, int r);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
