#pragma once

// Helpers of the mixture tests: a random generator of the tests' own with a
// fixed seed (splitmix64 and Box-Muller), so that every run and every platform
// draws the same numbers, and sample sets in the form the mixture code takes.

#include <cmath>
#include <cstdint>
#include <vector>

namespace GmmTest {

class FixedSeedRandom
{
public:
    explicit FixedSeedRandom(std::uint64_t seed) : mState(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in the open interval (0, 1).
    double Uniform() { return (static_cast<double>(Next() >> 11) + 0.5) * 0x1.0p-53; }

    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

    // Standard normal.
    double Normal()
    {
        const double u1 = Uniform();
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t mState;
};

// One pointer per row: a sample set over rows held by the test.
template <class T>
std::vector<T*> Pointers(std::vector<std::vector<T>>& rows)
{
    std::vector<T*> p;
    for (auto& r : rows)
        p.push_back(r.data());
    return p;
}

} // namespace GmmTest
