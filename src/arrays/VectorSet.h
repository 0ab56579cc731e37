#pragma once

// VectorSet: many vectors kept in the rows of one matrix. A constant set (the
// only kind the system makes) holds vector i in storage row i, every vector
// vectorLength values long; it is the descriptor column of every table and
// the form in which point/descriptor files are read and written. A variable
// set gives every vector an offset from the first value of row 0 and a length
// of its own; it starts with vector i in row i, vectorLength values long.
//
// The set owns its storage (and the offset and length arrays) and frees them
// when it goes, so it cannot be copied; it can be moved. The capacity is the
// number of vectors the storage has room for; size is the number of vectors
// the set itself counts as in use (tables keep their own row count).

#include "arrays/Array2dTem.h"
#include "arrays/SetPart.h"
#include "arrays/VectorTem.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace Oskavi {
namespace Core {
namespace Vector {

template <class ArrayT>
class VectorSet
{
public:
    typedef ArrayT StorageType;
    typedef Array::Array2dTem<int, 1, int> IndexArray;
    static constexpr bool sIsPlaceholder = false;

    VectorSet(bool constSize, int vectorLength, int capacity)
        : mConstSize(constSize), mVectorLength(std::max(vectorLength, 0)), mCapacity(0),
          mSize(0), mStorage(nullptr), mStart(nullptr), mLength(nullptr)
    {
        if (capacity < 0)
            capacity = 0;
        AllocateBlocks(capacity, mStorage, mStart, mLength);
        if (!Usable(mStorage, mStart, mLength)) {
            // The allocator has said why; the set starts empty instead.
            FreeBlocks(mStorage, mStart, mLength);
            capacity = 0;
            AllocateBlocks(0, mStorage, mStart, mLength);
        }
        mCapacity = capacity;
        if (!mConstSize)
            LayOutRows(0);
    }

    VectorSet(VectorSet&& other) noexcept
        : mConstSize(other.mConstSize), mVectorLength(other.mVectorLength),
          mCapacity(other.mCapacity), mSize(other.mSize), mStorage(other.mStorage),
          mStart(other.mStart), mLength(other.mLength)
    {
        other.mCapacity = 0;
        other.mSize = 0;
        other.mStorage = nullptr;
        other.mStart = nullptr;
        other.mLength = nullptr;
    }

    VectorSet(const VectorSet&) = delete;
    VectorSet& operator=(const VectorSet&) = delete;
    VectorSet& operator=(VectorSet&&) = delete;

    virtual ~VectorSet() { FreeBlocks(mStorage, mStart, mLength); }

    bool IsConstSize() const { return mConstSize; }
    int GetVectorLength() const { return mVectorLength; }
    int GetCapacity() const { return mCapacity; }
    int GetSize() const { return mSize; }
    void SetSize(int size) { mSize = size; }
    ArrayT* GetStorage() { return mStorage; }
    const ArrayT* GetStorage() const { return mStorage; }

    // The number of values of vector i.
    int GetVectorLength(int i) const { return mConstSize ? mVectorLength : *mLength->PixelPtr(i, 0); }

    // The first value of vector i; i is not checked.
    double* GetVectorData(int i)
    {
        if (mConstSize)
            return mStorage->RowPtr(i);
        return mStorage->RowPtr(0) + *mStart->PixelPtr(i, 0);
    }
    const double* GetVectorData(int i) const
    {
        return const_cast<VectorSet*>(this)->GetVectorData(i);
    }

    // Copies v into vector i: as many values as vector i has, or as v holds
    // when v is shorter (the rest of vector i is left as it was).
    void Set(int i, const VectorTem<double>& v)
    {
        const int n = std::min(GetVectorLength(i), v.Size());
        if (n > 0)
            std::memmove(GetVectorData(i), v.Data(), n * sizeof(double));
    }

    // Gives the storage room for n vectors; with copy the first min(n, old
    // capacity) vectors are kept. When the new storage cannot be had (the
    // allocator logs why) the set stays as it was and the result is false.
    bool Reserve(int n, bool copy)
    {
        if (n == mCapacity)
            return true;
        if (n < 0)
            return false;
        ArrayT* storage = nullptr;
        IndexArray* start = nullptr;
        IndexArray* length = nullptr;
        AllocateBlocks(n, storage, start, length);
        if (!Usable(storage, start, length)) {
            FreeBlocks(storage, start, length);
            return false;
        }
        const int keep = std::min(n, mCapacity);
        if (copy) {
            const std::size_t rowBytes = static_cast<std::size_t>(mVectorLength) * sizeof(double);
            for (int i = 0; i < keep && rowBytes > 0; ++i)
                std::memcpy(storage->RowPtr(i), mStorage->RowPtr(i), rowBytes);
            if (!mConstSize) {
                Array::SetPart(start, mStart, 0, 0, keep, 1, 0, 0);
                Array::SetPart(length, mLength, 0, 0, keep, 1, 0, 0);
            }
        }
        FreeBlocks(mStorage, mStart, mLength);
        mStorage = storage;
        mStart = start;
        mLength = length;
        mCapacity = n;
        if (!mConstSize)
            LayOutRows(copy ? keep : 0);
        if (mSize > mCapacity)
            mSize = mCapacity;
        return true;
    }

    // Frees the storage and adopts matrix, which the set owns from then on. A
    // constant set takes the matrix's width as its vector length and its
    // height as its capacity (a matrix whose block could not be allocated
    // counts as holding no rows). A variable set cannot reinterpret a new
    // matrix and says so. A null matrix changes nothing.
    void SetStorage(ArrayT* matrix)
    {
        if (!matrix || matrix == mStorage)
            return;
        delete mStorage;
        mStorage = matrix;
        if (mConstSize) {
            mVectorLength = static_cast<int>(matrix->Width());
            mCapacity = matrix->Data() ? static_cast<int>(matrix->Height()) : 0;
        } else {
            std::cout << "SetStorage: warning: only works on const size" << std::endl;
        }
    }

    // Writes vectors from .. to - 1 (to = -1: up to the size) to standard output.
    virtual void Dump(int from, int to) const { Dump(from, to, std::cout); }

    virtual std::ostream& Dump(int from, int to, std::ostream& os) const
    {
        if (to == -1)
            to = mSize;
        const int end = std::max(to, from);
        os << "Dumping VectorSet from " << from << " to " << end << " (set size=" << mSize
           << ", capacity=" << mCapacity << ")" << std::endl;
        for (int i = std::max(from, 0); i < std::min(end, mCapacity); ++i) {
            os << "  " << i << " = (";
            DumpVector(os, i);
            os << ")" << std::endl;
        }
        os << std::endl;
        return os;
    }

    // The values of vector i separated by "," (no brackets); i must be below
    // the capacity.
    void DumpVector(std::ostream& os, int i) const
    {
        const double* data = GetVectorData(i);
        const int n = GetVectorLength(i);
        for (int j = 0; j < n; ++j) {
            if (j > 0)
                os << ",";
            os << data[j];
        }
    }

    // The entry of row r as a table dump prints it.
    void DumpRow(std::ostream& os, int r) const
    {
        os << "(";
        DumpVector(os, r);
        os << ")";
    }

private:
    void AllocateBlocks(int capacity, ArrayT*& storage, IndexArray*& start,
                        IndexArray*& length) const
    {
        storage = new ArrayT(mVectorLength, capacity, 0, 0);
        if (!mConstSize) {
            start = new IndexArray(capacity, 1, 0, 0);
            length = new IndexArray(capacity, 1, 0, 0);
        }
    }

    bool Usable(const ArrayT* storage, const IndexArray* start, const IndexArray* length) const
    {
        return storage->Data() && (mConstSize || (start->Data() && length->Data()));
    }

    static void FreeBlocks(ArrayT*& storage, IndexArray*& start, IndexArray*& length)
    {
        delete start;
        delete length;
        delete storage;
        start = nullptr;
        length = nullptr;
        storage = nullptr;
    }

    // Vector i of a variable set from `first` on starts in row i and spans the
    // row; the offsets and lengths of earlier vectors are kept.
    void LayOutRows(int first)
    {
        const std::int64_t stride = mStorage->RowStride();
        int* start = mStart->RowPtr(0);
        int* length = mLength->RowPtr(0);
        for (int i = first; i < mCapacity; ++i) {
            start[i] = static_cast<int>(i * stride);
            length[i] = mVectorLength;
        }
    }

    bool mConstSize;
    int mVectorLength;
    int mCapacity;
    int mSize;
    ArrayT* mStorage;
    IndexArray* mStart;
    IndexArray* mLength;
};

} // namespace Vector
} // namespace Core
} // namespace Oskavi
