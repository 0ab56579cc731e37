/*
 * Checks the file-backed IOBufferFile against the in-memory IOBuffer. One script of operations
 * runs on both, and a trace of its results, error count, position, size and contents is compared.
 * Each row gives the memory trace and, where the file differs, the file's own. Read-only rows run
 * a third time on the file loaded into memory, which must match the memory trace. Further tests
 * cover opening modes and their refusals, lines longer than the read area, write-back to a channel
 * on deletion, what Close reports, and staging a file under another name until it is closed.
 */
#include "foundation/IOBufferFile.h"

#include "dataserver/Channel.h"
#include "support/BufferSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace {

using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferFile;
using LumivexTest::LogCapture;
using LumivexTest::TempDir;

// Shows line feeds, carriage returns and zero bytes as escapes, so a trace stays on one line and
// its expected value can be written as a literal.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

std::string ReadN(IOBuffer& buffer, long long n)
{
    // The string is sized to n so Read cannot write past it; a count of zero or less prints with
    // no bytes, such as "0:".
    std::string bytes(static_cast<size_t>(n), '\0');
    const long long got = buffer.Read(&bytes[0], n);
    return std::to_string(got) + ":" + bytes.substr(0, static_cast<size_t>(got > 0 ? got : 0));
}

// The area is one byte longer than n and zero-filled, so the text stays terminated whatever Gets
// stores. Only the text up to the first zero is shown. For n 3 on "ab\ncd", the file buffer's
// traces show "ab" and position 2, at most n - 1 characters as with fgets; the memory buffer gives
// "ab" and position 3, past the line feed.
std::string GetsN(IOBuffer& buffer, long long n)
{
    std::vector<char> area(static_cast<size_t>(n) + 1, '\0');
    const long long got = buffer.Gets(area.data(), n);
    return std::to_string(got) + ":" + Escaped(area.data());
}

template <class T>
std::string NativeRead(IOBuffer& buffer)
{
    // Starting from zero makes a read that stores nothing print 0.
    T value = T();
    buffer.NativeTypeRead(&value);
    std::ostringstream text;
    // The unary plus promotes character types to int, so they print as numbers rather than as
    // characters.
    text << +value;
    return text.str();
}

struct BufferCase
{
    const char* name;
    std::string contents;
    std::function<void(IOBuffer&, std::ostream&)> operations;
    // The expected trace of the memory buffer, and of a read-only file loaded into memory.
    std::string memory;
    // Otherwise, the expected trace of the file buffer opened for update.
    std::string file; // empty: the file buffer does as the memory buffer
    // Only these rows also run on a file loaded into memory; rows that write are left out.
    bool readOnly;
};

// Runs the operations, then appends the error count, position, size and the
// whole contents of the stream.
std::string Trace(IOBuffer& buffer, const BufferCase& c)
{
    LogCapture log;
    std::ostringstream trace;
    c.operations(buffer, trace);
    // Errors are counted before the readback, so messages from the readback itself do not count.
    trace << "| errors=" << log.Count("ERROR") << " pos=" << buffer.GetPosition()
          << " size=" << buffer.Size();
    // Rewinding and reading Size bytes shows the stream as the operations left it. The count Read
    // returns trims the string, so a short read shows in the trace.
    buffer.Rewind();
    std::string all(static_cast<size_t>(buffer.Size()), '\0');
    all.resize(static_cast<size_t>(buffer.Read(&all[0], buffer.Size())));
    trace << " [" << Escaped(all) << "]";
    return trace.str();
}

const std::string kDigits = "0123456789";

// Each row holds name, contents, operations, memory trace, file trace and the read-only flag.
const BufferCase kCases[] = {
    {"read past the end", kDigits,
     [](IOBuffer& b, std::ostream& t) {
         // From position 9 of 10 bytes one is available, so asking for 4 returns 1 and leaves the
         // position at 10.
         b.SetPosition(9);
         t << b.Available() << " " << ReadN(b, 4);
     },
     "1 1:9| errors=0 pos=10 size=10 [0123456789]", "", true},
    // Rewind and FastForward move only the buffer position; a write still lands
    // there in the file.
    {"write at the end", kDigits,
     [](IOBuffer& b, std::ostream& t) {
         b.FastForward();
         // At the end the memory buffer reads nothing and does not grow on a write, while the file
         // takes both bytes and reaches size 12.
         t << ReadN(b, 3) << " " << b.Write("xy", 2);
     },
     "0: 0| errors=0 pos=10 size=10 [0123456789]", "0: 2| errors=0 pos=12 size=12 [0123456789xy]",
     false},
    {"rewind then write", kDigits,
     [](IOBuffer& b, std::ostream& t) {
         t << ReadN(b, 4) << " ";
         // Rewind lets the next write overwrite the first two bytes, and reading then continues at
         // offset 2.
         b.Rewind();
         t << b.Write("ab", 2) << " " << ReadN(b, 1);
         // The trace shows Z landing at offset 8 while the size stays at 10.
         b.SetPositionAndSize(8);
         t << " " << b.Write("Z", 1);
     },
     "4:0123 2 1:2 1| errors=0 pos=9 size=10 [ab234567Z9]", "", false},
    {"line ends", "abc\r\ndef",
     [](IOBuffer& b, std::ostream& t) {
         // A CR LF end is cut off whole, and the third call, at the end of the data, returns an
         // empty string.
         for (int i = 0; i < 3; ++i)
             t << "<" << Escaped(b.ReadLine()) << ">";
     },
     "<abc><def><>| errors=0 pos=8 size=8 [abc\\r\\ndef]", "", true},
    {"carriage return inside a line", "a\rb\nc",
     [](IOBuffer& b, std::ostream& t) {
         // The memory buffer keeps a lone carriage return inside the line, while the file buffer
         // returns only "a", the text before it. Both then stand at 4, past the line feed.
         t << "<" << Escaped(b.ReadLine()) << "> " << b.GetPosition() << " <" << b.ReadLine() << ">";
     },
     "<a\\rb> 4 <c>| errors=0 pos=5 size=5 [a\\rb\\nc]",
     "<a> 4 <c>| errors=0 pos=5 size=5 [a\\rb\\nc]", true},
    {"gets up to a line feed", "ab\ncd",
     [](IOBuffer& b, std::ostream& t) { t << GetsN(b, 3); },
     "2:ab| errors=0 pos=3 size=5 [ab\\ncd]", "3:ab| errors=0 pos=2 size=5 [ab\\ncd]", true},
    {"gets without a line feed", "abcd",
     [](IOBuffer& b, std::ostream& t) { t << GetsN(b, 3); },
     "3:abc| errors=0 pos=3 size=4 [abcd]", "3:ab| errors=0 pos=2 size=4 [abcd]", true},
    {"gets a whole line", "ab\ncd",
     [](IOBuffer& b, std::ostream& t) { t << GetsN(b, 10) << " " << GetsN(b, 10); },
     "2:ab 2:cd| errors=0 pos=5 size=5 [ab\\ncd]", "5:ab\\n 2:c| errors=0 pos=4 size=5 [ab\\ncd]",
     true},
    {"seek", kDigits,
     [](IOBuffer& b, std::ostream& t) {
         // Origins 0, 1 and 2 count from the start, the current position and the end. A seek 1
         // past the end is refused with -1 and the position kept. The origin 3 gives -9 and the
         // one counted error, and 2 from the start leaves "2" to read.
         t << b.Seek(0, 2) << "@" << b.GetPosition() << " " << b.Seek(1, 2) << "@"
           << b.GetPosition() << " " << b.Seek(-3, 1) << "@" << b.GetPosition() << " "
           << b.Seek(0, 3) << "@" << b.GetPosition() << " " << b.Seek(2, 0) << "@" << b.GetPosition() << " " << ReadN(b, 1);
     },
     "0@10 -1@10 0@7 -9@7 0@2 1:2| errors=1 pos=3 size=10 [0123456789]", "", true},
    // A file buffer seeks before it checks the position: a seek that the
    // system refuses (a negative offset) fails without a message.
    {"refused position keeps the stream", kDigits,
     [](IOBuffer& b, std::ostream& t) {
         // SetPosition prints 1 for 3 and 0 for 11, which is beyond the size 10, so "10" appears.
         // The write lands at 3, and the refused -1 keeps position 7 for the last write.
         t << b.SetPosition(3) << b.SetPosition(11) << " " << b.Write("AB", 2) << " "
           << ReadN(b, 2) << " " << b.SetPosition(-1) << " " << b.Write("XY", 2);
     },
     "10 2 2:56 0 2| errors=2 pos=9 size=10 [012AB56XY9]",
     "10 2 2:56 0 2| errors=1 pos=9 size=10 [012AB56XY9]", false},
    {"write after read", "abcdef",
     [](IOBuffer& b, std::ostream& t) {
         // Reads and writes share one position: after reading 2 the write replaces c and d, and
         // the next read gets e.
         t << ReadN(b, 2) << " " << b.Write("XY", 2) << " " << ReadN(b, 1);
     },
     "2:ab 2 1:e| errors=0 pos=5 size=6 [abXYef]", "", false},
    {"read after write", kDigits,
     [](IOBuffer& b, std::ostream& t) {
         // AB overwrites offsets 0 and 1, the read gets 23, C replaces 4, and the next read gets
         // 5.
         t << b.Write("AB", 2) << " " << ReadN(b, 2) << " " << b.Write("C", 1) << " " << ReadN(b, 1);
     },
     "2 2:23 1 1:5| errors=0 pos=6 size=10 [AB23C56789]", "", false},
    {"native reads", "200 300 -5 -40000 7 4294967295 -9000000000 1.5 2.25 ",
     [](IOBuffer& b, std::ostream& t) {
         // Native reads parse whitespace-separated text into the type and wrap it: 300 as unsigned
         // char gives 44 (300 less 256), and -40000 as short gives 25536 (plus 65536). In the next
         // rows the memory buffer stops at a line feed, so a second int across "12\n34" reads 0
         // where the file reads 34. A read past the data gives 0 with no error.
         t << NativeRead<unsigned char>(b) << " " << NativeRead<unsigned char>(b) << " "
           << NativeRead<char>(b) << " " << NativeRead<short>(b) << " " << NativeRead<int>(b)
           << " " << NativeRead<unsigned int>(b) << " " << NativeRead<long long>(b) << " "
           << NativeRead<float>(b) << " " << NativeRead<double>(b);
     },
     "200 44 -5 25536 7 4294967295 -9000000000 1.5 2.25| errors=0 pos=52 size=52 "
     "[200 300 -5 -40000 7 4294967295 -9000000000 1.5 2.25 ]",
     // The file reads the same numbers; its position stops before the blank.
     "200 44 -5 25536 7 4294967295 -9000000000 1.5 2.25| errors=0 pos=51 size=52 "
     "[200 300 -5 -40000 7 4294967295 -9000000000 1.5 2.25 ]",
     true},
    {"native reads across a line feed", "12\n34 ",
     [](IOBuffer& b, std::ostream& t) { t << NativeRead<int>(b) << " " << NativeRead<int>(b); },
     "12 0| errors=0 pos=6 size=6 [12\\n34 ]", "12 34| errors=0 pos=5 size=6 [12\\n34 ]", true},
    {"native read at the end of the data", "42",
     [](IOBuffer& b, std::ostream& t) { t << NativeRead<int>(b) << " " << NativeRead<int>(b); },
     "42 0| errors=0 pos=2 size=2 [42]", "", true},
    {"native writes", std::string(100, '.'),
     [](IOBuffer& b, std::ostream&) {
         // Each native write stores the value as text followed by a blank, with floating point in
         // six decimals. The ten values take 92 of the 100 bytes, and the last 8 dots stay.
         b.NativeTypeWrite(static_cast<unsigned char>(200));
         b.NativeTypeWrite(static_cast<char>(-5));
         b.NativeTypeWrite(static_cast<short>(-300));
         b.NativeTypeWrite(static_cast<unsigned short>(65535));
         b.NativeTypeWrite(-7);
         b.NativeTypeWrite(4000000000u);
         b.NativeTypeWrite(-9000000000000000000LL);
         b.NativeTypeWrite(18000000000000000000ULL);
         b.NativeTypeWrite(0.25f);
         b.NativeTypeWrite(1.5);
     },
     "| errors=0 pos=92 size=100 [200 -5 -300 65535 -7 4000000000 -9000000000000000000 "
     "18000000000000000000 0.250000 1.500000 ........]",
     "", false},
    {"puts cut to fit", "......",
     [](IOBuffer& b, std::ostream& t) {
         // Puts adds a line feed and returns 1 only when all of it fits. The 6-byte memory buffer
         // holds "a\n" and then only "hel\n", so "hello" and the empty string return 0, while the
         // file grows and stores all three.
         t << b.Puts(std::string("a")) << " ";
         t << b.Puts("hello") << " " << b.Puts("") << " ";
     },
     "1 0 0 | errors=0 pos=6 size=6 [a\\nhel\\n]",
     "1 1 1 | errors=0 pos=9 size=9 [a\\nhello\\n\\n]", false},
    {"position beyond the size", kDigits,
     [](IOBuffer& b, std::ostream& t) {
         b.SetPosition(5);
         // A size below the position leaves nothing available and the read gets nothing.
         // SetSize(10) puts the size back so the readback sees all ten bytes.
         b.SetSize(3);
         t << b.Available() << " " << b.AvailableInt32() << " " << ReadN(b, 2);
         b.SetSize(10);
     },
     "0 0 0:| errors=3 pos=5 size=10 [0123456789]", "", true},
};

// For each row the script runs on a memory buffer, then on the file opened for update with its
// contents kept, and, for read-only rows, on the file loaded into memory.
TEST(IOBufferFile, BehavesAsTheMemoryBufferExceptWhereTheFileDiffers)
{
    TempDir dir;
    for (const BufferCase& c : kCases) {
        std::unique_ptr<IOBuffer> memory = LumivexTest::MemoryBufferWith(c.contents);
        EXPECT_EQ(Trace(*memory, c), c.memory) << "memory: " << c.name;

        const std::string path = dir.File("case.bin");
        // The file is rewritten for each row, so every buffer starts from the row's contents.
        LumivexTest::WriteWholeFile(path, c.contents);
        {
            // The braces end this buffer before the same file is opened again below.
            IOBufferFile file(path, false, false, true);
            ASSERT_TRUE(file.Valid());
            EXPECT_EQ(Trace(file, c), c.file.empty() ? c.memory : c.file) << "file: " << c.name;
        }
        if (c.readOnly) {
            IOBufferFile loaded(path, true, true, false);
            ASSERT_TRUE(loaded.Valid());
            EXPECT_EQ(Trace(loaded, c), c.memory) << "loaded into memory: " << c.name;
        }
    }
}

// The constructor takes the path, read mode, loading into memory, and keeping the contents.
// Reading opens "rb", keeping opens for update with the 10 bytes there, and plain writing starts
// the file empty.
TEST(IOBufferFile, OpeningModes)
{
    TempDir dir;
    const std::string path = dir.File("data.bin");
    LumivexTest::WriteWholeFile(path, "0123456789");
    {
        IOBufferFile reader(path, true, false, false);
        ASSERT_TRUE(reader.Valid());
        EXPECT_EQ(reader.Size(), 10);
        EXPECT_EQ(reader.GetPosition(), 0);
        // Opened "rb": writes store nothing.
        LogCapture log;
        // One error, and nothing stored.
        EXPECT_EQ(reader.Write("x", 1), 0);
        EXPECT_EQ(log.Count("ERROR"), 1u);
    }
    {
        IOBufferFile keeper(path, false, false, true);
        ASSERT_TRUE(keeper.Valid());
        EXPECT_EQ(keeper.Size(), 10);
    }
    {
        IOBufferFile writer(path, false, false, false);
        ASSERT_TRUE(writer.Valid());
        // Plain write mode empties the file when it opens.
        EXPECT_EQ(writer.Size(), 0);
        EXPECT_EQ(writer.Write("abc", 3), 3);
        EXPECT_TRUE(writer.Puts("line"));
        writer.NativeTypeWrite(12);
    }
    // Deleting the buffer completes the file.
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "abcline\n12 ");
}

TEST(IOBufferFile, RefusedOpeningsAreNotValid)
{
    TempDir dir;
    const std::string missing = dir.File("missing.bin");
    struct Case
    {
        std::string name;
        bool readMode;
        bool useMemory;
        bool keepContents;
        std::string message;
    };
    // Each row is one way to fail: no path; a missing file, read directly or into memory; a
    // missing file opened for update, which is not created; a folder in read or write mode; and
    // loading into memory in write mode.
    const Case cases[] = {
        {"", true, false, false, "Cannot open file; path is empty"},
        {missing, true, false, false, "Failed to open (mode=rb) " + missing},
        {missing, true, true, false, "Failed to open (mode=rb) " + missing},
        {missing, false, false, true, "Failed to open (mode=r+b) " + missing},
        {dir.Path(), true, false, false, "Failed to open (mode=rb) " + dir.Path()},
        {dir.Path(), false, false, false, "Failed to open (mode=w+b) " + dir.Path()},
        {dir.File("x.bin"), false, true, false, "useMemory not supported for write mode"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        IOBufferFile buffer(c.name, c.readMode, c.useMemory, c.keepContents);
        EXPECT_FALSE(buffer.Valid()) << c.message;
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.IOBufferFile", c.message)) << c.message;
        // Operations on a buffer that is not valid do nothing.
        char byte = 0;
        EXPECT_EQ(buffer.Read(&byte, 1), 0);
        EXPECT_EQ(buffer.ReadLine(), "");
        EXPECT_EQ(buffer.Write("x", 1), 0);
    }
    // The refused write-mode row with memory left no x.bin behind.
    EXPECT_FALSE(LumivexTest::PathExists(dir.File("x.bin")));
}

TEST(IOBufferFile, EmptyFileLoadsIntoAnEmptyMemoryBuffer)
{
    TempDir dir;
    const std::string path = dir.File("empty.bin");
    LumivexTest::WriteWholeFile(path, "");
    // An empty file still gives a valid buffer loaded into memory, of size 0, whose first line is
    // empty.
    IOBufferFile buffer(path, true, true, false);
    EXPECT_TRUE(buffer.Valid());
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.ReadLine(), "");
}

TEST(IOBufferFile, LinesLongerThanTheLineAreaComeInParts)
{
    // The read area is one MiB, and the cases sit just under, at, and over what it can hold.
    const size_t area = 1048576;
    TempDir dir;
    struct Case
    {
        size_t length; // characters before the line feed
        bool error;
        bool lineFeedLeft; // the line feed comes back as an empty line of its own
    };
    // fgets fills the area with at most area - 2 characters.
    const Case cases[] = {{area - 3, false, false}, {area - 2, true, true}, {area + 10, true, false}};
    // At area - 3 the line and its feed fit. At area - 2 the characters fill the area, an error is
    // logged, and the feed comes back as an empty line. At area + 10 the line comes in parts with
    // the error, and the feed goes with the last part.
    for (const Case& c : cases) {
        const std::string path = dir.File("long.txt");
        LumivexTest::WriteWholeFile(path, std::string(c.length, 'x') + "\nend\n");
        IOBufferFile buffer(path, true, false, false);
        LogCapture log;
        std::string line = buffer.ReadLine();
        size_t total = line.size();
        // Parts are read and summed until they cover the line, however many there are.
        while (total < c.length) {
            line = buffer.ReadLine();
            total += line.size();
        }
        EXPECT_EQ(total, c.length);
        if (c.lineFeedLeft) {
            EXPECT_EQ(buffer.ReadLine(), "");
        }
        EXPECT_EQ(buffer.ReadLine(), "end");
        EXPECT_EQ(log.Has("ERROR", "Oskavi.Util.IOBufferFile", "[ReadLine]: line larger than buffer"),
                  c.error)
            << c.length;
    }
}

TEST(IOBufferFile, LastLineFillingTheAreaIsNoError)
{
    TempDir dir;
    const std::string path = dir.File("last.txt");
    // That is area - 2 characters with no line feed after them; filling the area at the end of the
    // file logs no error.
    LumivexTest::WriteWholeFile(path, std::string(1048574, 'y'));
    IOBufferFile buffer(path, true, false, false);
    LogCapture log;
    EXPECT_EQ(buffer.ReadLine().size(), 1048574u);
    EXPECT_EQ(log.Count("ERROR"), 0u);
}

TEST(IOBufferFile, BoundBufferWritesBackAndRemovesItsTemporaryFile)
{
    TempDir dir;
    // A channel that never connected: the write-back fails.
    Oskavi::Util::Channel channel("", 1);
    const std::string tmp = dir.File("tmpFile");
    LogCapture log;
    {
        IOBufferFile* buffer = new IOBufferFile(tmp, false, false, false);
        ASSERT_TRUE(buffer->Valid());
        buffer->Write("payload", 7);
        // The buffer is bound to the channel under the remote name, with tmp as its local file,
        // which still exists here.
        buffer->BindToChannel(&channel, "remote/name.bin", tmp);
        EXPECT_TRUE(LumivexTest::PathExists(tmp));
        // Deleting through an IOBuffer pointer is enough to start the write-back and remove tmp,
        // as the checks after it show.
        delete static_cast<IOBuffer*>(buffer);
    }
    EXPECT_FALSE(LumivexTest::PathExists(tmp));
    // The channel refuses the request first, then the buffer reports the failed write-back under
    // the remote name.
    EXPECT_EQ(log.Of("ERROR"),
              (std::vector<std::string>{
                  "Oskavi.Util.Channel: SendRequest to :1: not connected",
                  "Oskavi.Util.IOBuffer: WriteIOBufferToChannel: open failed for [remote/name.bin]"}));
}

TEST(IOBufferFile, CloseReportsBytesThatNeverReachedTheFile)
{
    TempDir dir;
    const std::string path = dir.File("done.bin");
    {
        IOBufferFile buffer(path, false, false, false);
        // Close returns whether every written byte reached the file. After it the buffer is no
        // longer valid and takes no more writes. A reader and a memory buffer also close with
        // true.
        EXPECT_EQ(buffer.Write("complete", 8), 8);
        EXPECT_TRUE(buffer.Close());
        EXPECT_FALSE(buffer.Valid());
        EXPECT_EQ(buffer.Write("more", 4), 0);
    }
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "complete");
    IOBufferFile reader(path, true, false, false);
    EXPECT_TRUE(reader.Close());
    IOBuffer memory(8);
    EXPECT_TRUE(memory.Close());

    // A full disk takes the bytes into the stream and refuses them only when
    // they are pushed out.
    if (LumivexTest::PathExists("/dev/full")) {
        LogCapture log;
        // Writes to /dev/full are accepted, all 4 bytes, and the loss only shows when Close pushes
        // them out: false, and one error naming the file.
        IOBufferFile full("/dev/full", false, false, false);
        ASSERT_TRUE(full.Valid());
        EXPECT_EQ(full.Write("lost", 4), 4);
        EXPECT_FALSE(full.Close());
        EXPECT_EQ(log.Of("ERROR"),
                  std::vector<std::string>{"Oskavi.Util.IOBufferFile: Failed to complete /dev/full"});
    }
}

TEST(IOBufferFile, StagedFileTakesItsNameOnlyWhenComplete)
{
    TempDir dir;
    const std::string path = dir.File("points.bin");
    const std::string staging = dir.File("points.bin.part");
    LumivexTest::WriteWholeFile(path, "old");

    // Deleted before it was complete: the staging file goes, the file stays.
    {
        IOBufferFile buffer(staging, false, false, false);
        // StageFor makes the buffer write under the staging name and take the final name only when
        // it is closed.
        buffer.StageFor(path);
        buffer.Write("new", 3);
        EXPECT_TRUE(LumivexTest::PathExists(staging));
    }
    // Deleting without Close removed the staging file and left the old file as it was.
    EXPECT_EQ(LumivexTest::ListFolder(dir.Path()), std::vector<std::string>{"points.bin"});
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "old");

    {
        IOBufferFile buffer(staging, false, false, false);
        buffer.StageFor(path);
        buffer.Write("new", 3);
        // Close moves the staging file over points.bin, so only that one name is left, with the
        // new contents.
        EXPECT_TRUE(buffer.Close());
    }
    EXPECT_EQ(LumivexTest::ListFolder(dir.Path()), std::vector<std::string>{"points.bin"});
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "new");

    // A final name that cannot be taken fails the close and drops the file.
    LogCapture log;
    const std::string nowhere = dir.File("no/such/points.bin");
    {
        IOBufferFile buffer(staging, false, false, false);
        buffer.StageFor(nowhere);
        buffer.Write("new", 3);
        // The move into a folder that does not exist fails. Close returns false, the staging file
        // is removed, and the error carries the system's reason.
        EXPECT_FALSE(buffer.Close());
    }
    EXPECT_EQ(LumivexTest::ListFolder(dir.Path()), std::vector<std::string>{"points.bin"});
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{"Oskavi.Util.IOBufferFile: Failed to move " + staging +
                                       " to " + nowhere + ": No such file or directory"});
}

} // namespace
