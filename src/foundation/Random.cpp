#include "foundation/Random.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Util {

namespace {

const unsigned long long kMultiplier = 0x5DEECE66DULL;
const unsigned long long kIncrement = 0xBULL;
const unsigned long long kMask = (1ULL << 48) - 1;

} // namespace

log4cpp::Category& Random::sLog = Oskavi::GetLogCategory("Oskavi.Util.Random");

Random::Random()
{
    SetSeed(1);
}

void Random::SetSeed(unsigned long long seed)
{
    mState = (seed ^ kMultiplier) & kMask;
}

int Random::Next()
{
    mState = (mState * kMultiplier + kIncrement) & kMask;
    return static_cast<int>(mState >> 17);
}

int Random::NextInt(int bound)
{
    if (bound <= 0) {
        LOG_ERROR(sLog, "upperbound must be positive");
        return 0;
    }
    if ((bound & -bound) == bound)
        return static_cast<int>((static_cast<long long>(bound) * Next()) >> 31);

    // Reject the draws of the last, incomplete block of `bound` values so that
    // every result is equally likely.
    long long drawn;
    long long value;
    do {
        drawn = Next();
        value = drawn % bound;
    } while (drawn - value + (bound - 1) >= (1LL << 31));
    return static_cast<int>(value);
}

} // namespace Util
} // namespace Oskavi
