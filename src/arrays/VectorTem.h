#pragma once

// VectorTem: one vector of values that either owns its storage or wraps values
// that live elsewhere (a row of a matrix, a caller's buffer). A wrapper never
// frees what it points at; a copy of a wrapper wraps the same values, a copy
// of an owning vector owns a copy of them.

#include <algorithm>

namespace Oskavi {
namespace Core {
namespace Vector {

template <class T>
class VectorTem
{
public:
    // A vector that owns `size` new values, not initialised. A negative size
    // gives an empty vector.
    explicit VectorTem(int size)
        : mSize(std::max(size, 0)), mData(mSize > 0 ? new T[mSize] : nullptr), mIsWrapper(false)
    {
    }

    // A wrapper around `size` values at `data`, which stay the caller's.
    VectorTem(int size, T* data) : mSize(std::max(size, 0)), mData(data), mIsWrapper(true) {}

    VectorTem(const VectorTem& other)
        : mSize(other.mSize), mData(other.mData), mIsWrapper(other.mIsWrapper)
    {
        if (!mIsWrapper)
            mData = CopyOf(other.mData, mSize);
    }

    VectorTem& operator=(const VectorTem& other)
    {
        if (this == &other)
            return *this;
        T* data = other.mIsWrapper ? other.mData : CopyOf(other.mData, other.mSize);
        Release();
        mSize = other.mSize;
        mData = data;
        mIsWrapper = other.mIsWrapper;
        return *this;
    }

    virtual ~VectorTem() { Release(); }

    int Size() const { return mSize; }
    T* Data() { return mData; }
    const T* Data() const { return mData; }
    bool IsWrapper() const { return mIsWrapper; }

    T& operator[](int i) { return mData[i]; }
    const T& operator[](int i) const { return mData[i]; }

private:
    static T* CopyOf(const T* data, int size)
    {
        if (!data || size <= 0)
            return nullptr;
        T* copy = new T[size];
        std::copy(data, data + size, copy);
        return copy;
    }

    void Release()
    {
        if (mData && !mIsWrapper)
            delete[] mData;
        mData = nullptr;
    }

protected:
    int mSize;
    T* mData;
    bool mIsWrapper;
};

} // namespace Vector
} // namespace Core
} // namespace Oskavi
