/*
 * Maps each 8-bit channel value through a 256-entry table filled once, on the first call, so each
 * channel costs one lookup.
 */
#include "arrays/sRGB2RGB.h"

#include "arrays/ArrayCreate.h"

#include <cmath>

namespace Oskavi {
namespace Core {
namespace Array {

void sRGB2RGB(Array2dVec3Real64*& dst, Array2dVec3UInt8* src)
{
    static const struct PowerCurve
    {
        PowerCurve()
        {
            // For example, 128 maps to 255 * (128/255)^2.2, about 56.
            for (int i = 0; i < 256; ++i)
                mTable[i] = std::pow(i / 255.0, 2.2) * 255.0;
        }
        double mTable[256];
    } sCurve;

    if (!dst)
        dst = ArrayClone<Array2dVec3Real64>(src);
    const int width = static_cast<int>(dst->Width());
    const int height = static_cast<int>(dst->Height());
    const double* table = sCurve.mTable;
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = src->RowPtr(y);
        double* out = dst->RowPtr(y);
        // Each pixel has three values, and the loop bounds come from dst, so src must be at least
        // as large as dst.
        for (int i = 0; i < width * 3; ++i)
            out[i] = table[in[i]];
    }
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
