#pragma once

// In-place sorts of an array of keys that apply every exchange to a parallel
// array of values as well. Table rows are ordered by a column with these, and
// where keys are equal the resulting order of the values follows from the exact
// exchange sequence below (Hoare partition around the first key, selection sort
// for ranges of at most 16 elements), so the sequence must stay as it is.
//
// Ranges are inclusive: [first, last]. A range with first >= last is unchanged.

#include <utility>

namespace Oskavi {
namespace Util {

namespace QuickSortDetail {

const int kSelectionSortLimit = 16;

// Ascending when kDescending is false. The comparisons are written so that the
// descending sort reverses every key comparison of the ascending one.
template <bool kDescending, class KeyT>
inline bool Before(const KeyT& a, const KeyT& b)
{
    return kDescending ? (b < a) : (a < b);
}

template <bool kDescending, class KeyT, class ValueT>
void SelectionSort(KeyT* keys, ValueT* values, int first, int last)
{
    using std::swap;
    for (int p = first; p < last; ++p) {
        int m = p;
        for (int q = p + 1; q <= last; ++q) {
            // A later key replaces the current one only when strictly before it,
            // so the earliest of equal keys is kept.
            if (Before<kDescending>(keys[q], keys[m]))
                m = q;
        }
        swap(keys[p], keys[m]);
        swap(values[p], values[m]);
    }
}

template <bool kDescending, class KeyT, class ValueT>
int Partition(KeyT* keys, ValueT* values, int first, int last)
{
    using std::swap;
    const KeyT pivot = keys[first];
    int i = first - 1;
    int j = last + 1;
    for (;;) {
        do {
            --j;
        } while (Before<kDescending>(pivot, keys[j]));
        do {
            ++i;
        } while (Before<kDescending>(keys[i], pivot));
        if (i >= j)
            return j;
        swap(keys[i], keys[j]);
        swap(values[i], values[j]);
    }
}

template <bool kDescending, class KeyT, class ValueT>
void Sort(KeyT* keys, ValueT* values, int first, int last)
{
    // The two parts of a partition are disjoint, so the order in which they are
    // sorted does not change the result. Recursing into the smaller part and
    // looping on the larger one bounds the depth of recursion by log2 of the
    // range, also for keys that arrive already sorted.
    while (last - first >= kSelectionSortLimit) {
        const int split = Partition<kDescending>(keys, values, first, last);
        if (split - first < last - split) {
            Sort<kDescending>(keys, values, first, split);
            first = split + 1;
        } else {
            Sort<kDescending>(keys, values, split + 1, last);
            last = split;
        }
    }
    SelectionSort<kDescending>(keys, values, first, last);
}

} // namespace QuickSortDetail

// Sorts keys[first..last] ascending, exchanging values[] alongside.
template <class KeyT, class ValueT>
void QuickSortCo(KeyT* keys, ValueT* values, int first, int last)
{
    QuickSortDetail::Sort<false>(keys, values, first, last);
}

// Sorts keys[first..last] descending, exchanging values[] alongside.
template <class KeyT, class ValueT>
void QuickSortDescCo(KeyT* keys, ValueT* values, int first, int last)
{
    QuickSortDetail::Sort<true>(keys, values, first, last);
}

} // namespace Util
} // namespace Oskavi
