#pragma once

// Array2dTem: the one container for images, gray and color planes, filter
// kernels, matrices and vector storage.
//
// Layout. An array owns (or borrows) one contiguous block that holds the inner
// width x height pixels surrounded by a border: BorderWidth() extra pixels left
// and right of every row, BorderHeight() extra rows above and below. Rows
// follow each other without gaps; a row holds Width() + 2 * BorderWidth()
// pixels, a pixel holds N storage values side by side (for N = 3 the three
// channels of a pixel are consecutive: red, green, blue for images). Value c of
// pixel (x, y) lies at
//     Data()[((y + BorderHeight()) * (Width() + 2 * BorderWidth()) + x + BorderWidth()) * N + c]
// where x runs from -BorderWidth() to Width() + BorderWidth() - 1 and y from
// -BorderHeight() to Height() + BorderHeight() - 1; (0, 0) is the first inner
// pixel. RowStride() is the distance between rows in storage values.
//
// Row pointers: RowPtr(y) points at the first value of inner pixel (0, y) and
// PixelPtr(x, y) at the first value of pixel (x, y); both accept border
// coordinates. Hot loops take one row pointer per row and step it by N.
//
// Matrices are border-less double arrays: width = columns, height = rows,
// element (r, c) at Data()[r * Width() + c].
//
// Ownership: an array that is not a wrapper owns its block, which comes from
// ArraySystem (zero-filled) and goes back there when the array is deleted. A
// wrapper only borrows its block. Arrays are deleted through their concrete
// type; block, sizes and borders never change during an array's life.

#include "arrays/ArraySystem.h"
#include "arrays/Vec3Int32.h"
#include "arrays/Vec3Real64.h"

#include <cstdint>
#include <string>

namespace Oskavi {
namespace Core {
namespace Array {

// The name of a storage type in type names and raw array file headers.
template <class StorType>
struct StorageTypeName;
template <>
struct StorageTypeName<unsigned char>
{
    static const char* Get() { return "uint8"; }
};
template <>
struct StorageTypeName<int>
{
    static const char* Get() { return "int32"; }
};
template <>
struct StorageTypeName<unsigned long long>
{
    static const char* Get() { return "uint64"; }
};
template <>
struct StorageTypeName<float>
{
    static const char* Get() { return "real32"; }
};
template <>
struct StorageTypeName<double>
{
    static const char* Get() { return "real64"; }
};

// The number of storage values in a block of the given sizes, or -1 when a size
// is negative or the count does not fit in 64 bits.
inline std::int64_t ArrayStorageCount(std::int64_t width, std::int64_t height,
                                      std::int64_t borderWidth, std::int64_t borderHeight,
                                      std::int64_t valuesPerPixel)
{
    if (width < 0 || height < 0 || borderWidth < 0 || borderHeight < 0)
        return -1;
    std::int64_t rowPixels = 0;
    std::int64_t rows = 0;
    std::int64_t count = 0;
    if (__builtin_mul_overflow(borderWidth, 2, &rowPixels) ||
        __builtin_add_overflow(rowPixels, width, &rowPixels) ||
        __builtin_mul_overflow(borderHeight, 2, &rows) ||
        __builtin_add_overflow(rows, height, &rows) ||
        __builtin_mul_overflow(rowPixels, valuesPerPixel, &count) ||
        __builtin_mul_overflow(count, rows, &count))
        return -1;
    return count;
}

template <class StorT, int NT, class ArithT>
class Array2dTem final
{
public:
    typedef StorT StorType;
    typedef ArithT ArithType;
    static constexpr int N = NT;

    static_assert(N == 1 || N == 3, "a pixel holds one or three storage values");

    // With null data the block comes from the allocator. With data and
    // isWrapper false the array takes the block over (it must come from
    // std::malloc or std::calloc); with isWrapper true it only borrows it. The
    // last argument is accepted for callers that pass it and has no effect.
    Array2dTem(std::int64_t width, std::int64_t height, std::int64_t borderWidth,
               std::int64_t borderHeight, StorType* data = nullptr, bool isWrapper = false,
               bool = false)
        : mWidth(width), mHeight(height), mBorderWidth(borderWidth),
          mBorderHeight(borderHeight), mData(data), mStorageCount(0), mIsWrapper(isWrapper)
    {
        const std::int64_t count =
            ArrayStorageCount(width, height, borderWidth, borderHeight, N);
        if (!mData) {
            // A size that cannot exist is asked of the allocator as the
            // largest count, which it refuses as exhausted memory.
            mData = ArraySystem::Instance().Allocate<StorType>(
                count < 0 ? UINT64_MAX : static_cast<std::uint64_t>(count));
            mStorageCount = mData ? count : 0;
        } else {
            mStorageCount = count < 0 ? 0 : count;
            if (!mIsWrapper)
                ArraySystem::Instance().External<StorType>(mStorageCount, mData);
        }
    }

    ~Array2dTem()
    {
        if (mData && !mIsWrapper)
            ArraySystem::Instance().Deallocate<StorType>(mData, mStorageCount);
        mData = nullptr;
    }

    Array2dTem(const Array2dTem&) = delete;
    Array2dTem& operator=(const Array2dTem&) = delete;

    // "Array(" type name "," N ")", for example Array(uint8,3).
    virtual std::string GetTypeName()
    {
        return std::string("Array(") + StorageTypeName<StorType>::Get() + "," +
               std::to_string(N) + ")";
    }

    std::int64_t Width() const { return mWidth; }
    std::int64_t Height() const { return mHeight; }
    std::int64_t BorderWidth() const { return mBorderWidth; }
    std::int64_t BorderHeight() const { return mBorderHeight; }
    // Storage values in the block: (width + 2 bw) * N * (height + 2 bh).
    std::int64_t StorageCount() const { return mStorageCount; }
    bool IsWrapper() const { return mIsWrapper; }

    // First storage value of the block (the top-left border pixel).
    StorType* Data() { return mData; }
    const StorType* Data() const { return mData; }

    // Storage values from one row to the next.
    std::int64_t RowStride() const { return (mWidth + 2 * mBorderWidth) * N; }

    StorType* PixelPtr(std::int64_t x, std::int64_t y)
    {
        return mData + ((y + mBorderHeight) * (mWidth + 2 * mBorderWidth) + x + mBorderWidth) * N;
    }
    const StorType* PixelPtr(std::int64_t x, std::int64_t y) const
    {
        return mData + ((y + mBorderHeight) * (mWidth + 2 * mBorderWidth) + x + mBorderWidth) * N;
    }
    StorType* RowPtr(std::int64_t y) { return PixelPtr(0, y); }
    const StorType* RowPtr(std::int64_t y) const { return PixelPtr(0, y); }

    // Value c of pixel (x, y).
    StorType& Value(std::int64_t x, std::int64_t y, int c = 0) { return PixelPtr(x, y)[c]; }
    const StorType& Value(std::int64_t x, std::int64_t y, int c = 0) const
    {
        return PixelPtr(x, y)[c];
    }

private:
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::int64_t mBorderWidth;
    std::int64_t mBorderHeight;
    StorType* mData;
    std::int64_t mStorageCount;
    bool mIsWrapper;
};

// The instances the system uses.
typedef Array2dTem<unsigned char, 3, Element::Vec3Int32> Array2dVec3UInt8;
typedef Array2dTem<unsigned char, 1, int> Array2dScalarUInt8;
typedef Array2dTem<int, 1, int> Array2dScalarInt32;
typedef Array2dTem<unsigned long long, 1, unsigned long long> Array2dScalarUInt64;
typedef Array2dTem<float, 1, double> Array2dScalarReal32;
typedef Array2dTem<double, 1, double> Array2dScalarReal64;
typedef Array2dTem<double, 3, Element::Vec3Real64> Array2dVec3Real64;

} // namespace Array
} // namespace Core
} // namespace Oskavi
