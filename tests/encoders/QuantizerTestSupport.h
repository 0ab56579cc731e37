#pragma once

// Helpers of the codebook repository and quantizer tests: codebook parts
// written into a "Codebooks" folder of a temporary working folder, point
// tables built from positions and descriptors, and result sets read back.

#include "arrays/Array2dTem.h"
#include "arrays/VectorSet.h"
#include "encoders/CodebookLocator.h"
#include "features/PointDescriptorTable.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace LumivexTest {

typedef std::vector<std::vector<double>> Rows;
typedef Oskavi::Core::Array::Array2dScalarReal64 Matrix;
typedef Oskavi::Core::Vector::VectorSet<Matrix> ResultSet;

// A raw array file holding the arrays, all of one size, in one record.
inline std::string RawListBytes(const std::vector<Rows>& arrays)
{
    const size_t height = arrays.empty() ? 0 : arrays[0].size();
    const size_t width = height == 0 ? 0 : arrays[0][0].size();
    char header[201] = {};
    std::snprintf(header, sizeof(header),
                  "version: 1, binary: 1, type: real64, elemSize: 1, width: %zu, height: %zu, "
                  "nr: %zu",
                  width, height, arrays.size());
    std::string bytes(header, 200);
    for (const Rows& rows : arrays) {
        for (const std::vector<double>& row : rows)
            bytes.append(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(double));
    }
    return bytes;
}

// A fresh working folder, for the life of the object, with an empty
// "Codebooks" folder in it.
class CodebookFolder
{
public:
    CodebookFolder() : mCwd(mDir.Path()) { std::filesystem::create_directory("Codebooks"); }

    // Codebooks/<name>.<type>.raw holding the arrays.
    void WritePart(const std::string& name, const std::string& type, const std::vector<Rows>& arrays)
    {
        WriteFile(name + "." + type + ".raw", RawListBytes(arrays));
    }
    void WriteFile(const std::string& fileName, const std::string& bytes)
    {
        WriteWholeFile(mDir.File("Codebooks/" + fileName), bytes);
    }

    // Protocol "file", no host, data set "direct": names relative to the
    // working folder.
    static Oskavi::Persistency::CodebookLocator Locator(const std::string& name,
                                                        const std::string& type = "")
    {
        return Oskavi::Persistency::CodebookLocator("file:", "direct", name, type);
    }

private:
    TempDir mDir;
    ScopedWorkingDir mCwd;
};

// A point table with one row per position, holding the descriptors (rows of
// equal length).
inline std::unique_ptr<Oskavi::Core::Feature::PointDescriptorTable>
TableOf(const std::vector<std::vector<double>>& positions, const Rows& descriptors)
{
    std::unique_ptr<Oskavi::Core::Feature::PointDescriptorTable> table(
        new Oskavi::Core::Feature::PointDescriptorTable(
            Oskavi::Core::Feature::FeatureDefinition("test")));
    const int length = descriptors.empty() ? 0 : static_cast<int>(descriptors[0].size());
    table->SetDescriptorLength(length);
    for (size_t i = 0; i < positions.size(); ++i)
        table->AddPoint(positions[i][0], positions[i][1], 1.0, 0.0, 0.0, descriptors[i].data());
    return table;
}

// The same point repeated n times at (x, y).
inline std::vector<std::vector<double>> Repeated(size_t n, double x, double y)
{
    return std::vector<std::vector<double>>(n, std::vector<double>{x, y});
}

// The vectors of a result set, in order.
inline Rows VectorsOf(const ResultSet& set)
{
    Rows vectors;
    for (int i = 0; i < set.GetSize(); ++i) {
        const double* data = set.GetVectorData(i);
        vectors.emplace_back(data, data + set.GetVectorLength(i));
    }
    return vectors;
}

inline double EuclideanLength(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x * x;
    return std::sqrt(sum);
}

} // namespace LumivexTest
