#include "pipeline/CodebookReader.h"

#include "arrays/ArraySystem.h"
#include "arrays/ReadRaw.h"
#include "arrays/TableRead.h"
#include "encoders/RandomForest.h"
#include "features/PointDescriptorReader.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

const long long kHeaderBytes = 2048;

Array::Array2dScalarReal64* ReadTableCodebook(Util::IOBuffer* buffer)
{
    FeatureDefinition definition;
    definition.SetName("");
    std::unique_ptr<FeatureTable> table(new FeatureTable(definition, 0, 1));
    table->GetNames()[0] = "object";
    table->GetNames()[1] = "values";
    // A table the reader could not take whole (a header size, identifier
    // count and vector count that disagree, or text after a column's values)
    // is a damaged file: its vectors are not the codebook it was meant to
    // hold, so it gives no codewords.
    const bool whole = Core::Table::ReadFile(table.get(), buffer);
    const Array::Array2dScalarReal64* storage = table->Vectors().GetStorage();
    const std::int64_t width = storage->Width();
    const std::int64_t height = whole && storage->Data() ? storage->Height() : 0;
    std::unique_ptr<Array::Array2dScalarReal64> codebook(
        new Array::Array2dScalarReal64(width, height, 0, 0));
    if (!codebook->Data())
        return nullptr;
    for (std::int64_t r = 0; r < height && width > 0; ++r)
        std::memcpy(codebook->RowPtr(r), storage->RowPtr(r), width * sizeof(double));
    return codebook.release();
}

// The codebook of a file of the kind its first bytes tell.
Array::Array2dScalarReal64* ReadCodebookOfItsKind(Util::IOBuffer* buffer)
{
    char bytes[kHeaderBytes];
    buffer->Seek(0, 0);
    const long long read = std::max(0LL, buffer->Read(bytes, kHeaderBytes));
    buffer->Seek(0, 0);
    const std::string header(bytes, std::find(bytes, bytes + read, '\0'));

    if (Oskavi::StringStartsWith(header, "YORN1") || Oskavi::StringStartsWith(header, "BINDESC1")) {
        Array::Array2dScalarReal64* points = nullptr;
        Array::Array2dScalarReal64* descriptors = nullptr;
        ReadBINDESC1FromBuffer(points, descriptors, buffer, false, true);
        delete points;
        return descriptors;
    }
    // A raw array file is whatever its own header reader takes for one.
    if (Array::StartsWithRawHeader(bytes, read)) {
        Array::Array2dScalarReal64* codebook = nullptr;
        Array::ReadRawFile(codebook, buffer);
        return codebook;
    }
    return ReadTableCodebook(buffer);
}

} // namespace

Array::Array2dScalarReal64* ReadCodebookFromBuffer(Util::IOBuffer* buffer, bool* memoryRanOut)
{
    if (memoryRanOut)
        *memoryRanOut = false;
    if (!buffer)
        return nullptr;
    // Each reader gives no matrix when a block it asks for is refused, and
    // the allocator counts every refusal: a count that moved during the read
    // tells a codebook memory could not hold from a damaged file, and a
    // matrix read then is not taken as whole. Memory the system refuses to a
    // reader's own working store comes as std::bad_alloc.
    Array::ArraySystem& system = Array::ArraySystem::Instance();
    const std::int32_t refusals = system.RefusalCount();
    std::unique_ptr<Array::Array2dScalarReal64> codebook;
    bool refused = false;
    try {
        codebook.reset(ReadCodebookOfItsKind(buffer));
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    if (system.RefusalCount() != refusals)
        refused = true;
    if (refused)
        codebook.reset();
    if (memoryRanOut)
        *memoryRanOut = refused;
    return codebook.release();
}

int GetCodebookLength(const FeatureTable* table)
{
    if (!table)
        return 0;
    const int rows = std::min(table->GetSize(), table->GetRowsInAllColumns());
    if (rows < 1)
        return 0;
    const std::uint64_t low = table->Identifiers()[rows - 1].GetSecond() & 0xFFFFFFFFFFULL;
    if (low >= static_cast<std::uint64_t>(INT_MAX))
        return 0;
    return static_cast<int>(low) + 1;
}

FeatureTable* ReadCodebook_MatToFeatureTable(const Array::Array2dScalarReal64* matrix)
{
    if (!matrix || matrix->Width() > INT_MAX || matrix->Height() > INT_MAX)
        return nullptr;
    FeatureDefinition definition;
    definition.SetName("");
    const int rows = static_cast<int>(matrix->Height());
    const int width = static_cast<int>(matrix->Width());
    std::unique_ptr<FeatureTable> table(new FeatureTable(definition, rows, width));
    for (int r = 0; r < rows; ++r) {
        const Vector::VectorTem<double> row(width, const_cast<double*>(matrix->RowPtr(r)));
        if (!table->Add(Oskavi::Quid(0, static_cast<std::uint64_t>(r)), row))
            return nullptr;
    }
    return table.release();
}

FeatureTable* MakeFeatureTable(const RandomTreeTable* nodes)
{
    if (!nodes)
        return nullptr;
    const int rows = nodes->GetRowCount();
    std::unique_ptr<FeatureTable> table(
        new FeatureTable(FeatureDefinition(sRandomForestMarker), rows, 2));
    Vector::VectorTem<double> values(2);
    for (int r = 0; r < rows; ++r) {
        const int cw = nodes->CodeWords()[r];
        const std::uint64_t word = cw == -1 ? 0x8000000000000000ULL
                                            : static_cast<std::uint64_t>(static_cast<std::int64_t>(cw));
        values[0] = static_cast<double>(nodes->Dimensions()[r]);
        values[1] = nodes->Thresholds()[r];
        if (!table->Add(Oskavi::Quid(0, word), values))
            return nullptr;
    }
    return table.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
