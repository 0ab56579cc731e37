/*
 * Reads a point/descriptor file through the system's buffer and BINDESC1 reader, and copies each
 * returned matrix into nested vectors, one per row.
 */
#include "support/PointFileSupport.h"

#include "features/PointDescriptorReader.h"
#include "foundation/IOBufferFile.h"

#include <memory>

namespace LumivexTest {

namespace {

typedef Oskavi::Core::Array::Array2dScalarReal64 Matrix;

std::vector<std::vector<double>> Rows(const Matrix& matrix)
{
    std::vector<std::vector<double>> rows;
    for (std::int64_t r = 0; r < matrix.Height(); ++r) {
        const double* row = matrix.RowPtr(r);
        rows.emplace_back(row, row + matrix.Width());
    }
    return rows;
}

} // namespace

PointFileContents ReadPointFile(const std::string& path)
{
    PointFileContents contents;
    Oskavi::Util::IOBufferFile buffer(path, true, false, false);
    // An unopenable file leaves both lists empty.
    if (!buffer.Valid()) {
        contents.regionType = "<absent>";
        return contents;
    }
    Matrix* points = nullptr;
    Matrix* descriptors = nullptr;
    contents.regionType =
        Oskavi::Core::Feature::ReadBINDESC1FromBuffer(points, descriptors, &buffer, true, true);
    // Owned here once the reader has set them; either may stay null, leaving its list empty.
    std::unique_ptr<Matrix> ownedPoints(points);
    std::unique_ptr<Matrix> ownedDescriptors(descriptors);
    if (ownedPoints)
        contents.points = Rows(*ownedPoints);
    if (ownedDescriptors) {
        contents.descriptors = Rows(*ownedDescriptors);
        // Stays 0 when the file gives no descriptor matrix.
        contents.descriptorLength = static_cast<int>(ownedDescriptors->Width());
    }
    return contents;
}

} // namespace LumivexTest
