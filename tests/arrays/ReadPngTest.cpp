#include "arrays/ReadPng.h"

#include "support/LogCapture.h"
#include "support/PngFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;
using LumivexTest::MakePng;
using LumivexTest::PngFixture;

const char* kCategory = "Oskavi.Core.Array.ReadPng";

std::unique_ptr<Array2dVec3UInt8> Decode(std::string bytes)
{
    Array2dVec3UInt8* dst = nullptr;
    ReadPngFromMemory(dst, &bytes[0], static_cast<int>(bytes.size()));
    return std::unique_ptr<Array2dVec3UInt8>(dst);
}

// Pixel x of row 0 as "r g b".
std::string Pixel(const Array2dVec3UInt8& a, int x, int y = 0)
{
    return std::to_string(a.Value(x, y, 0)) + " " + std::to_string(a.Value(x, y, 1)) + " " +
           std::to_string(a.Value(x, y, 2));
}

TEST(ReadPng, EveryColorTypeBecomesRGB)
{
    struct Case
    {
        const char* name;
        PngFixture png;
        const char* pixels[4];
    } cases[] = {
        {"8-bit RGB", {2, 1, 8, 2, 0, "", "", std::string("\x01\x02\x03\xfa\xfb\xfc", 6)},
         {"1 2 3", "250 251 252"}},
        {"16-bit gray keeps the high bytes", {2, 1, 16, 0, 0, "", "", "\x12\x34\xab\xcd"},
         {"18 18 18", "171 171 171"}},
        {"2-bit gray", {4, 1, 2, 0, 0, "", "", "\x1b"}, {"0 0 0", "85 85 85", "170 170 170", "255 255 255"}},
        {"1-bit gray", {2, 1, 1, 0, 0, "", "", "\x80"}, {"255 255 255", "0 0 0"}},
        {"palette with transparency",
         {2, 1, 8, 3, 0, std::string("\x0a\x14\x1e\xc8\x64\x00", 6), "\x00\x80",
          std::string("\x01\x00", 2)},
         {"200 100 0", "10 20 30"}},
        {"RGBA drops alpha", {1, 1, 8, 6, 0, "", "", "\x07\x08\x09\x10"}, {"7 8 9"}},
        {"gray and alpha", {1, 1, 8, 4, 0, "", "", "\x2a\xff"}, {"42 42 42"}},
        {"16-bit RGBA", {1, 1, 16, 6, 0, "", "", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
         {"1 3 5"}},
    };
    for (const Case& c : cases) {
        auto image = Decode(MakePng(c.png));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->Width(), c.png.width) << c.name;
        EXPECT_EQ(image->Height(), 1) << c.name;
        EXPECT_EQ(image->BorderWidth(), 0);
        for (std::uint32_t x = 0; x < c.png.width; ++x)
            EXPECT_EQ(Pixel(*image, x), c.pixels[x]) << c.name << " pixel " << x;
    }
}

TEST(ReadPng, RealImages)
{
    struct Case
    {
        const char* file;
        int width, height;
        bool gray;
    } cases[] = {{"chelsea.png", 451, 300, false},       {"coffee.png", 600, 400, false},
                 {"camera.png", 512, 512, true},         {"foo3x5x4indexed.png", 5, 3, false},
                 {"palette_gray.png", 10, 10, true},     {"green_palette.png", 320, 240, false}};
    for (const Case& c : cases) {
        auto image = Decode(LumivexTest::ReadWholeFile(LumivexTest::DataFile(c.file)));
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_EQ(image->Width(), c.width) << c.file;
        EXPECT_EQ(image->Height(), c.height) << c.file;
        bool allGray = true;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                allGray = allGray && image->Value(x, y, 0) == image->Value(x, y, 1) &&
                          image->Value(x, y, 1) == image->Value(x, y, 2);
        EXPECT_EQ(allGray, c.gray) << c.file;
    }
}

TEST(ReadPng, RefusedImagesLeaveNoArray)
{
    PngFixture interlaced{2, 2, 8, 2, 1, "", "", std::string(12, '\x05')};
    // Allowed by the format and by libpng, but beyond the pixels an image
    // may have.
    PngFixture huge{1000000, 1000000, 8, 2, 0, "", "", "\x01\x02\x03"};
    PngFixture justOver{16385, 16384, 8, 2, 0, "", "", "\x01\x02\x03"};
    struct Case
    {
        std::string bytes;
        const char* error;
    } cases[] = {
        {MakePng(interlaced), "Interlaced PNG's not supported yet."},
        {MakePng(huge), "Image of 1000000 x 1000000 pixels exceeds the limit of 268435456 pixels"},
        {MakePng(justOver), "Image of 16385 x 16384 pixels exceeds the limit of 268435456 pixels"},
        {"GIF89a and then some more bytes", "Not in PNG format"},
        {"\x89PNG", "Not in PNG format"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Decode(c.bytes), nullptr) << c.error;
        EXPECT_TRUE(log.Has("ERROR", kCategory, c.error)) << c.error;
    }
}

TEST(ReadPng, DamagedFilesEndInTheErrorPath)
{
    PngFixture rgb{3, 2, 8, 2, 0, "", "", std::string(18, '\x40')};
    const std::string good = MakePng(rgb);
    ASSERT_NE(Decode(good), nullptr);

    // Every cut of the file, and a flipped bit in every byte after the
    // signature: either an image of the full size or none, never a crash.
    for (std::size_t length = 8; length < good.size(); ++length) {
        testing::internal::CaptureStderr();
        auto image = Decode(good.substr(0, length));
        testing::internal::GetCapturedStderr();
        if (image) {
            EXPECT_EQ(image->Width(), 3);
        }
    }
    for (std::size_t i = 8; i < good.size(); ++i) {
        std::string damaged = good;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
        testing::internal::CaptureStderr();
        auto image = Decode(damaged);
        testing::internal::GetCapturedStderr();
        if (image) {
            EXPECT_EQ(image->Height(), 2);
        }
    }

    // Cut inside the image data before its first whole row (8 bytes of
    // signature, 25 of IHDR, the IDAT header and the two bytes of the zlib
    // header): libpng's error text, then "setjmp".
    const std::string cut = good.substr(0, 8 + 25 + 8 + 2);
    ASSERT_EQ(cut.compare(8 + 25 + 4, 4, "IDAT"), 0);
    ASSERT_EQ(LumivexTest::WholeRowsInImageData(cut, 9), 0);
    LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(cut), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("PNG Error: ", 0), 0u) << err;
    EXPECT_TRUE(log.Has("INFO", kCategory, "setjmp"));
}

// Rows [0, rows) of image as in full, every row after them zero.
void ExpectRowsKept(const Array2dVec3UInt8& image, const Array2dVec3UInt8& full, int rows,
                    const std::string& label)
{
    ASSERT_EQ(image.Width(), full.Width()) << label;
    ASSERT_EQ(image.Height(), full.Height()) << label;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            ASSERT_EQ(Pixel(image, x, y), y < rows ? Pixel(full, x, y) : "0 0 0")
                << label << " pixel " << x << "," << y;
}

// The count of rows in a WARN "Decoded <count> of <height> rows of <name>
// before it ended or failed; ...", or -1 when no WARN of this form names it.
long long RowsDecodedIn(const LogCapture& log, const std::string& name, long long height)
{
    const std::string tail = " of " + std::to_string(height) + " rows of " + name +
                             " before it ended or failed; the rows after them are left zero";
    for (const std::string& line : log.Of("WARN")) {
        const std::string head = std::string(kCategory) + ": Decoded ";
        if (line.compare(0, head.size(), head) != 0 || line.size() <= head.size() + tail.size() ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string count = line.substr(head.size(), line.size() - head.size() - tail.size());
        if (!count.empty() && count.find_first_not_of("0123456789") == std::string::npos)
            return std::stoll(count);
    }
    return -1;
}

TEST(ReadPng, DataThatEndsPartWayKeepsTheRowsDecoded)
{
    // The fixtures hold fewer rows than their headers declare: the stream of
    // image data ends after the given rows.
    const std::string rgbRows = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c";
    const std::string grayRows = "\x10\x20\x30\x40";
    const std::string chelsea = LumivexTest::ReadWholeFile(LumivexTest::DataFile("chelsea.png"));
    const auto fullChelsea = Decode(chelsea);
    ASSERT_NE(fullChelsea, nullptr);
    struct Case
    {
        const char* name;
        std::string bytes;
        std::unique_ptr<Array2dVec3UInt8> full; // the same rows, all there
        int rows;   // complete rows before the end; -1: cut inside the data
        int height;
    };
    Case cases[] = {
        {"RGB, 2 of 4 rows", MakePng({2, 4, 8, 2, 0, "", "", rgbRows}),
         Decode(MakePng({2, 4, 8, 2, 0, "", "", rgbRows + std::string(12, '\0')})), 2, 4},
        {"gray, 1 of 3 rows", MakePng({4, 3, 8, 0, 0, "", "", grayRows}),
         Decode(MakePng({4, 3, 8, 0, 0, "", "", grayRows + std::string(8, '\0')})), 1, 3},
        // Cut inside its image data: every row that the data there inflates
        // to.
        {"chelsea.png cut at 120,000 bytes", chelsea.substr(0, 120000), nullptr, -1, 300},
    };
    for (Case& c : cases) {
        LogCapture log;
        testing::internal::CaptureStderr();
        const auto image = Decode(c.bytes);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_NE(err.find("PNG Error: "), std::string::npos) << c.name << ": " << err;
        const long long rows = RowsDecodedIn(log, "the PNG data", c.height);
        if (c.rows >= 0) {
            EXPECT_EQ(rows, c.rows) << c.name << "\n" << ::testing::PrintToString(log.Lines());
        } else {
            const long long there = LumivexTest::WholeRowsInImageData(c.bytes, 451 * 3);
            EXPECT_GT(there, 0);
            EXPECT_LT(there, c.height);
            EXPECT_EQ(rows, there) << c.name << "\n" << ::testing::PrintToString(log.Lines());
        }
        if (rows > 0)
            ExpectRowsKept(*image, c.full ? *c.full : *fullChelsea, static_cast<int>(rows), c.name);
    }

    // Data that ends before the first row is complete holds no image.
    LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(MakePng({2, 4, 8, 2, 0, "", "", "\x01\x02\x03"})), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.Count("WARN"), 0u);
    EXPECT_TRUE(log.Has("INFO", kCategory, "setjmp"));
}

// width x height pixels of `channels` bytes each: a gradient with a little
// noise from a fixed generator, so that deflate codes both literals and
// matches and a row takes some tens of compressed bytes.
std::string NoisyPixels(std::uint32_t width, std::uint32_t height, int channels)
{
    std::string pixels;
    std::uint32_t state = 12345;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                state = state * 1103515245u + 12345u;
                pixels += static_cast<char>(x * 2 + y * 3 + c * 40 + ((state >> 16) & 15));
            }
    return pixels;
}

// Whether rows [0, rows) of image hold the bytes of full and every row after
// them is zero.
::testing::AssertionResult HoldsRowsOf(const Array2dVec3UInt8& image,
                                       const Array2dVec3UInt8& full, long long rows)
{
    if (image.Width() != full.Width() || image.Height() != full.Height())
        return ::testing::AssertionFailure() << "size " << image.Width() << " x " << image.Height();
    const std::string zero(static_cast<std::size_t>(3 * image.Width()), '\0');
    for (int y = 0; y < image.Height(); ++y) {
        const void* expected = y < rows ? static_cast<const void*>(full.RowPtr(y)) : zero.data();
        if (std::memcmp(image.RowPtr(y), expected, zero.size()) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    }
    return ::testing::AssertionSuccess();
}

// A file cut short anywhere: every row whose compressed data the file holds
// is decoded, however little of it there is, and the WARN names exactly
// those rows. The count expected is what the image data there inflates to,
// worked out here with zlib.
TEST(ReadPng, FileCutShortKeepsEveryRowItsImageDataHolds)
{
    struct Case
    {
        const char* name;
        std::string file;
        std::size_t rowBytes; // as stored, without the filter byte
    };
    PngFixture pieces{128, 64, 8, 2, 0, "", "", NoisyPixels(128, 64, 3)};
    pieces.idatChunkSize = 1000;
    const Case cases[] = {
        {"RGB, one IDAT chunk", MakePng({128, 64, 8, 2, 0, "", "", NoisyPixels(128, 64, 3)}), 384},
        {"RGB, IDAT chunks of 1000 bytes", MakePng(pieces), 384},
        {"16-bit gray", MakePng({100, 40, 16, 0, 0, "", "", NoisyPixels(100, 40, 2)}), 200},
        {"chelsea.png", LumivexTest::ReadWholeFile(LumivexTest::DataFile("chelsea.png")), 451 * 3},
    };
    for (const Case& c : cases) {
        const auto full = Decode(c.file);
        ASSERT_NE(full, nullptr) << c.name;
        const long long height = full->Height();
        ASSERT_EQ(LumivexTest::WholeRowsInImageData(c.file, c.rowBytes), height) << c.name;
        // Cuts all over the file, inside the first 8 KiB of image data among
        // them, and at its end: in the last data bytes, the last CRC and the
        // end chunk.
        std::vector<std::size_t> cuts;
        for (std::size_t k = 1; k < 24; ++k)
            cuts.push_back(c.file.size() * k / 24);
        for (std::size_t fromEnd : {24, 17, 16, 13, 12, 1})
            cuts.push_back(c.file.size() - fromEnd);
        for (std::size_t cut : cuts) {
            const std::string label = std::string(c.name) + " cut to " + std::to_string(cut);
            const long long there = LumivexTest::WholeRowsInImageData(c.file.substr(0, cut), c.rowBytes);
            LogCapture log;
            testing::internal::CaptureStderr();
            const auto image = Decode(c.file.substr(0, cut));
            testing::internal::GetCapturedStderr();
            const long long warned = RowsDecodedIn(log, "the PNG data", height);
            if (there == 0) {
                EXPECT_EQ(image, nullptr) << label;
                EXPECT_EQ(warned, -1) << label;
                continue;
            }
            if (!image) {
                ADD_FAILURE() << label << ": no image, where the data holds " << there << " rows";
                continue;
            }
            EXPECT_TRUE(HoldsRowsOf(*image, *full, there)) << label;
            EXPECT_EQ(warned, there < height ? there : -1)
                << label << "\n" << ::testing::PrintToString(log.Lines());
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define LUMIVEX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVEX_TEST_ASAN 1
#endif
#endif

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM", "VmSize"), or -1.
long long StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

// The most resident memory that call adds while it runs, in bytes, measured
// in a child process so that a call that takes far more cannot harm this one:
// the child sets its peak to what it holds (clear_refs), runs the call and
// reports its peak minus what it held. With an address limit, the child may
// map at most that many bytes more than it has mapped already, so a faulty
// call fails to allocate instead of taking gigabytes. Returns -1 after a
// test failure when the child cannot measure.
long long PeakGrowthOf(const std::function<void()>& call, long long addressLimit)
{
    const LumivexTest::ChildResult result = LumivexTest::RunInChild(
        [&](int channel) {
            long long growth = -1;
            const long long mapped = StatusBytes("VmSize");
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped + addressLimit);
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
            reset.close();
            // The peak now starts where the child stands, not where its
            // parent once stood.
            const long long peak = StatusBytes("VmHWM");
            const long long before = StatusBytes("VmRSS");
            const bool measurable = reset && mapped > 0 && before > 0 && peak >= 0 &&
                                    peak <= before + (1 << 20);
            if (measurable && (addressLimit <= 0 || setrlimit(RLIMIT_AS, &limit) == 0)) {
                call();
                growth = StatusBytes("VmHWM") - before;
            }
            const ssize_t written = write(channel, &growth, sizeof(growth));
            return written == sizeof(growth) ? 0 : 1;
        },
        "a PNG read measured for its peak");
    long long growth = -1;
    if (result.written.size() == sizeof(growth))
        std::memcpy(&growth, result.written.data(), sizeof(growth));
    if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0 || growth < 0) {
        ADD_FAILURE() << "the child could not measure its memory (status " << result.status << ")";
        return -1;
    }
    return growth;
}

std::string BigEndian32(std::uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    return std::string(bytes, 4);
}

// A zlib stream of the text at the given level (0: stored, not compressed).
std::string Deflated(const std::string& text, int level)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size,
              reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), level);
    packed.resize(size);
    return packed;
}

// The first 132 bytes of an RGB display profile that declares the given
// length: what an ICC profile must begin with to be taken for one. Stored
// uncompressed, they make a chunk long enough to be read as a profile.
std::string IccHeader(std::uint32_t length)
{
    std::string header(132, '\0');
    header.replace(0, 4, BigEndian32(length));
    header.replace(12, 4, "mntr");
    header.replace(16, 4, "RGB ");
    header.replace(20, 4, "XYZ ");
    header.replace(36, 4, "acsp");
    header.replace(68, 12, BigEndian32(0xF6D6) + BigEndian32(0x10000) + BigEndian32(0xD32D));
    return header;
}

// No chunk costs more memory than the file holds: not one whose header
// declares more bytes than follow it (the 43-byte file of a 4 x 4 RGB header
// and a text chunk header declaring 2^31 - 1 bytes once took 2 GB), not a
// profile that inflates to more than the file, and not many texts that each
// inflate to less. Every case holds no image data, so none gives an image.
TEST(ReadPng, ChunksCostNoMoreMemoryThanTheFileHolds)
{
    const std::string start = std::string("\x89PNG\r\n\x1a\n", 8) +
                              LumivexTest::PngChunk("IHDR", BigEndian32(4) + BigEndian32(4) +
                                                                std::string("\x08\x02\x00\x00\x00", 5));
    const std::string manyTexts = [&] {
        const std::string text = Deflated(std::string(32 << 10, 'a'), 9);
        std::string file = start;
        for (int i = 0; i < 800; ++i)
            file += LumivexTest::PngChunk("zTXt", std::string("k\0\0", 3) + text);
        return file;
    }();
    ASSERT_GT(manyTexts.size(), 32u << 10);
    struct Case
    {
        std::string name;
        std::string bytes;
        bool declaresGigabytes;
    };
    std::vector<Case> cases = {
        {"800 texts inflating to 32 KiB each", manyTexts, false},
        {"profile declaring 7 MiB",
         start + LumivexTest::PngChunk("iCCP", std::string("icc\0\0", 5) +
                                                   Deflated(IccHeader(7 << 20), 0)),
         false},
    };
    for (const char* type : {"tEXt", "iTXt", "zTXt", "sPLT", "pCAL", "sCAL"}) {
        for (std::uint32_t declared : {48u << 20, 0x7FFFFFFFu})
            cases.push_back({std::string(type) + " declaring " + std::to_string(declared) + " bytes",
                             start + BigEndian32(declared) + type + "ab", declared > (1u << 30)});
    }
    ASSERT_EQ(cases.back().bytes.size(), 43u);

    const long long kBound = 4 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef LUMIVEX_TEST_ASAN
        // AddressSanitizer reserves terabytes of address space, so no address
        // limit can keep a faulty read of a 2 GB declaration small here; the
        // 48 MiB declarations show the same.
        if (c.declaresGigabytes)
            continue;
#endif
        std::string bytes = c.bytes;
        const long long growth = PeakGrowthOf(
            [&] {
                Array2dVec3UInt8* dst = nullptr;
                testing::internal::CaptureStderr();
                ReadPngFromMemory(dst, &bytes[0], static_cast<int>(bytes.size()));
                testing::internal::GetCapturedStderr();
                delete dst;
            },
            c.declaresGigabytes ? 256LL << 20 : 0);
        EXPECT_LT(growth, kBound) << bytes.size() << "-byte file";
    }
}

TEST(ReadPng, GivenDestinationIsFilledOrRefused)
{
    PngFixture gray{2, 2, 8, 0, 0, "", "", "\x01\x02\x03\x04"};
    std::string bytes = MakePng(gray);
    Array2dVec3UInt8* dst = new Array2dVec3UInt8(2, 2, 0, 0);
    ReadPngFromMemory(dst, &bytes[0], static_cast<int>(bytes.size()));
    EXPECT_EQ(Pixel(*dst, 1, 1), "4 4 4");
    delete dst;

    LogCapture log;
    Array2dVec3UInt8 small(1, 2, 0, 0);
    Array2dVec3UInt8* smallPtr = &small;
    ReadPngFromMemory(smallPtr, &bytes[0], static_cast<int>(bytes.size()));
    EXPECT_EQ(smallPtr, &small);
    EXPECT_TRUE(log.Has("ERROR", kCategory, "Destination of 1 x 2 pixels is smaller than the image of 2 x 2"));
    EXPECT_EQ(Pixel(small, 0, 0), "0 0 0");

    // Data that ends after the first row: the rows after it keep what they held.
    std::string cut = MakePng({2, 2, 8, 0, 0, "", "", "\x01\x02"});
    Array2dVec3UInt8 given(2, 2, 0, 0);
    std::memset(given.Data(), 7, 12);
    Array2dVec3UInt8* givenPtr = &given;
    testing::internal::CaptureStderr();
    ReadPngFromMemory(givenPtr, &cut[0], static_cast<int>(cut.size()), "cut.png");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(givenPtr, &given);
    EXPECT_EQ(Pixel(given, 1, 0), "2 2 2");
    EXPECT_EQ(Pixel(given, 1, 1), "7 7 7");
    EXPECT_TRUE(log.Has("WARN", kCategory,
                        "Decoded 1 of 2 rows of cut.png before it ended or failed; the rows after "
                        "them are left as they were"));
}

} // namespace
