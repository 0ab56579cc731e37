#include "foundation/File.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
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

TEST(File, ReadStringSplitsOverlongLines)
{
    LumivexTest::TempDir dir;
    const std::string path = dir.File("long.txt");
    const size_t piece = Oskavi::File::sLineBufferSize - 1;
    const std::string longLine(piece + 10, 'x');
    LumivexTest::WriteWholeFile(path, longLine + "\nend\n");
    EXPECT_EQ(ReadLines(path, true), (Lines{std::string(piece, 'x'), std::string(10, 'x'), "end"}));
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

} // namespace
