#include "arrays/ColumnTem.h"

#include "foundation/Log.h"

#include <algorithm>
#include <new>

namespace Oskavi {
namespace Core {
namespace Column {

namespace {

// n value-initialised slots (zero), or null when n is negative or memory is
// short.
template <class T>
T* NewSlots(int n)
{
    if (n < 0)
        return nullptr;
    return new (std::nothrow) T[n > 0 ? n : 1]();
}

} // namespace

template <class T>
log4cpp::Category& ColumnTem<T>::sLog = Oskavi::GetLogCategory("Oskavi.Core.Column.ColumnTem");

template <class T>
ColumnTem<T>::ColumnTem(int capacity) : mCapacity(0), mValues(nullptr)
{
    Reserve(std::max(capacity, 0), false);
}

template <class T>
ColumnTem<T>::ColumnTem(const ColumnTem& other) : mCapacity(0), mValues(nullptr)
{
    if (Reserve(other.mCapacity, false))
        std::copy(other.mValues, other.mValues + other.mCapacity, mValues);
}

template <class T>
ColumnTem<T>& ColumnTem<T>::operator=(const ColumnTem& other)
{
    if (this != &other && Reserve(other.mCapacity, false))
        std::copy(other.mValues, other.mValues + other.mCapacity, mValues);
    return *this;
}

template <class T>
ColumnTem<T>::~ColumnTem()
{
    delete[] mValues;
}

template <class T>
bool ColumnTem<T>::Reserve(int n, bool copy)
{
    if (n == mCapacity && mValues)
        return true;
    T* values = NewSlots<T>(n);
    if (!values) {
        LOG_ERROR(sLog, "ColumnTem: could not resize, no memory");
        return false;
    }
    if (copy && mValues)
        std::copy(mValues, mValues + std::min(n, mCapacity), values);
    delete[] mValues;
    mValues = values;
    mCapacity = n;
    return true;
}

template class ColumnTem<int>;
template class ColumnTem<double>;
template class ColumnTem<Oskavi::Quid>;

} // namespace Column
} // namespace Core
} // namespace Oskavi
