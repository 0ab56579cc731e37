#include "foundation/FileName.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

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
    for (const Case& c : cases) {
        EXPECT_EQ(Oskavi::FileNameConcat(c.folder, c.file), c.expected) << c.folder << " + " << c.file;
        // Handed over whole, the file's name gives the same result.
        EXPECT_EQ(Oskavi::FileNameConcat(c.folder, std::string(c.file)), c.expected)
            << c.folder << " + " << c.file;
    }
}

// Where the file's name is the result, its string becomes the result: the
// name is not copied.
TEST(FileName, ConcatOfANameHandedOverKeepsItsString)
{
    for (const char* folder : {"", "."}) {
        std::string file(1000, 'x');
        const char* const bytes = file.data();
        const std::string joined = Oskavi::FileNameConcat(folder, std::move(file));
        EXPECT_EQ(joined.data(), bytes) << folder;
    }
}

// The file of a path's stem and a suffix in a folder is what the stem and the
// folder joined give.
TEST(FileName, BaseInFolder)
{
    const char* const folders[] = {"", ".", "out", "out/", "./", "out\\"};
    const char* const paths[] = {"photos/a.jpg", "x.y/img", "img.tar.gz", "dir/", "plain",
                                 "c:\\img\\photo.JPG", ".profile", ""};
    for (const char* folder : folders)
        for (const char* path : paths)
            for (const char* suffix : {".bin", ""})
                EXPECT_EQ(Oskavi::FileNameBaseInFolder(folder, path, suffix),
                          Oskavi::FileNameConcat(folder, Oskavi::FileNameBase(path) + suffix))
                    << folder << " | " << path << " | " << suffix;
}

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
