/*
 * Holds what the codebook quantizers share: one owned selector per pyramid cell, built from the
 * pyramid text, and the helpers that a Quantize calls in turn. PrepareDescriptors checks the table
 * and the codebook, FindCells lists each point's cells, NewZeroVectorPerCell makes the result, and
 * SignedSquareRoot and L2Normalize finish each vector. LoadCodebook keeps the last matrix of the
 * "codebook" part, and AppendVector grows a result set one vector at a time. The base Quantize and
 * SetCodebook only log ERROR.
 */
#include "encoders/SpatialQuantizer.h"

#include "encoders/CodebookDispatcher.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "pipeline/PyramidCells.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// A point position truncated toward zero, when an int holds it. A position
// beyond the int range (or not a number) has no pixel, and its point lies in
// no cell.
bool TruncatedPosition(double value, int& position)
{
    // The bounds are widened by one, so any value that truncates into the int range passes: -0.7
    // gives 0 and INT_MAX + 0.5 gives INT_MAX. NaN fails every comparison.
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0))
        return false;
    position = static_cast<int>(value);
    return true;
}

} // namespace

log4cpp::Category& SpatialQuantizer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.SpatialQuantizer");

SpatialQuantizer::SpatialQuantizer(std::string pyramid, int border)
{
    std::string refusal;
    // MakePyramidSelectors fills refusal when the pyramid text cannot be used; the refusal's own
    // wording is then dropped.
    mSelectors = MakePyramidSelectors(pyramid, border, refusal);
    // The quantizer's callers know the selector's own text alone.
    if (!refusal.empty())
        throw Geometry::InterestPointSelector::sUnknownText;
}

SpatialQuantizer::~SpatialQuantizer()
{
    for (Geometry::InterestPointSelector* selector : mSelectors)
        delete selector;
}

SpatialQuantizer::ResultSet* SpatialQuantizer::Quantize(PointDescriptorTable*, int, int)
{
    LOG_ERROR(sLog, "Quantize not instantiated");
    return nullptr;
}

void SpatialQuantizer::SetCodebook(Persistency::CodebookLocator&)
{
    LOG_ERROR(sLog, "SetCodebook not instantiated");
}

SpatialQuantizer::CellMembership SpatialQuantizer::FindCells(const PointDescriptorTable& table,
                                                             int width, int height) const
{
    const int n = std::max(table.GetSize(), 0);
    // Compressed layout: point i's cells run from cells[first[i]] up to cells[first[i + 1]], so
    // first has n + 1 entries. A point in cells 0 and 2, followed by one in no cell, gives first
    // {0, 2, 2} and cells {0, 2}.
    CellMembership membership;
    membership.first.reserve(static_cast<size_t>(n) + 1);
    membership.first.push_back(0);
    const int cellCount = GetCellCount();
    for (int i = 0; i < n; ++i) {
        int x = 0;
        int y = 0;
        // A position an int cannot hold leaves the point in no cell, with an empty range.
        if (TruncatedPosition(table.X()[i], x) && TruncatedPosition(table.Y()[i], y)) {
            for (int c = 0; c < cellCount; ++c) {
                // The selector of cell c decides from the truncated pixel and the image size.
                if (mSelectors[c]->Accept(x, y, width, height))
                    membership.cells.push_back(c);
            }
        }
        membership.first.push_back(static_cast<int>(membership.cells.size()));
    }
    return membership;
}

std::vector<std::vector<int>> SpatialQuantizer::FindPointsOfCells(const PointDescriptorTable& table,
                                                                 int width, int height) const
{
    const CellMembership membership = FindCells(table, width, height);
    std::vector<std::vector<int>> points(mSelectors.size());
    // The point count comes from the membership: one less than its number of offsets.
    const std::int64_t n = static_cast<std::int64_t>(membership.first.size()) - 1;
    for (std::int64_t i = 0; i < n; ++i) {
        // Points are visited in order, so each cell's list is ascending.
        for (const int* c = membership.Begin(i); c != membership.End(i); ++c)
            points[*c].push_back(static_cast<int>(i));
    }
    return points;
}

std::unique_ptr<SpatialQuantizer::Matrix>
SpatialQuantizer::PrepareDescriptors(const PointDescriptorTable* table, const Matrix* codebook,
                                     log4cpp::Category& log) const
{
    if (!table) {
        LOG_ERROR(log, "Quantize: no point table");
        return nullptr;
    }
    if (!codebook) {
        LOG_ERROR(log, "Quantize: no codebook loaded");
        return nullptr;
    }
    if (codebook->Height() < 1) {
        LOG_ERROR(log, "Quantize: the codebook has no codewords");
        return nullptr;
    }
    if (codebook->Width() < 1) {
        LOG_ERROR(log, "Quantize: the codewords have no values");
        return nullptr;
    }
    std::unique_ptr<Matrix> descriptors(table->GetWrappedDescriptorMatrix());
    const int n = std::max(table->GetSize(), 0);
    // More descriptor rows than points are accepted; only the first n are read.
    if (descriptors->Height() < n) {
        LOG_ERROR(log, "Quantize: the table has " << n << " points but only "
                                                  << descriptors->Height() << " descriptors");
        return nullptr;
    }
    // An empty table passes with any descriptor width.
    if (n > 0 && descriptors->Width() != codebook->Width()) {
        LOG_ERROR(log, "Quantize: codewords of length " << codebook->Width()
                                                        << " and descriptors of length "
                                                        << descriptors->Width() << " differ");
        return nullptr;
    }
    return descriptors;
}

SpatialQuantizer::Matrix* SpatialQuantizer::LoadCodebookPart(Persistency::CodebookLocator& locator,
                                                             const std::string& type,
                                                             const char* notFound,
                                                             log4cpp::Category& log)
{
    // The locator keeps this type after the call.
    locator.SetType(type);
    Persistency::CodebookDispatcher dispatcher;
    if (!dispatcher.Exists(locator)) {
        LOG_ERROR(log, notFound);
        return nullptr;
    }
    std::unique_ptr<Core::Matrix::MatList> list(dispatcher.Get(locator));
    Matrix* last = nullptr;
    // Only the last matrix survives. It is popped before the rest are deleted, so the list no
    // longer holds it when the list is freed.
    if (list && !list->empty()) {
        last = list->back();
        list->pop_back();
        for (Matrix* other : *list)
            delete other;
    }
    if (!last)
        LOG_ERROR(log, "SetCodebook: no matrix could be read from "
                           << NameShownInMessage(locator.ToString()));
    return last;
}

bool SpatialQuantizer::LoadCodebook(Matrix*& codebook, Persistency::CodebookLocator& locator,
                                    log4cpp::Category& log)
{
    Matrix* loaded = LoadCodebookPart(locator, "codebook", "Codebook not found", log);
    if (!loaded)
        return false;
    // The old codebook is replaced only after a new one has been read; a failure keeps it.
    delete codebook;
    codebook = loaded;
    return true;
}

SpatialQuantizer::ResultSet* SpatialQuantizer::NewResultSet(std::int64_t length, int capacity,
                                                            log4cpp::Category& log)
{
    // A result vector's length is an int, so longer ones are refused; a negative capacity becomes
    // 0.
    if (length < 0 || length > INT_MAX) {
        LOG_ERROR(log, "Quantize: vectors of " << length << " values cannot be held");
        return nullptr;
    }
    return new ResultSet(true, static_cast<int>(length), std::max(capacity, 0));
}

bool SpatialQuantizer::AppendVector(ResultSet& set, const double* vector, log4cpp::Category& log)
{
    const int size = set.GetSize();
    if (size >= set.GetCapacity()) {
        // Capacity doubles, starting at 1 and capped at INT_MAX, so 3 becomes 6. A full set of
        // INT_MAX vectors cannot grow, since grown then equals size.
        const int grown = size > INT_MAX / 2 ? INT_MAX : std::max(2 * size, 1);
        if (grown <= size || !set.Reserve(grown, true)) {
            LOG_ERROR(log, "Quantize: no memory for " << size + 1 << " result vectors");
            return false;
        }
    }
    const int length = set.GetVectorLength();
    // Vectors of zero length are not copied.
    if (length > 0)
        std::memcpy(set.GetVectorData(size), vector, static_cast<size_t>(length) * sizeof(double));
    set.SetSize(size + 1);
    return true;
}

SpatialQuantizer::ResultSet* SpatialQuantizer::NewZeroVectorPerCell(std::int64_t length,
                                                                    log4cpp::Category& log) const
{
    std::unique_ptr<ResultSet> result(NewResultSet(length, GetCellCount(), log));
    if (!result)
        return nullptr;
    // Guards against a set that got less room than was asked for.
    if (result->GetCapacity() < GetCellCount()) {
        LOG_ERROR(log, "Quantize: no memory for " << GetCellCount() << " vectors of " << length
                                                  << " values");
        return nullptr;
    }
    for (int c = 0; c < GetCellCount(); ++c)
        std::fill(result->GetVectorData(c), result->GetVectorData(c) + length, 0.0);
    // Every vector is zeroed before the size counts it.
    result->SetSize(GetCellCount());
    return result.release();
}

void SpatialQuantizer::SignedSquareRoot(double* values, std::int64_t n)
{
    for (std::int64_t j = 0; j < n; ++j) {
        const double v = values[j];
        // The sign is kept: -4 gives -2, and 9 gives 3.
        values[j] = v < 0.0 ? -std::sqrt(std::fabs(v)) : std::sqrt(std::fabs(v));
    }
}

void SpatialQuantizer::L2Normalize(double* values, std::int64_t n)
{
    double sum = 0.0;
    for (std::int64_t j = 0; j < n; ++j)
        sum += values[j] * values[j];
    // An all-zero vector is left as it is rather than divided by zero; {3, 4} becomes {0.6, 0.8}.
    if (sum == 0.0)
        return;
    const double factor = 1.0 / std::sqrt(sum);
    for (std::int64_t j = 0; j < n; ++j)
        values[j] *= factor;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
