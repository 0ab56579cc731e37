#pragma once

#include <list>
#include <string>

namespace Oskavi {

// The pieces of one text split at one separator character, in order. The list
// is never empty: a split that yields no piece holds one empty string.
class StringList : public std::list<std::string>
{
public:
    // Pieces between separators. Empty pieces between two separators are kept
    // only when `keepEmpty` is set; a trailing empty piece never is.
    StringList(const std::string& text, char separator, bool keepEmpty = false);
};

} // namespace Oskavi
