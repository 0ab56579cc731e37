/*
 * Checks how ReadImageIdentity sorts a memory buffer, by its first bytes, into JPEG, PNG, raw
 * array or unknown, and what it logs when it cannot decide. Each test passes a writable string's
 * start and length and compares the returned constant. LogCapture gathers the log lines that the
 * last two tests compare word for word. The raw case is checked against ReadRawHeader itself:
 * identity and that reader's version search must agree on each input.
 */
#include "arrays/ReadImageIdentity.h"

#include "arrays/ReadRaw.h"
#include "support/LogCapture.h"
#include "support/BufferSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;

// Takes the bytes by value so that &bytes[0] points into a writable copy; the size is narrowed to
// int as the reader expects.
int Identify(std::string bytes)
{
    return ReadImageIdentity(&bytes[0], static_cast<int>(bytes.size()));
}

TEST(ReadImageIdentity, RecognisesByTheFirstBytes)
{
    // The JPEG and PNG cases are padded to 14 bytes (4 + 10, 8 + 6), so length cannot be what
    // refuses them; TooShortToJudge shows 10 bytes refused.
    struct Case
    {
        std::string bytes;
        int identity;
    } cases[] = {
        {std::string("\xff\xd8\xff\xe0", 4) + std::string(10, 'x'), ImageJpeg},
        {std::string("\xff\xd8\xff\xe1", 4) + std::string(10, '\0'), ImageJpeg},
        {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(6, '\0'), ImagePng},
        {"version: 1, binary: 1, type: uint8", ImageRaw},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Identify(c.bytes), c.identity) << c.bytes;
}

// A raw array file is known as the raw header reader reads its version:
// "version:", whatever white space follows (none included). Every file in
// which that reader finds a version is raw; the reader judges every other
// file that opens so ("Could not determine version"), and nothing else is
// raw.
TEST(ReadImageIdentity, RawIsWhatOpensAsTheRawHeaderReaderReadsIt)
{
    // Completes a header that the raw reader can parse, so only the text before it varies between
    // cases.
    const std::string fields = ", binary: 1, type: uint8, elemSize: 3, width: 1, height: 1, nr: 1";
    const struct
    {
        // raw is the identity expected, versionFound whether ReadRawHeader logs no "Could not
        // determine version" error.
        std::string bytes;
        bool raw;
        bool versionFound;
    } cases[] = {
        {"version: 1" + fields, true, true},
        {"version:1" + fields, true, true},
        {"version:\t1" + fields, true, true},
        {"version: \t\r 3" + fields + ", zlib: 0", true, true},
        {"version:7" + fields, true, true},
        {"version:-1" + fields, true, true},
        {"version: x" + fields, true, false},
        {"version:\n1" + fields, true, false},
        {std::string("version:\0 1", 11) + fields, true, false},
        {"Version: 1" + fields, false, false},
        {"version 1" + fields, false, false},
        {" version: 1" + fields, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        LogCapture log;
        std::string bytes = c.bytes;
        EXPECT_EQ(ReadImageIdentity(&bytes[0], static_cast<int>(bytes.size())) == ImageRaw, c.raw);

        auto buffer = LumivexTest::MemoryBufferWith(bytes);
        // Outputs are zeroed and never checked: only the reader's errors matter here.
        long long version = 0, binary = 0, elemSize = 0, width = 0, height = 0, nr = 0, rows = 0;
        std::string compressor;
        LogCapture reader;
        ReadRawHeader<Array2dVec3UInt8>(buffer.get(), &version, &binary, &elemSize, &width, &height,
                                        &nr, compressor, &rows);
        const std::vector<std::string> errors = reader.Of("ERROR");
        // Only the first ERROR is judged, so errors about later fields still count as a version
        // found.
        const bool versionFound =
            errors.empty() || errors[0].find("Could not determine version") == std::string::npos;
        EXPECT_EQ(versionFound, c.versionFound) << ::testing::PrintToString(errors);
    }
}

TEST(ReadImageIdentity, TooShortToJudge)
{
    LogCapture log;
    // 3 + 7 = 10 bytes, which is under the size needed, and the message quotes it.
    EXPECT_EQ(Identify(std::string("\xff\xd8\xff", 3) + "0123456"), ImageUnknown);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ERROR Oskavi.Core.Array.ReadImageIdentity: Buffer size too small (10) to identify file"});
}

TEST(ReadImageIdentity, UnknownContentIsDumped)
{
    LogCapture log;
    // 12 + 2 = 14 bytes. In the ERROR each byte prints as a signed char, so 0x89 shows as -119 and
    // 0xff as -1.
    EXPECT_EQ(Identify(std::string("\x89PNX\nAB\x7f\x80\xff\x01", 12) + "yz"), ImageUnknown);
    // The INFO dump is one log line with embedded newlines, giving each byte in hex, decimal and
    // as a character.
    const std::vector<std::string> want = {
        "ERROR Oskavi.Core.Array.ReadImageIdentity: Unknown image file format! 0:-119 1:80 2:78 3:88 4:10 5:65 6:66 7:127 8:-128 "
        "9:-1 10:1 11:0 12:121 13:122",
        // Each byte that is not printable ASCII shows as '?', as every
        // message shows a file's text: the dump's own lines stay whole.
        "INFO Oskavi.Core.Array.ReadImageIdentity: header:\nheader[0] = 0x89 = -119 = ?\n"
        "header[1] = 0x50 = 80 = P\nheader[2] = 0x4e = 78 = N\n"
        "header[3] = 0x58 = 88 = X\nheader[4] = 0xa = 10 = ?\n"
        "header[5] = 0x41 = 65 = A\nheader[6] = 0x42 = 66 = B\n"
        "header[7] = 0x7f = 127 = ?\nheader[8] = 0x80 = -128 = ?\n"
        "header[9] = 0xff = -1 = ?\nheader[10] = 0x1 = 1 = ?\n"
        "header[11] = 0x0 = 0 = ?\nheader[12] = 0x79 = 121 = y\nheader[13] = 0x7a = 122 = z"};
    // Exactly these two lines, in this order, and nothing else.
    EXPECT_EQ(log.Lines(), want);
}

} // namespace
