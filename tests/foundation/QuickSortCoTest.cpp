/*
 * Checks QuickSortCo and QuickSortDescCo, which sort keys in the inclusive range from first to
 * last and make the same exchanges in a parallel value array. The tests fix more than sortedness.
 * With values starting as their own indices, the final order of equal keys shows the exact
 * exchange sequence, and ReferenceSort gives the sequence both functions must reproduce on random,
 * sorted and reverse-sorted input. Any change to the partition, the cutoff or the recursion order
 * that moves equal keys will fail here.
 */
#include "foundation/QuickSortCo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {

using Oskavi::Util::QuickSortCo;
using Oskavi::Util::QuickSortDescCo;

TEST(QuickSortCo, SortsKeysAndCarriesValues)
{
    std::vector<double> keys = {3, 1, 2};
    std::vector<int> values = {30, 10, 20};
    // The last argument is an inclusive index, so 2 covers all three elements.
    QuickSortCo(keys.data(), values.data(), 0, 2);
    EXPECT_EQ(keys, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));

    QuickSortDescCo(keys.data(), values.data(), 0, 2);
    EXPECT_EQ(keys, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(values, (std::vector<int>{30, 20, 10}));
}

TEST(QuickSortCo, EqualKeysKeepTheExchangeOrder)
{
    struct Case
    {
        const char* name;
        bool descending;
        std::vector<double> keys;
        std::vector<int> values; // values after the sort; before it value i is at i
    };
    const std::vector<double> seventeen = {5, 3, 5, 1, 3, 5, 2, 2, 4, 1, 5, 3, 2, 4, 1, 3, 5};
    // Dropping one key puts the range below the partition cutoff.
    const std::vector<double> sixteen(seventeen.begin(), seventeen.end() - 1);
    const Case cases[] = {
        {"two equal keys", false, {1, 1}, {0, 1}},
        // 16 elements: selection sort only, the earliest of equal keys first.
        {"sixteen", false, sixteen, {3, 9, 14, 6, 7, 12, 4, 1, 11, 15, 8, 13, 5, 10, 2, 0}},
        // 17 elements: one partition around the first key (5) splits at 12,
        // then selection sort of both parts.
        {"seventeen", false, seventeen, {3, 14, 9, 6, 7, 12, 4, 15, 11, 1, 13, 8, 16, 10, 5, 2, 0}},
        {"seventeen descending", true, seventeen,
         {16, 10, 5, 2, 0, 8, 13, 1, 11, 15, 4, 12, 6, 7, 14, 9, 3}},
    };
    for (const Case& c : cases) {
        std::vector<double> keys = c.keys;
        std::vector<int> values(keys.size());
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int>(i);
        // For an empty vector this is -1, which gives an empty range.
        const int last = static_cast<int>(keys.size()) - 1;
        if (c.descending)
            QuickSortDescCo(keys.data(), values.data(), 0, last);
        else
            QuickSortCo(keys.data(), values.data(), 0, last);
        EXPECT_EQ(values, c.values) << c.name;
        // Each key must equal the original key at the index its value carries, which proves values
        // moved with their keys.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(keys[i], c.keys[values[i]]) << c.name << " position " << i;
    }
}

// The sort as first written: recursion into the left part, loop on the right.
template <bool kDescending>
void ReferenceSort(double* k, int* v, int first, int last)
{
    // The comparison is strict, so equal keys are never "before" each other; the descending form
    // only swaps the operands.
    auto before = [](double a, double b) { return kDescending ? b < a : a < b; };
    // Ranges of 17 or more elements are partitioned, and shorter ranges go straight to selection
    // sort.
    while (last - first >= 16) {
        // The pivot is copied because the element at first may be swapped away during the scan.
        const double pivot = k[first];
        int i = first - 1;
        int j = last + 1;
        for (;;) {
            // Both scans stop at keys equal to the pivot, so equal keys get exchanged across the
            // split, and this decides their final order.
            do
                --j;
            while (before(pivot, k[j]));
            do
                ++i;
            while (before(k[i], pivot));
            // Once the scans cross, keys in [first, j] are not after the pivot and keys in [j+1,
            // last] are not before it.
            if (i >= j)
                break;
            std::swap(k[i], k[j]);
            std::swap(v[i], v[j]);
        }
        // The left part is sorted by recursion and the right part by the next pass of the loop.
        ReferenceSort<kDescending>(k, v, first, j);
        first = j + 1;
    }
    // Each step swaps the earliest smallest key into p. The swap can move another equal key later,
    // so the order is not stable. For {1, 1} nothing is ever before, and each swap exchanges an
    // element with itself.
    for (int p = first; p < last; ++p) {
        int m = p;
        for (int q = p + 1; q <= last; ++q)
            if (before(k[q], k[m]))
                m = q;
        std::swap(k[p], k[m]);
        std::swap(v[p], v[m]);
    }
}

TEST(QuickSortCo, SameResultAsLeftFirstRecursion)
{
    // A fixed seed makes every run build the same inputs.
    std::mt19937 generator(5);
    // n = 0 passes last = -1, an empty range that both sorts must leave alone.
    for (int n : {0, 1, 17, 40, 333, 2000}) {
        for (int distinct : {2, 10, 100000}) {
            std::vector<double> keys(n);
            std::uniform_int_distribution<int> pick(0, distinct - 1);
            for (double& key : keys)
                key = pick(generator);
            // Sorted and reverse-sorted runs make one side of the partition large.
            if (distinct == 10)
                std::sort(keys.begin(), keys.end(), std::greater<double>());
            std::vector<int> values(n);
            for (int i = 0; i < n; ++i)
                values[i] = i;

            std::vector<double> expectedKeys = keys;
            std::vector<int> expectedValues = values;
            std::vector<double> descKeys = keys;
            std::vector<int> descValues = values;
            std::vector<double> expectedDescKeys = keys;
            std::vector<int> expectedDescValues = values;

            QuickSortCo(keys.data(), values.data(), 0, n - 1);
            ReferenceSort<false>(expectedKeys.data(), expectedValues.data(), 0, n - 1);
            EXPECT_EQ(keys, expectedKeys);
            EXPECT_EQ(values, expectedValues) << n << " keys of " << distinct;

            QuickSortDescCo(descKeys.data(), descValues.data(), 0, n - 1);
            ReferenceSort<true>(expectedDescKeys.data(), expectedDescValues.data(), 0, n - 1);
            EXPECT_EQ(descKeys, expectedDescKeys);
            EXPECT_EQ(descValues, expectedDescValues) << n << " keys of " << distinct;
        }
    }
}

TEST(QuickSortCo, SortsASubrangeOnly)
{
    std::vector<double> keys = {9, 4, 3, 2, 1, 0};
    std::vector<int> values = {0, 1, 2, 3, 4, 5};
    // Only indices 1 to 4 are sorted. Selection swaps key 1 into position 1 and then key 2 into
    // position 2, which leaves values 4, 3, 2, 1 there, while 9 and 0 stay put.
    QuickSortCo(keys.data(), values.data(), 1, 4);
    EXPECT_EQ(keys, (std::vector<double>{9, 1, 2, 3, 4, 0}));
    EXPECT_EQ(values, (std::vector<int>{0, 4, 3, 2, 1, 5}));
    // first greater than last means an empty range, so nothing moves.
    QuickSortCo(keys.data(), values.data(), 3, 2); // empty range: unchanged
    EXPECT_EQ(values, (std::vector<int>{0, 4, 3, 2, 1, 5}));
}

} // namespace
