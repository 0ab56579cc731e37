/*
 * Copies n entries between columns, or n vectors between vector sets, starting at a given offset
 * in each. Both overloads first check the pointers and, through RangesFit, the ranges; when a
 * check fails they copy nothing, and a range failure is logged as an error. The template is
 * instantiated only for int, double and Quid columns.
 */
#include "arrays/ColumnCopy.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Column {

namespace {

// Whether both ranges lie inside their columns; logs the first that does not.
bool RangesFit(int n, int dstStart, int srcStart, int dstCapacity, int srcCapacity)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Column.Copy");
    // Starts plus n are summed in 64 bits, so a start near the int maximum cannot wrap around and
    // pass. An n of 0 with starts equal to the capacities passes and copies nothing.
    if (n < 0 || srcStart < 0 ||
        static_cast<std::int64_t>(srcStart) + n > static_cast<std::int64_t>(srcCapacity)) {
        LOG_ERROR(sLog, "Incompatible src range");
        return false;
    }
    if (dstStart < 0 ||
        static_cast<std::int64_t>(dstStart) + n > static_cast<std::int64_t>(dstCapacity)) {
        LOG_ERROR(sLog, "Incompatible dst range");
        return false;
    }
    return true;
}

} // namespace

template <class T>
void Copy(ColumnTem<T>* dst, const ColumnTem<T>* src, int n, int dstStart, int srcStart)
{
    if (!dst || !src || !RangesFit(n, dstStart, srcStart, dst->GetCapacity(), src->GetCapacity()))
        return;
    T* to = dst->GetValues() + dstStart;
    const T* from = src->GetValues() + srcStart;
    // Element by element, through T's copy assignment.
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
}

void Copy(Vector::VectorSet<Array::Array2dScalarReal64>* dst,
          const Vector::VectorSet<Array::Array2dScalarReal64>* src, int n, int dstStart,
          int srcStart)
{
    if (!dst || !src || !RangesFit(n, dstStart, srcStart, dst->GetCapacity(), src->GetCapacity()))
        return;
    std::vector<double> vector;
    for (int i = 0; i < n; ++i) {
        const double* from = src->GetVectorData(srcStart + i);
        // Only as many values as the shorter of the two vectors are copied; the rest of the
        // destination vector keeps its values.
        const int count = std::min(src->GetVectorLength(srcStart + i),
                                   dst->GetVectorLength(dstStart + i));
        // Through a copy, so that a set copied onto itself moves whole vectors.
        vector.assign(from, from + count);
        std::copy(vector.begin(), vector.end(), dst->GetVectorData(dstStart + i));
    }
}

template void Copy(ColumnTem<int>*, const ColumnTem<int>*, int, int, int);
template void Copy(ColumnTem<double>*, const ColumnTem<double>*, int, int, int);
template void Copy(ColumnTem<Oskavi::Quid>*, const ColumnTem<Oskavi::Quid>*, int, int, int);

} // namespace Column
} // namespace Core
} // namespace Oskavi
