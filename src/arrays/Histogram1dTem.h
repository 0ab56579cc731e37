#pragma once

// Histogram1dTem: a vector of bins over the value range [low, high) with a
// counter for the weight that falls outside the range. Users fill the bins and
// add out-of-range weight to *Counter() themselves; the counter is the
// histogram's own unless the constructor is handed another one to share.

#include "arrays/VectorTem.h"

#include <cmath>

namespace Oskavi {
namespace Core {
namespace Histogram {

template <class T>
class Histogram1dTem : public Vector::VectorTem<T>
{
public:
    Histogram1dTem(double low, double high, int nrBins, double* counter = nullptr)
        : Vector::VectorTem<T>(nrBins), mLow(low), mHigh(high),
          mBinWidth((high - low) / nrBins),
          mCounter(counter ? counter : &mOwnCounter), mOwnCounter(0.0)
    {
        for (int i = 0; i < this->mSize; ++i)
            this->mData[i] = 0.0;
    }

    // A copy counts into its own counter when the original did, and shares a
    // counter that was handed in.
    Histogram1dTem(const Histogram1dTem& other)
        : Vector::VectorTem<T>(other), mLow(other.mLow), mHigh(other.mHigh),
          mBinWidth(other.mBinWidth),
          mCounter(other.UsesOwnCounter() ? &mOwnCounter : other.mCounter),
          mOwnCounter(other.mOwnCounter)
    {
    }

    Histogram1dTem& operator=(const Histogram1dTem&) = delete;

    double Low() const { return mLow; }
    double High() const { return mHigh; }
    double BinWidth() const { return mBinWidth; }
    int NrBins() const { return this->mSize; }
    double* Counter() { return mCounter; }
    const double* Counter() const { return mCounter; }
    bool UsesOwnCounter() const { return mCounter == &mOwnCounter; }

    // Scales the bins to sum 1 and the out-of-range weight by the same
    // divisor. A histogram whose bins sum to (almost) nothing is left as it is
    // rather than blown up by a tiny divisor.
    void Normalize()
    {
        double sum = 0;
        for (int i = 0; i < this->mSize; ++i)
            sum += this->mData[i];
        const double divisor = std::fabs(sum) < 1e-7 ? 1.0 : sum;
        for (int i = 0; i < this->mSize; ++i)
            this->mData[i] /= divisor;
        if (*mCounter != 0.0)
            *mCounter /= divisor;
    }

private:
    double mLow;
    double mHigh;
    double mBinWidth;
    double* mCounter;
    double mOwnCounter;
};

} // namespace Histogram
} // namespace Core
} // namespace Oskavi
