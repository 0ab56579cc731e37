#pragma once

// TableTem: a table of nine typed columns that share one row count, with a
// name per column and an info text. Slots a table does not use hold
// InvalidColumn, which every table operation skips. Three instances exist:
//   InterestPointTable: x, y, scale, orientation, cornerness (doubles) and one
//     descriptor vector per point (the base of the point/descriptor table);
//   FeatureVectorTable: an identifier and a feature vector per row (the base
//     of FeatureTable);
//   a table of two int columns and one double column (random-tree nodes).
//
// Every column type offers Reserve(n, copy), GetCapacity(), DumpRow(os, r)
// and the flag sIsPlaceholder. The capacity of a table is its first column's;
// Reserve and Add keep all real columns at one capacity. A table with a vector
// set cannot be copied: both copies would free one storage matrix.
//
// Column<K>() gives column K, counted from 1 as the names are.

#include "arrays/ColumnTem.h"
#include "arrays/InvalidColumn.h"
#include "arrays/Quid.h"
#include "arrays/Table.h"
#include "arrays/VectorSet.h"
#include "arrays/VectorTem.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Table {

namespace TableDetail {

// A column made from a prototype: a copy of a plain column, a new empty set of
// the same form and capacity for a vector set, a fresh placeholder.
template <class C>
C CopyOfPrototype(const C& prototype)
{
    return prototype;
}

template <class A>
Vector::VectorSet<A> CopyOfPrototype(const Vector::VectorSet<A>& prototype)
{
    return Vector::VectorSet<A>(prototype.IsConstSize(), prototype.GetVectorLength(),
                                prototype.GetCapacity());
}

} // namespace TableDetail

template <class C1, class C2, class C3, class C4, class C5, class C6, class C7, class C8,
          class C9>
class TableTem : public Table
{
public:
    static const int sColumnCount = 9;

    TableTem(const C1& c1, const C2& c2, const C3& c3, const C4& c4, const C5& c5,
             const C6& c6, const C7& c7, const C8& c8, const C9& c9)
        : mColumn1(TableDetail::CopyOfPrototype(c1)), mColumn2(TableDetail::CopyOfPrototype(c2)),
          mColumn3(TableDetail::CopyOfPrototype(c3)), mColumn4(TableDetail::CopyOfPrototype(c4)),
          mColumn5(TableDetail::CopyOfPrototype(c5)), mColumn6(TableDetail::CopyOfPrototype(c6)),
          mColumn7(TableDetail::CopyOfPrototype(c7)), mColumn8(TableDetail::CopyOfPrototype(c8)),
          mColumn9(TableDetail::CopyOfPrototype(c9)), mNames(sColumnCount), mInfo("no info")
    {
    }

    TableTem(const TableTem&) = delete;
    TableTem& operator=(const TableTem&) = delete;

    // Columns go last to first, after the info text and the names.
    virtual ~TableTem() {}

    template <int K>
    auto& Column()
    {
        static_assert(K >= 1 && K <= sColumnCount, "columns are numbered 1 to 9");
        if constexpr (K == 1)
            return mColumn1;
        else if constexpr (K == 2)
            return mColumn2;
        else if constexpr (K == 3)
            return mColumn3;
        else if constexpr (K == 4)
            return mColumn4;
        else if constexpr (K == 5)
            return mColumn5;
        else if constexpr (K == 6)
            return mColumn6;
        else if constexpr (K == 7)
            return mColumn7;
        else if constexpr (K == 8)
            return mColumn8;
        else
            return mColumn9;
    }

    template <int K>
    const auto& Column() const
    {
        return const_cast<TableTem*>(this)->template Column<K>();
    }

    // The capacity of the table: that of column 1.
    int GetCapacity() const { return mColumn1.GetCapacity(); }

    // The smallest capacity among the real columns: rows below it exist in
    // every column.
    int GetRowsInAllColumns() const
    {
        int rows = INT_MAX;
        ForEachColumn([&](const auto& column, int) {
            if (!column.sIsPlaceholder)
                rows = std::min(rows, column.GetCapacity());
        });
        return rows;
    }

    std::vector<std::string>& GetNames() { return mNames; }
    const std::vector<std::string>& GetNames() const { return mNames; }
    const std::string& GetInfo() const { return mInfo; }
    void SetInfo(const std::string& info) { mInfo = info; }

    // Gives every real column room for n rows, keeping the first rows when
    // copy is set, in column order; stops with false at the first column that
    // cannot grow. A size above the new capacity is cut to it (also after a
    // failure, to the rows that every column still holds).
    bool Reserve(int n, bool copy)
    {
        if (n < 0)
            return false;
        bool ok = true;
        ForEachColumn([&](auto& column, int) {
            if (ok && !column.sIsPlaceholder)
                ok = column.Reserve(n, copy);
        });
        if (ok) {
            if (mSize > n)
                mSize = n;
        } else {
            mSize = std::min(mSize, GetRowsInAllColumns());
        }
        return ok;
    }

    // Appends the row (id, vector) to a table of identifiers and vectors. A
    // full table first doubles its capacity (1 when empty); when that fails
    // nothing is appended. As many values are copied as the table's vectors
    // have, or as the vector holds when it is shorter.
    bool Add(const Quid& id, const Vector::VectorTem<double>& vector)
    {
        if (!GrowForOneRow())
            return false;
        mColumn1[mSize] = id;
        mColumn2.Set(mSize, vector);
        ++mSize;
        return true;
    }

    // Makes room for the row at index size before an append writes it: when
    // that row does not exist in every column, the capacity doubles (1 for an
    // empty table). False, with the table as it was, when a column cannot grow.
    bool GrowForOneRow()
    {
        if (mSize < GetRowsInAllColumns())
            return true;
        if (mSize == INT_MAX)
            return false;
        const int capacity = mSize <= 0 ? 1 : (mSize > INT_MAX / 2 ? INT_MAX : 2 * mSize);
        return Reserve(capacity, true);
    }

    // Prints rows from .. to - 1 to standard output; to = -1 (or anything
    // beyond the size) means up to the size.
    virtual void Dump(int from, int to) const { Dump(from, to, std::cout); }

    void Dump(int from, int to, std::ostream& os) const
    {
        if (to == -1 || to > mSize)
            to = mSize;
        const int end = std::max(from, to);
        os << "Dumping table from " << from << " to " << end << " (table size=" << mSize
           << ", capacity=" << GetCapacity() << ")" << std::endl;
        for (std::size_t k = 0; k < mNames.size(); ++k) {
            if (!mNames[k].empty())
                os << (k + 1) << "=" << mNames[k] << ", ";
        }
        os << std::endl;
        const int rows = std::min(end, GetRowsInAllColumns());
        for (int r = std::max(from, 0); r < rows; ++r) {
            ForEachColumn([&](const auto& column, int) {
                if (!column.sIsPlaceholder) {
                    column.DumpRow(os, r);
                    os << ", ";
                }
            });
            os << std::endl;
        }
        os << std::endl;
    }

protected:
    template <class F>
    void ForEachColumn(F f)
    {
        ForEachColumnOf(*this, f);
    }

    template <class F>
    void ForEachColumn(F f) const
    {
        ForEachColumnOf(*this, f);
    }

    // f(column, k) for the nine columns in order, on a table or a const one.
    template <class Self, class F>
    static void ForEachColumnOf(Self& self, F& f)
    {
        f(self.mColumn1, 1);
        f(self.mColumn2, 2);
        f(self.mColumn3, 3);
        f(self.mColumn4, 4);
        f(self.mColumn5, 5);
        f(self.mColumn6, 6);
        f(self.mColumn7, 7);
        f(self.mColumn8, 8);
        f(self.mColumn9, 9);
    }

    C1 mColumn1;
    C2 mColumn2;
    C3 mColumn3;
    C4 mColumn4;
    C5 mColumn5;
    C6 mColumn6;
    C7 mColumn7;
    C8 mColumn8;
    C9 mColumn9;
    std::vector<std::string> mNames;
    std::string mInfo;
};

typedef Column::ColumnTem<double> DoubleColumn;
typedef Column::InvalidColumn InvalidColumn;
typedef Vector::VectorSet<Array::Array2dScalarReal64> VectorColumn;

// x, y, scale, orientation, cornerness and a descriptor per point.
typedef TableTem<DoubleColumn, DoubleColumn, DoubleColumn, DoubleColumn, DoubleColumn,
                 VectorColumn, InvalidColumn, InvalidColumn, InvalidColumn>
    InterestPointTable;

// An identifier and a feature vector per row.
typedef TableTem<Column::ColumnTem<Oskavi::Quid>, VectorColumn, InvalidColumn, InvalidColumn,
                 InvalidColumn, InvalidColumn, InvalidColumn, InvalidColumn, InvalidColumn>
    FeatureVectorTable;

// Two ints and a double per row.
typedef TableTem<Column::ColumnTem<int>, Column::ColumnTem<int>, DoubleColumn, InvalidColumn,
                 InvalidColumn, InvalidColumn, InvalidColumn, InvalidColumn, InvalidColumn>
    IntIntDoubleTable;

} // namespace Table
} // namespace Core
} // namespace Oskavi
