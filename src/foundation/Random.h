#pragma once

// The system's pseudo-random generator: a 48-bit linear congruential generator
// (multiplier 0x5DEECE66D, increment 11). A seeded run must shuffle points in
// the same order on every machine, so the draw, the bounded draw and the shuffle
// are written out step by step rather than taken from the standard library.

#include <log4cpp/Category.hh>

#include <utility>

namespace Oskavi {
namespace Util {

class Random
{
public:
    // As if seeded with 1.
    Random();

    // state = (seed XOR 0x5DEECE66D) mod 2^48.
    void SetSeed(unsigned long long seed);

    // An int in [0, bound); a bound that is not positive is an ERROR and gives 0
    // without moving the state.
    int NextInt(int bound);

    // The shuffle calls the generator as a function object with the bound.
    int operator()(int bound) { return NextInt(bound); }

    unsigned long long GetState() const { return mState; }

private:
    // One step of the generator; returns bits 47..17 of the new state.
    int Next();

    unsigned long long mState;

    static log4cpp::Category& sLog;
};

// Shuffles [first, last) in place: for i = 1 .. n - 1, exchange element i with
// element NextInt(i + 1). The exchange order is what makes a seeded run
// reproducible, so it must not be replaced by std::shuffle.
template <class RandomIt>
void RandomShuffle(RandomIt first, RandomIt last, Random& random)
{
    const auto count = last - first;
    for (decltype(last - first) i = 1; i < count; ++i) {
        const int j = random(static_cast<int>(i + 1));
        using std::swap;
        swap(first[i], first[j]);
    }
}

} // namespace Util
} // namespace Oskavi
