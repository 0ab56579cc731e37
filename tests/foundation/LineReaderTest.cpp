#include "foundation/LineReader.h"

#include "foundation/IOBufferFile.h"

#include "support/BufferSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferFile;
using Oskavi::Util::LineReader;

// Every line the reader gives, with whether a line feed ended it.
struct Line
{
    std::string text;
    bool lineFeed;
    bool operator==(const Line& other) const
    {
        return text == other.text && lineFeed == other.lineFeed;
    }
};

void PrintTo(const Line& line, std::ostream* out)
{
    *out << "{" << line.text.size() << " bytes \"" << line.text.substr(0, 20) << "\", "
         << (line.lineFeed ? "line feed" : "end") << "}";
}

std::vector<Line> AllLines(IOBuffer* buf)
{
    LineReader reader(buf);
    std::vector<Line> lines;
    std::string text;
    while (reader.Next(text)) {
        lines.push_back({text, reader.EndedByLineFeed()});
        EXPECT_EQ(reader.LinesRead(), static_cast<long long>(lines.size()));
    }
    EXPECT_EQ(text, "");
    EXPECT_EQ(reader.Position(), buf->Size());
    return lines;
}

// Lines of any length, from a memory buffer and from a file read through the
// standard streams, whose own ReadLine takes at most 1 MiB at a time.
TEST(LineReader, LinesOfAnyLengthFromMemoryAndFromFiles)
{
    const std::string mib(1048576, 'm');
    const std::string long5(5 * 1048576 + 17, 'x');
    const std::string piece(65536, 'p');
    const struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<Line> lines;
    } cases[] = {
        {"empty", "", {}},
        {"one line feed", "\n", {{"", true}}},
        {"last line without line feed", "ab\ncd", {{"ab", true}, {"cd", false}}},
        {"carriage return before line feed dropped, others kept", "a\r\nb\rc\r\n\r\r\n",
         {{"a", true}, {"b\rc", true}, {"\r", true}}},
        {"carriage return ending the buffer dropped", "a\r", {{"a", false}}},
        {"zero bytes kept", std::string("a\0b\n", 4), {{std::string("a\0b", 3), true}}},
        {"empty lines", "\n\nx\n\n", {{"", true}, {"", true}, {"x", true}, {"", true}}},
        {"line of 1 MiB", mib + "\nnext\n", {{mib, true}, {"next", true}}},
        {"line of 5 MiB without line feed", "first\n" + long5, {{"first", true}, {long5, false}}},
        {"line feed at the end of a piece", piece.substr(1) + "\n" + piece + "\n",
         {{piece.substr(1), true}, {piece, true}}},
        {"carriage return and line feed across pieces", piece.substr(1) + "\r\nz",
         {{piece.substr(1), true}, {"z", false}}},
    };
    LumivexTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = LumivexTest::MemoryBufferWith(c.bytes);
        EXPECT_EQ(AllLines(memory.get()), c.lines);
        LumivexTest::WriteWholeFile(dir.File("lines.txt"), c.bytes);
        IOBufferFile file(dir.File("lines.txt"), true, false, false);
        ASSERT_TRUE(file.Valid());
        EXPECT_EQ(AllLines(&file), c.lines);
    }
}

// A line given in pieces is the line Next gives, whatever its length and
// wherever the reader's pieces of the buffer end: a carriage return at the
// end of one is dropped only when the line ends right after it. No piece is
// longer than what the reader takes from the buffer at a time.
TEST(LineReader, LinesInPiecesAreTheLinesNextGives)
{
    const std::string piece(65536, 'p');
    const std::string long3(3 * 65536 + 7, 'l');
    const struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<Line> lines;
    } cases[] = {
        {"empty", "", {}},
        {"empty lines", "\n\r\n\n", {{"", true}, {"", true}, {"", true}}},
        {"carriage returns", "a\r\nb\rc\r\n\r\r\nd\r",
         {{"a", true}, {"b\rc", true}, {"\r", true}, {"d", false}}},
        {"a line of many pieces", long3 + "\nnext", {{long3, true}, {"next", false}}},
        {"carriage return ending a piece, line feed beginning the next",
         piece.substr(1) + "\r\nz\n", {{piece.substr(1), true}, {"z", true}}},
        {"carriage return ending a piece, more of the line in the next",
         piece.substr(1) + "\rz\n", {{piece.substr(1) + "\rz", true}}},
        {"carriage return ending a piece and the buffer", piece.substr(1) + "\r",
         {{piece.substr(1), false}}},
        {"two carriage returns across pieces", piece.substr(2) + "\r\r\n",
         {{piece.substr(2) + "\r", true}}},
        {"carriage return alone in a piece", piece + "\r\n", {{piece, true}}},
        {"zero bytes kept", std::string("a\0b\n", 4), {{std::string("a\0b", 3), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buf = LumivexTest::MemoryBufferWith(c.bytes);
        LineReader reader(buf.get());
        std::vector<Line> lines;
        while (reader.BeginLine()) {
            std::string text;
            const char* begin;
            const char* end;
            while (reader.NextPiece(begin, end)) {
                ASSERT_LT(begin, end);
                EXPECT_LE(end - begin, 65536);
                text.append(begin, end);
            }
            lines.push_back({text, reader.EndedByLineFeed()});
            EXPECT_EQ(reader.LinesRead(), static_cast<long long>(lines.size()));
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.Position(), buf->Size());
    }
}

// The reader starts at the buffer's position; Position tells where the next
// line starts, however far ahead the reader has read.
TEST(LineReader, StartsAtTheBufferPositionAndTellsWhereTheNextLineStarts)
{
    auto buf = LumivexTest::MemoryBufferWith("skip\nYORN1\n12\n3\nrest");
    buf->SetPosition(5);
    LineReader reader(buf.get());
    std::string text;
    const struct
    {
        const char* text;
        long long next;
    } expected[] = {{"YORN1", 11}, {"12", 14}, {"3", 16}, {"rest", 20}};
    for (const auto& e : expected) {
        ASSERT_TRUE(reader.Next(text));
        EXPECT_EQ(text, e.text);
        EXPECT_EQ(reader.Position(), e.next) << e.text;
    }
    EXPECT_FALSE(reader.Next(text));
}

// A line read with a bound keeps its first bytes only, and the reader goes
// on after its end; the carriage return of a line end is dropped only where
// the whole line was kept.
TEST(LineReader, ALineReadWithABoundKeepsItsFirstBytes)
{
    const std::string longLine(3 * 65536 + 5, 'z');
    const struct Case
    {
        const char* name;
        std::string bytes;
        std::size_t keep;
        std::string kept;
    } cases[] = {
        {"shorter than the bound", "abc\r\nnext\n", 10, "abc"},
        {"as long as the bound", "abc\nnext\n", 3, "abc"},
        {"longer than the bound", "abcdefgh\nnext\n", 4, "abcd"},
        {"cut before its carriage return", "ab\r\nnext\n", 2, "ab"},
        {"cut at its carriage return", "ab\rc\nnext\n", 3, "ab\r"},
        {"a line of many pieces", longLine + "\nnext\n", 70000, longLine.substr(0, 70000)},
        {"nothing kept", "abc\nnext\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buf = LumivexTest::MemoryBufferWith(c.bytes);
        LineReader reader(buf.get());
        std::string text = "old";
        ASSERT_TRUE(reader.Next(text, c.keep));
        EXPECT_EQ(text, c.kept);
        EXPECT_TRUE(reader.EndedByLineFeed());
        ASSERT_TRUE(reader.Next(text));
        EXPECT_EQ(text, "next");
        EXPECT_EQ(reader.LinesRead(), 2);
    }
}

// Cut at a carriage return or zero byte, a line is what the file buffers'
// own ReadLine gives for it, whatever its length.
TEST(LineReader, ALineCutAtReturnOrZeroIsTheFileBuffersLine)
{
    const std::string long3(3 * 1048576 + 5, 'l');
    const struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"carriage return and line feed", "ab\r\ncd\n", {"ab", "cd"}},
        {"carriage return inside", "ab\rcd\nef", {"ab", "ef"}},
        {"zero byte inside", std::string("ab\0cd\r\n\0\n", 9), {"ab", ""}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"line of 3 MiB", long3 + "\nnext\n", {long3, "next"}},
        {"3 MiB after a carriage return", "#\r" + long3 + "\nnext", {"#", "next"}},
    };
    LumivexTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumivexTest::WriteWholeFile(dir.File("lines.txt"), c.bytes);
        IOBufferFile file(dir.File("lines.txt"), true, false, false);
        LineReader reader(&file);
        std::vector<std::string> lines;
        std::string text;
        while (reader.NextCutAtReturnOrZero(text))
            lines.push_back(text);
        EXPECT_EQ(text, "");
        EXPECT_EQ(lines, c.lines);
        if (c.bytes.size() >= 1048576)
            continue;
        // Lines short enough for the file buffer's own line area.
        IOBufferFile again(dir.File("lines.txt"), true, false, false);
        std::vector<std::string> theirs;
        while (again.Available() > 0)
            theirs.push_back(again.ReadLine());
        EXPECT_EQ(theirs, c.lines);
    }
}

// A line cut at a carriage return or zero byte, or at a bound, holds only
// the part it keeps, however long the line runs on after it: the text's
// capacity stays far below the line's length.
TEST(LineReader, ALineCutAtReturnOrZeroHoldsOnlyThePartItKeeps)
{
    const std::string zeros(8 * 1048576, '\0');
    const std::string xs(8 * 1048576, 'x');
    const struct Case
    {
        const char* name;
        std::string line;
        std::size_t keep;
        std::string kept;
    } cases[] = {
        {"a name, then zero bytes", "a.png" + zeros, std::string::npos, "a.png"},
        {"a name, its carriage return, then more", "a.png\r" + xs, std::string::npos, "a.png"},
        {"zero bytes only", zeros, std::string::npos, ""},
        {"a bound before the cut", "Oskavi::Table" + xs + "\r", 13, "Oskavi::Table"},
        {"a cut before the bound", "ab\r" + xs, 4, "ab"},
        {"a bound of a long line", xs, 5, "xxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buf = LumivexTest::MemoryBufferWith(c.line + "\nnext\n");
        LineReader reader(buf.get());
        std::string text;
        ASSERT_TRUE(reader.NextCutAtReturnOrZero(text, c.keep));
        EXPECT_EQ(text, c.kept);
        EXPECT_LT(text.capacity(), 65536u);
        EXPECT_TRUE(reader.EndedByLineFeed());
        ASSERT_TRUE(reader.NextCutAtReturnOrZero(text));
        EXPECT_EQ(text, "next");
        EXPECT_EQ(reader.LinesRead(), 2);
        EXPECT_FALSE(reader.NextCutAtReturnOrZero(text));
    }
}

// White space after the lines is passed over, counting its line feeds; the
// first other byte starts the next line.
TEST(LineReader, SkipWhiteSpaceStopsAtTheFirstOtherByte)
{
    const std::string blanks(200000, ' ');
    const struct Case
    {
        const char* name;
        std::string rest;
        bool onlyWhiteSpace;
        long long line;    // of the first other byte
        std::string next;  // the line Next then gives
    } cases[] = {
        {"nothing", "", true, 0, ""},
        {"every kind of white space", " \t\r\n\v\f\n  \n", true, 0, ""},
        {"a long run of blanks", blanks + "\n" + blanks, true, 0, ""},
        {"a word after blank lines", "\n \n\t x y\nz\n", false, 4, "x y"},
        {"a word after a long run of blanks", blanks + "w", false, 2, "w"},
        {"a zero byte", std::string(" \0", 2), false, 2, std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buf = LumivexTest::MemoryBufferWith("first\n" + c.rest);
        LineReader reader(buf.get());
        std::string text;
        ASSERT_TRUE(reader.Next(text));
        EXPECT_EQ(reader.SkipWhiteSpace(), c.onlyWhiteSpace);
        if (c.onlyWhiteSpace) {
            EXPECT_FALSE(reader.Next(text));
            continue;
        }
        ASSERT_TRUE(reader.Next(text));
        EXPECT_EQ(text, c.next);
        EXPECT_EQ(reader.LinesRead(), c.line);
    }
}

} // namespace
