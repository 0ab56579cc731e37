/*
 * Checks how Oskavi::StringList splits on one character. Without keepEmpty, empty pieces are
 * dropped, yet a text with no non-empty piece still gives one empty string. With keepEmpty, a
 * trailing separator adds no final piece, so ";;" gives two pieces.
 */
#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StringList, Splits)
{
    using Pieces = std::vector<std::string>;
    struct Case
    {
        const char* text;
        char separator;
        bool keepEmpty;
        Pieces expected;
    };
    const Case cases[] = {
        {"", ';', false, {""}},
        {"", ';', true, {""}},
        {";a;;b;", ';', false, {"a", "b"}},
        {";a;;b;", ';', true, {"", "a", "", "b"}},
        {";;;", ';', false, {""}},
        {";;", ';', true, {"", ""}},
        {"/usr/local/lib", '/', false, {"usr", "local", "lib"}},
        {"harris_laplace", '_', false, {"harris", "laplace"}},
        {"single", ';', false, {"single"}},
    };
    for (const Case& c : cases) {
        const Oskavi::StringList list(c.text, c.separator, c.keepEmpty);
        // The list is iterated into a vector to compare it. The failure message shows the text and
        // the flag.
        EXPECT_EQ(Pieces(list.begin(), list.end()), c.expected) << '"' << c.text << '"' << c.keepEmpty;
    }
}

} // namespace
