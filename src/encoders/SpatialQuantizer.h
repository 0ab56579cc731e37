#pragma once

// SpatialQuantizer: the root of the quantizer family. A quantizer turns the
// point table of one image, after its descriptors have been computed, into
// encoded vectors, one per spatial-pyramid cell in cell order (one per point
// for the closest-word quantizer), measured against a codebook that it loaded
// once from the codebook repository. The root owns the cell selectors; this
// file also holds what the family shares: loading a codebook part, the checks
// made before any encoding, the descriptor view, cell membership and the
// result set.
//
// Quantize returns a new vector set of constant vector length owned by the
// caller, or null after an ERROR: no table, no codebook loaded, a codebook
// without codewords, descriptors whose length differs from the codewords', or
// a table whose descriptor storage holds fewer rows than it has points.

#include "arrays/Array2dTem.h"
#include "arrays/InterestPointSelector.h"
#include "arrays/MatList.h"
#include "arrays/VectorSet.h"
#include "encoders/CodebookLocator.h"
#include "arrays/VectorQuantize.h"
#include "features/PointDescriptorTable.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "pipeline/CodebookProjectionSupport.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

class SpatialQuantizer
{
public:
    typedef Array::Array2dScalarReal64 Matrix;
    typedef Vector::VectorSet<Matrix> ResultSet;

    // One selector per cell of the pyramid text, each given the border: the
    // single cell "P1x1#0" for an empty text, the cells of a pyramid name, or
    // the text itself as a cell list. A text that MakePyramidSelectors
    // refuses (a cell the selector does not know, among others) throws the
    // selector's "Unknown pointSelector"; no quantizer is made then.
    SpatialQuantizer(std::string pyramid, int border);
    virtual ~SpatialQuantizer();
    SpatialQuantizer(const SpatialQuantizer&) = delete;
    SpatialQuantizer& operator=(const SpatialQuantizer&) = delete;

    // The root only says that it is not overridden (ERROR) and returns null.
    virtual ResultSet* Quantize(PointDescriptorTable* table, int width, int height);
    // The root only says that it is not overridden (ERROR).
    virtual void SetCodebook(Persistency::CodebookLocator& locator);

    int GetCellCount() const { return static_cast<int>(mSelectors.size()); }
    const std::vector<Geometry::InterestPointSelector*>& GetSelectors() const { return mSelectors; }

protected:
    // The cells every point lies in, in cell order: point i's cells are
    // cells[first[i]] .. cells[first[i + 1] - 1].
    struct CellMembership
    {
        std::vector<int> first;
        std::vector<int> cells;

        const int* Begin(std::int64_t i) const { return cells.data() + first[i]; }
        const int* End(std::int64_t i) const { return cells.data() + first[i + 1]; }
        int CountOf(std::int64_t i) const { return first[i + 1] - first[i]; }
    };

    // Point i lies in cell c when the cell's selector accepts the point's x and
    // y, truncated toward zero, in an image area of width x height; a position
    // that no int holds lies in no cell. Asked once per point and cell, before
    // any encoding.
    CellMembership FindCells(const PointDescriptorTable& table, int width, int height) const;
    // The same membership by cell: for every cell, its points in row order.
    std::vector<std::vector<int>> FindPointsOfCells(const PointDescriptorTable& table, int width,
                                                    int height) const;

    // The checks shared by every Quantize; on success the view of the table's
    // descriptors (one row per point, no copy). The codeword length is
    // compared only when the table has points: an empty table has nothing to
    // compare and encodes with the codebook's length.
    std::unique_ptr<Matrix> PrepareDescriptors(const PointDescriptorTable* table,
                                               const Matrix* codebook,
                                               log4cpp::Category& log) const;

    // Loads one part of the codebook: sets the locator's type, asks whether
    // the part exists (when not: ERROR notFound, in the quantizer's category)
    // and keeps the last matrix of the list, deleting the others. A new matrix
    // owned by the caller, or null after an ERROR.
    static Matrix* LoadCodebookPart(Persistency::CodebookLocator& locator, const std::string& type,
                                    const char* notFound, log4cpp::Category& log);
    // The part "codebook" into the field, which keeps what it held when the
    // part cannot be loaded (ERROR "Codebook not found" when it is missing);
    // true when it was loaded.
    static bool LoadCodebook(Matrix*& codebook, Persistency::CodebookLocator& locator,
                             log4cpp::Category& log);

    // A new empty result set of vectors of `length` values with room for
    // `capacity` of them; null after an ERROR when the length is no int.
    static ResultSet* NewResultSet(std::int64_t length, int capacity, log4cpp::Category& log);
    // Appends a copy of vector (the set's length of values), doubling the
    // capacity when full; false after an ERROR when memory runs out.
    static bool AppendVector(ResultSet& set, const double* vector, log4cpp::Category& log);
    // A new result set holding one zero vector of `length` values per cell;
    // null after an ERROR.
    ResultSet* NewZeroVectorPerCell(std::int64_t length, log4cpp::Category& log) const;

    // The residual encoders (VLAD, SDC) give each point's residual to its four
    // nearest codewords, as the four passes of FourNearest choose them: calls
    // addPass(point, chosen, weight) for the four of every point that lies in
    // a cell, nearest first, with the weights 1, 1/2, 1/4 and 1/8. Distances
    // are measured in blocks of points (at most 10,000, and 20,000,000
    // distances); after each block's distances it logs
    // DEBUG label " (matrix) took: " and the time, after each block label
    // " (piece) took: ", the time and the number of cells. False when a
    // block's distances cannot be had.
    template <class AddPass>
    bool ForFourNearest(const Matrix& descriptors, const Matrix& codebook,
                        const CellMembership& membership, Timer& timer, const char* label,
                        log4cpp::Category& log, AddPass addPass) const
    {
        const std::int64_t n = static_cast<std::int64_t>(membership.first.size()) - 1;
        const std::int64_t k = codebook.Height();
        const std::int64_t block = Core::Matrix::VectorQuantizeBlockRows(k);
        for (std::int64_t start = 0; start < n; start += block) {
            const std::int64_t rows = std::min(block, n - start);
            std::unique_ptr<Matrix> distances =
                BlockDistances(const_cast<Matrix*>(&descriptors), start, rows, &codebook);
            if (!distances)
                return false;
            LOG_DEBUG(log, label << " (matrix) took: " << timer.SplitTimeStr(1.0));
            for (std::int64_t i = 0; i < rows; ++i) {
                const std::int64_t point = start + i;
                if (membership.CountOf(point) == 0)
                    continue;
                std::int64_t nearest[4];
                FourNearest(distances->RowPtr(i), k, nearest);
                double weight = 1.0;
                for (int pass = 0; pass < 4; ++pass) {
                    addPass(point, nearest[pass], weight);
                    weight *= 0.5;
                }
            }
            distances.reset();
            LOG_DEBUG(log, label << " (piece) took: " << timer.SplitTimeStr(1.0) << " "
                                 << GetCellCount());
        }
        return true;
    }

    // v <- -sqrt(|v|) for v < 0, sqrt(v) otherwise.
    static void SignedSquareRoot(double* values, std::int64_t n);
    // Multiplies by 1 / sqrt(sum of squares); an all-zero run stays as it is.
    static void L2Normalize(double* values, std::int64_t n);

    std::vector<Geometry::InterestPointSelector*> mSelectors;

private:
    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
