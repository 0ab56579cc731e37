/*
 * Walks the text once, collecting characters between separators; a final piece is kept only when
 * non-empty, and an empty result becomes one empty string.
 */
#include "foundation/StringList.h"

namespace Oskavi {

StringList::StringList(const std::string& text, char separator, bool keepEmpty)
{
    std::string piece;
    for (char c : text) {
        if (c == separator) {
            if (keepEmpty || !piece.empty())
                push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        push_back(piece);
    if (empty())
        push_back(std::string());
}

} // namespace Oskavi
