/*
 * Table-driven checks of four path helpers: FileNameBase, FileNameExt, FileNameConcat and
 * PathJoin. Each test loops over rows of input and expected output, and streams the inputs into
 * the failure message so that a failing row names itself.
 */
#include "foundation/FileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Base keeps the text after the last slash or backslash and cuts it at its last dot, so
// "tools/my.prog.x" gives "my.prog". A leading dot, as in ".profile", leaves "", and so does a
// trailing separator of either kind.
TEST(FileName, Base)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"a/b.c/file", "file"},
        {"x.tar.gz", "x.tar"},
        {".profile", ""},
        {"dir/", ""},
        {"dir\\", ""},
        {"/opt/bin/lumivex", "lumivex"},
        {"tools/my.prog.x", "my.prog"},
        {"c:\\img\\photo.JPG", "photo"},
        {"a\\b/c.d", "c"},
        {"a/b\\c.d", "c"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Oskavi::FileNameBase(c.path), c.expected) << c.path;
}

// The extension comes only from the last component, so the dot in "dir.d/file" gives nothing,
// while ".profile" is all extension.
TEST(FileName, Ext)
{
    struct Case
    {
        const char* path;
        bool toLower;
        const char* expected;
    };
    const Case cases[] = {
        {"IMG.JPG", true, "jpg"},
        {"IMG.JPG", false, "JPG"},
        {"dir.d/file", true, ""},
        {"dir.d\\file", true, ""},
        {"name.", true, ""},
        {"noext", true, ""},
        {"x.tar.gz", false, "gz"},
        {".profile", false, "profile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Oskavi::FileNameExt(c.path, c.toLower), c.expected) << c.path;
}

// A slash is added unless the folder already ends in '/'. A trailing backslash does not count, so
// "out\\" gives "out\\/a.bin".
TEST(FileName, Concat)
{
    struct Case
    {
        const char* folder;
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {".", "x.jpg", "x.jpg"},
        {"", "x.jpg", "x.jpg"},
        {"out", "", "out"},
        {"out/", "a.bin", "out/a.bin"},
        {"out", "a.bin", "out/a.bin"},
        {"out\\", "a.bin", "out\\/a.bin"},
        {"./", "a.bin", "./a.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Oskavi::FileNameConcat(c.folder, c.file), c.expected) << c.folder << " + " << c.file;
}

// A second part that starts with a separator is returned on its own. An empty second part still
// gets a separator: "tmp" and "" give "tmp/".
TEST(FileName, PathJoin)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case cases[] = {
        {"tmp", "f", "tmp/f"},
        {"tmp/", "f", "tmp/f"},
        {"tmp", "/abs/f", "/abs/f"},
        {"", "f", "f"},
        {"a\\b\\c", "f", "a/b\\c/f"},
        {"tmp", "\\abs\\f", "/abs\\f"},
        {"tmp\\", "f", "tmp/f"},
        {"tmp", "", "tmp/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Oskavi::PathJoin(c.first, c.second), c.expected) << c.first << " + " << c.second;
}

} // namespace
