#include "foundation/File.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines ReadLines(const std::string& path, bool skip)
{
    Lines lines;
    Oskavi::FileReadString(std::back_inserter(lines), path, skip, false);
    return lines;
}

TEST(File, ReadStringSkipsCommentsAndEmptyLines)
{
    LumivexTest::TempDir dir;
    const std::string path = dir.File("lines.txt");
    LumivexTest::WriteWholeFile(path, "# comment\n\na\r\n\r\nb");
    EXPECT_EQ(ReadLines(path, true), (Lines{"a", "b"}));
    // Without skipping every line comes back, its line end cut off.
    EXPECT_EQ(ReadLines(path, false), (Lines{"# comment", "", "a", "", "b"}));
}

TEST(File, ReadStringCutsOnlyLineEndsAtTheEnd)
{
    LumivexTest::TempDir dir;
    const std::string path = dir.File("lines.txt");
    LumivexTest::WriteWholeFile(path, " a\rb \r\r\n  # kept\n\t\n");
    EXPECT_EQ(ReadLines(path, true), (Lines{" a\rb ", "  # kept", "\t"}));
}

// A line is read whole or not at all: one of more than sLineBufferSize - 1
// bytes before its line end gives no lines and its number, never pieces
// that would each pass for a line. The carriage returns of a CR LF line end
// do not count, as the line feed does not.
TEST(File, ReadStringRefusesOverlongLines)
{
    const size_t longest = Oskavi::File::sLineBufferSize - 1;
    const std::string full(longest, 'x');
    struct Case
    {
        const char* name;
        std::string text;
        bool read;
        Lines lines;
        long long tooLongLine;
    };
    const Case cases[] = {
        {"longest line", "a\n" + full + "\nend\n", true, {"a", full, "end"}, 0},
        {"longest line at the end", full, true, {full}, 0},
        {"longest line less one with its line feed", full.substr(1) + "\nend", true,
         {full.substr(1), "end"}, 0},
        {"one byte more", "a\n" + full + "y\nend\n", false, {}, 2},
        {"one byte more at the end", full + "y", false, {}, 1},
        {"longest line with a CR LF line end", "a\r\n" + full + "\r\nend\r\n", true,
         {"a", full, "end"}, 0},
        {"longest line with a CR at the end", full + "\r", true, {full}, 0},
        {"longest line with two CRs before its line feed", full + "\r\r\nend\n", true,
         {full, "end"}, 0},
        {"one byte more before a CR LF", "a\r\n" + full + "y\r\nend\r\n", false, {}, 2},
        {"a CR inside the line beyond the longest", full + "\ry\n", false, {}, 1},
        {"comment lines count", "#\n\n#" + full + "\nend\n", false, {}, 3},
        {"a tail that would be an option", "a 1\n" + full + "detector densesampling\n", false,
         {}, 2},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("long.txt");
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(path, c.text);
        Lines lines;
        long long tooLongLine = -1;
        EXPECT_EQ(Oskavi::FileReadString(std::back_inserter(lines), path, true, false, &tooLongLine),
                  c.read)
            << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(tooLongLine, c.read ? -1 : c.tooLongLine) << c.name;
    }
}

// A zero byte would end the line as a text, the rest passing unseen: a line
// that holds one gives no lines and its number, like a line too long.
TEST(File, ReadStringRefusesLinesHoldingAZeroByte)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        std::string text;
        bool read;
        Lines lines;
        long long zeroByteLine;
    };
    const Case cases[] = {
        {"inside a line", "ds_spacing 1\0" "2\n"s, false, {}, 1},
        {"a line of its own", "a\n\0\nb\n"s, false, {}, 2},
        {"at the end of the file", "a\nb\0"s, false, {}, 2},
        {"before the line end", "a\0\r\n"s, false, {}, 1},
        {"comment lines count", "# \0\na\n"s, false, {}, 1},
        {"none", "a\n\x01\n"s, true, {"a", "\x01"}, 0},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("zero.txt");
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(path, c.text);
        Lines lines;
        long long tooLongLine = -1;
        long long zeroByteLine = -1;
        EXPECT_EQ(Oskavi::FileReadString(std::back_inserter(lines), path, true, false, &tooLongLine,
                                         &zeroByteLine),
                  c.read)
            << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(zeroByteLine, c.read ? -1 : c.zeroByteLine) << c.name;
        EXPECT_EQ(tooLongLine, -1) << c.name;
    }

    // The first fault met is the one told.
    const std::string full(Oskavi::File::sLineBufferSize - 1, 'x');
    LumivexTest::WriteWholeFile(path, "a\0\n"s + full + "y\n");
    long long tooLongLine = -1;
    long long zeroByteLine = -1;
    Lines lines;
    EXPECT_FALSE(Oskavi::FileReadString(std::back_inserter(lines), path, true, false, &tooLongLine,
                                        &zeroByteLine));
    EXPECT_EQ(zeroByteLine, 1);
    EXPECT_EQ(tooLongLine, -1);
    LumivexTest::WriteWholeFile(path, full + "y\n\0\n"s);
    zeroByteLine = -1;
    EXPECT_FALSE(Oskavi::FileReadString(std::back_inserter(lines), path, true, false, &tooLongLine,
                                        &zeroByteLine));
    EXPECT_EQ(tooLongLine, 1);
    EXPECT_EQ(zeroByteLine, -1);
}

// The line read and its length, a zero byte inside it included.
TEST(File, ReadLineKeepsTheLengthOfTheLine)
{
    using namespace std::string_literals;
    LumivexTest::TempDir dir;
    const std::string path = dir.File("lines.txt");
    LumivexTest::WriteWholeFile(path, "ab\n\0c\n\nend"s);
    Oskavi::File file(path, "r");
    std::vector<std::string> read;
    while (file.ReadLine())
        read.emplace_back(file.GetLine(), file.GetLineLength());
    EXPECT_EQ(read, (Lines{"ab\n", "\0c\n"s, "\n", "end"}));
    EXPECT_FALSE(file.LineTooLong());
}

TEST(File, MissingFile)
{
    LumivexTest::TempDir dir;
    const std::string path = dir.File("missing.txt");
    EXPECT_FALSE(Oskavi::FileExists(path));
    EXPECT_TRUE(ReadLines(path, true).empty());

    testing::internal::CaptureStdout();
    Lines lines;
    Oskavi::FileReadString(std::back_inserter(lines), path, true, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening (mode = r) file " + path + "\n");
    EXPECT_TRUE(lines.empty());

    LumivexTest::WriteWholeFile(path, "");
    EXPECT_TRUE(Oskavi::FileExists(path));
    EXPECT_TRUE(ReadLines(path, false).empty());
}

// A folder opens for reading on this system; it is still no file of lines.
TEST(File, FolderIsAFileThatCannotBeOpened)
{
    LumivexTest::TempDir dir;
    EXPECT_TRUE(Oskavi::IsFolder(dir.Path()));
    EXPECT_FALSE(Oskavi::File(dir.Path(), "r").IsOpen());
    testing::internal::CaptureStdout();
    Lines lines;
    EXPECT_FALSE(Oskavi::FileReadString(std::back_inserter(lines), dir.Path(), true, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error opening (mode = r) file " + dir.Path() + "\n");
    EXPECT_TRUE(lines.empty());
}

} // namespace
