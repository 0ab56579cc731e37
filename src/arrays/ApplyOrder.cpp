#include "arrays/ApplyOrder.h"

#include "foundation/Log.h"

#include <algorithm>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Column {

namespace {

log4cpp::Category& ApplyOrderLog()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Column.ApplyOrder");
    return sLog;
}

// The working copy of the order, or an empty vector (after the ERROR) when the
// order cannot be applied to a column of the given capacity.
std::vector<int> CheckedOrder(const ColumnTem<int>* order, int capacity)
{
    const int n = order->GetCapacity();
    if (capacity < n) {
        LOG_ERROR(ApplyOrderLog(), "Column to reorder shorter than the presented order");
        return std::vector<int>();
    }
    std::vector<int> p(order->GetValues(), order->GetValues() + n);
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; ++i) {
        if (p[i] < 0 || p[i] >= n || seen[p[i]]) {
            LOG_ERROR(ApplyOrderLog(), "Order to apply is not a permutation of its "
                                           << n << " rows");
            return std::vector<int>();
        }
        seen[p[i]] = true;
    }
    return p;
}

// Rotates every cycle of p: the entry in slot i moves to slot p[i]. Load(i)
// takes slot i into the carried entry, Exchange(j) swaps the carried entry
// with slot j, Store(i) puts the carried entry into slot i.
template <class LoadF, class ExchangeF, class StoreF>
void RotateCycles(std::vector<int>& p, LoadF load, ExchangeF exchange, StoreF store)
{
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n; ++i) {
        if (p[i] == i)
            continue;
        load(i);
        int j = p[i];
        p[i] = i;
        while (j != i) {
            exchange(j);
            const int next = p[j];
            p[j] = j;
            j = next;
        }
        store(i);
    }
}

} // namespace

template <class T>
void ApplyOrder(ColumnTem<T>* column, const ColumnTem<int>* order)
{
    if (!column || !order || column->GetCapacity() == 0)
        return;
    std::vector<int> p = CheckedOrder(order, column->GetCapacity());
    T* values = column->GetValues();
    T carry = T();
    RotateCycles(
        p, [&](int i) { carry = values[i]; }, [&](int j) { std::swap(carry, values[j]); },
        [&](int i) { values[i] = carry; });
}

void ApplyOrder(Vector::VectorSet<Array::Array2dScalarReal64>* column, const ColumnTem<int>* order)
{
    if (!column || !order || column->GetCapacity() == 0)
        return;
    std::vector<int> p = CheckedOrder(order, column->GetCapacity());
    if (p.empty())
        return;
    if (!column->IsConstSize()) {
        // Vectors of their own lengths: move copies of all of them.
        std::vector<Vector::VectorTem<double>> copies;
        copies.reserve(p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            const int len = column->GetVectorLength(static_cast<int>(i));
            Vector::VectorTem<double> v(len);
            std::copy(column->GetVectorData(static_cast<int>(i)),
                      column->GetVectorData(static_cast<int>(i)) + len, v.Data());
            copies.push_back(v);
        }
        for (std::size_t i = 0; i < p.size(); ++i)
            column->Set(p[i], copies[i]);
        return;
    }
    const int len = column->GetVectorLength();
    std::vector<double> carry(len);
    RotateCycles(
        p, [&](int i) { std::copy_n(column->GetVectorData(i), len, carry.begin()); },
        [&](int j) { std::swap_ranges(carry.begin(), carry.end(), column->GetVectorData(j)); },
        [&](int i) { std::copy(carry.begin(), carry.end(), column->GetVectorData(i)); });
}

template void ApplyOrder(ColumnTem<int>*, const ColumnTem<int>*);
template void ApplyOrder(ColumnTem<double>*, const ColumnTem<int>*);
template void ApplyOrder(ColumnTem<Oskavi::Quid>*, const ColumnTem<int>*);

} // namespace Column
} // namespace Core
} // namespace Oskavi
