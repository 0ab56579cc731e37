#include "arrays/ColumnTem.h"

#include "arrays/ArraySystem.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace Oskavi {
namespace Core {
namespace Column {

namespace {

// The slots an allocation of n takes: an empty column still holds one, so
// that its values are never null.
std::uint64_t SlotsHeld(int n)
{
    return n > 0 ? static_cast<std::uint64_t>(n) : 1;
}

// n value-initialised slots (zero), or null when n is negative or memory is
// short. The slots are counted with the array blocks: the point tables of a
// large grid take as much as its planes, and memory the guard cannot see is
// memory it cannot keep within the process's limits. Slots it refuses, or
// the system does, count as memory that ran out, so that the image being
// described fails instead of being written with the rows that were lost.
template <class T>
T* NewSlots(int n)
{
    if (n < 0)
        return nullptr;
    const std::uint64_t slots = SlotsHeld(n);
    Array::ArraySystem& system = Array::ArraySystem::Instance();
    if (!system.ReserveScratch(slots, sizeof(T)))
        return nullptr;
    T* values = new (std::nothrow) T[slots]();
    if (!values)
        system.ScratchRefusedBySystem(slots, sizeof(T));
    return values;
}

template <class T>
void DeleteSlots(T* values, int n)
{
    if (!values)
        return;
    delete[] values;
    Array::ArraySystem::Instance().ReleaseScratch(SlotsHeld(n), sizeof(T));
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
    DeleteSlots(mValues, mCapacity);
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
    DeleteSlots(mValues, mCapacity);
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
