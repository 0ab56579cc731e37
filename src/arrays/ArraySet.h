#pragma once

// ArraySet: a list of named array slots, filled and read by its user. The set
// neither creates nor deletes the arrays in its slots.

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

template <class ArrayT>
class ArraySet
{
public:
    // n null slots with n empty names; nothing for n below 1.
    explicit ArraySet(int n)
    {
        if (n < 1)
            return;
        mArrays.assign(n, nullptr);
        mNames.assign(n, std::string());
    }

    std::vector<ArrayT*> mArrays;
    std::vector<std::string> mNames;
};

} // namespace Array
} // namespace Core
} // namespace Oskavi
