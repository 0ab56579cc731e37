#include "features/PointDescriptorTable.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Feature {

using Core::Table::DoubleColumn;
using Core::Table::InvalidColumn;
using Core::Table::VectorColumn;

log4cpp::Category& PointDescriptorTable::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.PointDescriptorTable");

PointDescriptorTable::PointDescriptorTable(const FeatureDefinition& definition)
    : Core::Table::InterestPointTable(DoubleColumn(), DoubleColumn(), DoubleColumn(),
                                      DoubleColumn(), DoubleColumn(), VectorColumn(true, 0, 0),
                                      InvalidColumn(), InvalidColumn(), InvalidColumn()),
      mDefinition(definition)
{
    const char* names[] = {"x", "y", "scale", "orientation", "cornerness"};
    for (int k = 0; k < 5; ++k)
        mNames[k] = names[k];
    mNames[5] = mDefinition.GetName();
}

PointDescriptorTable::~PointDescriptorTable() {}

int PointDescriptorTable::GetDescriptorLength() const
{
    if (mColumn6.IsConstSize() || mColumn6.GetCapacity() == 0)
        return mColumn6.GetVectorLength();
    return mColumn6.GetVectorLength(0);
}

bool PointDescriptorTable::AddPoint(double x, double y, double scale, double orientation,
                                    double cornerness, const double* descriptor)
{
    if (!GrowForOneRow())
        return false;
    const int row = mSize;
    mColumn1[row] = x;
    mColumn2[row] = y;
    mColumn3[row] = scale;
    mColumn4[row] = orientation;
    mColumn5[row] = cornerness;
    if (descriptor) {
        const int length = mColumn6.GetVectorLength(row);
        std::memcpy(mColumn6.GetVectorData(row), descriptor, length * sizeof(double));
    }
    ++mSize;
    return true;
}

bool PointDescriptorTable::SetDescriptorLength(int length)
{
    if (length < 0)
        return false;
    const Matrix* storage = mColumn6.GetStorage();
    const std::int64_t rows = storage->Data() ? storage->Height() : 0;
    Matrix* matrix = new Matrix(length, rows, 0, 0);
    if (!matrix->Data()) {
        delete matrix;
        return false;
    }
    mColumn6.SetStorage(matrix);
    return true;
}

PointDescriptorTable::Matrix* PointDescriptorTable::GetWrappedDescriptorMatrix() const
{
    const Matrix* storage = mColumn6.GetStorage();
    const int rows = std::min(std::max(mSize, 0), mColumn6.GetCapacity());
    return new Matrix(GetDescriptorLength(), rows, 0, 0, const_cast<double*>(storage->Data()),
                      true);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
