#pragma once

// PointDescriptorTable: the table in which interest points travel through the
// system. Every detector returns one with a row per point; every descriptor
// computation fills its descriptor storage with one vector per row; the point
// file export and import turn it into and out of YORN1 and BINDESC1 files.
//
// Columns: 1 "x", 2 "y" (0-based pixel position in the image the detector was
// given), 3 "scale", 4 "orientation", 5 "cornerness", 6 the descriptors (named
// after the feature definition's bare name), a constant-length vector set
// whose storage matrix holds descriptor i in row i; 7 to 9 are placeholders.
//
// Rows are appended with AddPoint. Descriptor computations either call
// SetDescriptorLength and write every row, or install a matrix of their own
// (one row per point) with Descriptors().SetStorage(matrix).
//
// Point/descriptor files hold 1-based positions in the whole image: the export
// writes x + 1 + offset and y + 1 + offset, where offset is the border the
// pipeline cut off each side of the image, and the import subtracts both.
// A loaded position that is written again so passes through x - 1 + 1 in
// doubles, which gives x back only where the step of 1 is exact: a position
// below 1 comes back rounded to the spacing of doubles near 1 (0.3 as
// 0.30000000000000004, 1e-17 as 0), and one of 2^53 or more, where doubles
// lie 2 or more apart, may come back as its neighbour. The file's values are
// kept as they are otherwise.
//
// The table owns its columns, the descriptor storage and its definition. It
// cannot be copied.

#include "arrays/Array2dTem.h"
#include "arrays/FeatureDefinition.h"
#include "arrays/TableTem.h"
#include "foundation/IOBuffer.h"
#include "foundation/PersistencyFile.h"

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

class PointDescriptorTable : public Core::Table::InterestPointTable
{
public:
    typedef Array::Array2dScalarReal64 Matrix;

    explicit PointDescriptorTable(const FeatureDefinition& definition);
    ~PointDescriptorTable() override;

    const FeatureDefinition& GetDefinition() const { return mDefinition; }
    void SetDefinition(const FeatureDefinition& definition) { mDefinition = definition; }

    Core::Table::DoubleColumn& X() { return mColumn1; }
    Core::Table::DoubleColumn& Y() { return mColumn2; }
    Core::Table::DoubleColumn& Scale() { return mColumn3; }
    Core::Table::DoubleColumn& Orientation() { return mColumn4; }
    Core::Table::DoubleColumn& Cornerness() { return mColumn5; }
    Core::Table::VectorColumn& Descriptors() { return mColumn6; }
    const Core::Table::DoubleColumn& X() const { return mColumn1; }
    const Core::Table::DoubleColumn& Y() const { return mColumn2; }
    const Core::Table::DoubleColumn& Scale() const { return mColumn3; }
    const Core::Table::DoubleColumn& Orientation() const { return mColumn4; }
    const Core::Table::DoubleColumn& Cornerness() const { return mColumn5; }
    const Core::Table::VectorColumn& Descriptors() const { return mColumn6; }

    // Values per descriptor (for a variable-length set: of descriptor 0).
    int GetDescriptorLength() const;

    // Appends a row. A full table first doubles the capacity of every column
    // (1 for an empty table), keeping its rows; when that fails (the column
    // has logged why) nothing is appended and the result is false. With a
    // descriptor, GetDescriptorLength() values of it are copied into the row's
    // storage.
    bool AddPoint(double x, double y, double scale, double orientation, double cornerness,
                  const double* descriptor = nullptr);

    // Replaces the descriptor storage by a new matrix of `length` columns and
    // as many rows as the storage had (values not kept), leaving the rows of
    // the table. False, with the storage as it was, when the matrix cannot be
    // allocated.
    bool SetDescriptorLength(int length);

    // A new matrix, owned by the caller, that wraps the descriptor storage
    // without copying it: one column per descriptor value, one row per table
    // row that has storage. Valid while the storage is not replaced.
    Matrix* GetWrappedDescriptorMatrix() const;

    // Writes the table to the file: BINDESC1 (region type "CIRCLE  ") for the
    // format "bindesc1" or "binary", YORN1 ("CIRCLE") for any other text. The
    // table is not changed. False when the file yields no write buffer, not
    // every byte could be written or the file could not be completed (all
    // logged at ERROR). A local file takes the new contents only once they
    // are complete: after a failure it holds what it held before.
    bool ExportToFile(const Persistency::File& file, int offset, const std::string& format) const;

    // Reads a point/descriptor file of either format from the buffer into a
    // new table made from the definition, owned by the caller; the buffer
    // stays the caller's. Null when the buffer holds no readable file (the
    // reader logs why, and nothing else is logged). A file of another region
    // type than circles is read after a WARN.
    // A YORN1 line of another region type throws the reader's text
    // "Unsupported serialization type!".
    static PointDescriptorTable* ImportFromBuffer(const FeatureDefinition& definition,
                                                  Util::IOBuffer* buffer, int offset);

private:
    static log4cpp::Category& sLog;

    FeatureDefinition mDefinition;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
