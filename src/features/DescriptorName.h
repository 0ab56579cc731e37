#pragma once

// Reading descriptor names: a descriptor name is a color model name followed
// by family tokens ("surf", "dift", "dixt", "vift3", ...), and each family's
// front end removes its own tokens to find the color model.

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

// The text without the first occurrence of token (unchanged when token does
// not occur).
inline std::string EraseFirstToken(std::string text, const std::string& token)
{
    const std::string::size_type at = text.find(token);
    if (at != std::string::npos && !token.empty())
        text.erase(at, token.size());
    return text;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
