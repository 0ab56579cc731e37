/*
 * Makes one point table's descriptor storage from the per-channel matrices or per-channel tables,
 * joined side by side. SetChannelDescriptors takes over the matrices, and MergeChannelTables keeps
 * the first table and deletes the rest. Both fall back to InstallEmptyDescriptors when there is
 * nothing to join or the join fails.
 */
#include "features/ChannelDescriptors.h"

#include "arrays/ArrayCreate.h"
#include "arrays/MatConcatenateHorizontal.h"

#include <algorithm>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Matrix;

// The matrices side by side as a new matrix owned by the caller; null when
// one is missing or they cannot be joined (logged by the join).
Matrix* Join(const std::vector<Matrix*>& matrices)
{
    // A single null aborts the join before any concatenation is tried.
    for (const Matrix* m : matrices)
        if (!m)
            return nullptr;
    return Core::Matrix::MatConcatenateHorizontal(matrices);
}

} // namespace

void InstallEmptyDescriptors(PointDescriptorTable* table)
{
    // std::max turns a negative table size into zero rows.
    table->Descriptors().SetStorage(
        Array::ArrayCreate<Matrix>(0, std::max(table->GetSize(), 0), 0, 0));
}

void SetChannelDescriptors(PointDescriptorTable* table, std::vector<Matrix*>& matrices)
{
    Matrix* storage = nullptr;
    if (matrices.size() == 1) {
        // A lone matrix becomes the storage as it is, so it must not be deleted here.
        storage = matrices.front();
    } else if (!matrices.empty()) {
        storage = Join(matrices);
        // The inputs are deleted whether or not the join succeeded, because the join builds a new
        // matrix.
        for (Matrix* m : matrices)
            delete m;
    }
    matrices.clear();
    if (storage)
        table->Descriptors().SetStorage(storage);
    else
        InstallEmptyDescriptors(table);
}

PointDescriptorTable* MergeChannelTables(std::vector<PointDescriptorTable*>& tables)
{
    if (tables.empty())
        return nullptr;
    // A null first table leads to a null return, while the other tables are still deleted.
    std::unique_ptr<PointDescriptorTable> first(tables.front());
    if (first && tables.size() > 1) {
        std::vector<Matrix*> storages;
        for (PointDescriptorTable* t : tables)
            storages.push_back(t ? t->Descriptors().GetStorage() : nullptr);
        Matrix* joined = Join(storages);
        if (joined)
            first->Descriptors().SetStorage(joined);
        else
            InstallEmptyDescriptors(first.get());
    }
    // The loop starts at 1 because the first table is handed back to the caller.
    for (size_t k = 1; k < tables.size(); ++k)
        delete tables[k];
    tables.clear();
    return first.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
