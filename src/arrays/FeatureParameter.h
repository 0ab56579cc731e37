#pragma once

// FeatureParameter: one name/value pair of a feature definition.

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

struct FeatureParameter
{
    std::string mName;
    std::string mValue;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
