/*
 * Implements the point table declared in PointDescriptorTable.h. The constructor names the five
 * scalar columns and names the descriptor column after the definition. AddPoint and
 * SetDescriptorLength fill the table. ExportToFile shifts each position to 1-based coordinates
 * plus the offset, packs the points into a new matrix and passes it, with a wrapped view of the
 * descriptor storage, to one of the writers through a staged buffer. ImportFromBuffer goes the
 * other way: it reads both matrices, appends the shifted points, then installs the descriptor
 * matrix as the column's storage.
 */
#include "features/PointDescriptorTable.h"

#include "arrays/MatCreate.h"
#include "features/PointDescriptorReader.h"
#include "features/PointDescriptorWriter.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstring>
#include <memory>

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
    // Column names in column order; the sixth name comes from the definition, so it follows
    // whatever definition the table was built with.
    const char* names[] = {"x", "y", "scale", "orientation", "cornerness"};
    for (int k = 0; k < 5; ++k)
        mNames[k] = names[k];
    mNames[5] = mDefinition.GetName();
}

PointDescriptorTable::~PointDescriptorTable() {}

int PointDescriptorTable::GetDescriptorLength() const
{
    // A constant-length set, or one with no capacity, reports its single length; otherwise row 0's
    // length stands for all rows.
    if (mColumn6.IsConstSize() || mColumn6.GetCapacity() == 0)
        return mColumn6.GetVectorLength();
    return mColumn6.GetVectorLength(0);
}

bool PointDescriptorTable::AddPoint(double x, double y, double scale, double orientation,
                                    double cornerness, const double* descriptor)
{
    if (!GrowForOneRow())
        return false;
    // The new row's index is the current size; mSize is raised only after every column is written,
    // so a reader never sees a row that is only half filled.
    const int row = mSize;
    mColumn1[row] = x;
    mColumn2[row] = y;
    mColumn3[row] = scale;
    mColumn4[row] = orientation;
    mColumn5[row] = cornerness;
    if (descriptor) {
        // The copy length is the row's own vector length, so the caller's array must hold at least
        // that many values.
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
    // The row count is kept from the old storage, or 0 when it has no data, so the table's rows
    // still have descriptor rows after the change.
    const std::int64_t rows = storage->Data() ? storage->Height() : 0;
    Matrix* matrix = new Matrix(length, rows, 0, 0);
    // On a failed allocation the old storage is left installed.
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
    // Rows are clamped to [0, capacity]: for example, mSize 10 with capacity 8 wraps 8 rows, and a
    // negative size wraps 0.
    const int rows = std::min(std::max(mSize, 0), mColumn6.GetCapacity());
    return new Matrix(GetDescriptorLength(), rows, 0, 0, const_cast<double*>(storage->Data()),
                      true);
}

bool PointDescriptorTable::ExportToFile(const Persistency::File& file, int offset,
                                        const std::string& format) const
{
    // Staged: a file left half-written by a failure must not pass for a result.
    std::unique_ptr<Util::IOBuffer> buffer(file.GetStagedWriteBuffer());
    if (!buffer)
        return false;
    // Every point is written; descriptor rows the storage lacks are written as
    // zeros by the writers (after their ERROR).
    int n = std::max(mSize, 0);
    // n is capped at the smallest capacity of the five scalar columns, so the loop below never
    // reads past any column's end.
    for (const Core::Table::DoubleColumn* column : {&mColumn1, &mColumn2, &mColumn3, &mColumn4,
                                                    &mColumn5})
        n = std::min(n, column->GetCapacity());
    std::unique_ptr<Matrix> points(Core::Matrix::MatCreate<Matrix>(n, 5));
    if (!points->Data())
        return false;
    const double border = offset;
    for (int i = 0; i < n; ++i) {
        double* row = points->RowPtr(i);
        // For example, x = 0 with offset 16 is written as 17.
        row[0] = (mColumn1[i] + 1.0) + border;
        row[1] = (mColumn2[i] + 1.0) + border;
        row[2] = mColumn3[i];
        row[3] = mColumn4[i];
        row[4] = mColumn5[i];
    }
    // This may hold fewer rows than n; the writers fill the missing rows with zeros.
    std::unique_ptr<Matrix> descriptors(GetWrappedDescriptorMatrix());
    const bool written =
        (format == "bindesc1" || format == "binary")
            ? WriteBINDESC1ToBuffer(buffer.get(), points.get(), descriptors.get(), "CIRCLE  ")
            : WriteYORN1ToBuffer(buffer.get(), points.get(), descriptors.get(), "CIRCLE");
    // The stream may still hold the last bytes: a full disk shows only when
    // they are pushed out.
    return written && buffer->Close();
}

PointDescriptorTable* PointDescriptorTable::ImportFromBuffer(const FeatureDefinition& definition,
                                                             Util::IOBuffer* buffer, int offset)
{
    if (!buffer) {
        LOG_ERROR(sLog, "ImportFromBuffer: no buffer to read points from");
        return nullptr;
    }
    Matrix* pointsRead = nullptr;
    Matrix* descriptorsRead = nullptr;
    // Both parts are requested, so a successful read yields both matrices; a descriptor matrix of
    // width 0 still counts as present.
    const std::string type =
        ReadBINDESC1FromBuffer(pointsRead, descriptorsRead, buffer, true, true);
    std::unique_ptr<Matrix> points(pointsRead);
    std::unique_ptr<Matrix> descriptors(descriptorsRead);
    // A read that failed has said why, and read no type to warn about.
    if (!points || !descriptors)
        return nullptr;
    // Only the first six bytes are compared, so both "CIRCLE" (YORN1) and "CIRCLE  " (BINDESC1)
    // pass without a warning.
    if (type.compare(0, 6, "CIRCLE") != 0)
        LOG_WARN(sLog, "Data type of file read is not CIRCLE, but '" << StringShownInMessage(type)
                                                                     << "'");
    LOG_DEBUG(sLog, "Loaded file: rows=" << points->Height() << "; cols=" << points->Width());

    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(definition));
    const double border = offset;
    for (std::int64_t i = 0; i < points->Height(); ++i) {
        const double* row = points->RowPtr(i);
        // A row that cannot be appended would shift every later descriptor
        // onto the wrong point, so the import fails instead.
        if (!table->AddPoint((row[0] - 1.0) - border, (row[1] - 1.0) - border, row[2], row[3],
                             row[4]))
            return nullptr;
    }
    // Set last, after every row is in place, so that descriptor row i pairs with table row i;
    // release hands ownership of the matrix to the column.
    table->Descriptors().SetStorage(descriptors.release());
    return table.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
