#pragma once

// ColumnTem: a growable column of a table, an array of capacity slots of one
// type (int, double or Quid). A column has no row count of its own: the
// table's size says how many leading slots are in use. New slots start at zero
// (so nothing unwritten can reach a file or a dump). Copying a column copies
// its capacity and every slot.
//
// The instances are built in ColumnTem.cpp; they share the category
// "Oskavi.Core.Column.ColumnTem".

#include "arrays/Quid.h"

#include <log4cpp/Category.hh>

#include <ostream>

namespace Oskavi {
namespace Core {
namespace Column {

template <class T>
class ColumnTem
{
public:
    typedef T ValueType;
    static constexpr bool sIsPlaceholder = false;

    explicit ColumnTem(int capacity = 0);
    ColumnTem(const ColumnTem& other);
    ColumnTem& operator=(const ColumnTem& other);
    virtual ~ColumnTem();

    // Resizes to n slots, keeping the first min(n, capacity) values when copy
    // is set. When the slots cannot be allocated: ERROR "ColumnTem: could not
    // resize, no memory", false, and the column stays as it was.
    bool Reserve(int n, bool copy);

    int GetCapacity() const { return mCapacity; }
    T* GetValues() { return mValues; }
    const T* GetValues() const { return mValues; }
    T& operator[](int i) { return mValues[i]; }
    const T& operator[](int i) const { return mValues[i]; }

    // Slot r as a table dump prints it.
    void DumpRow(std::ostream& os, int r) const { os << mValues[r]; }

private:
    static log4cpp::Category& sLog;

    int mCapacity;
    T* mValues;
};

extern template class ColumnTem<int>;
extern template class ColumnTem<double>;
extern template class ColumnTem<Oskavi::Quid>;

} // namespace Column
} // namespace Core
} // namespace Oskavi
