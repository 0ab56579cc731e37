#include "arrays/Array2dTem.h"
#include "arrays/ReadJpg.h"
#include "support/CodebookFiles.h"
#include "support/DriverRunSupport.h"
#include "support/JpegFixture.h"
#include "support/PngFixture.h"
#include "support/Sanitizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using LumivexTest::ProcessResult;
using LumivexTest::TempDir;
using Oskavi::Core::Array::Array2dVec3UInt8;

// Why the program cannot be run here under an address-space limit (and, when
// asked, stopped by timeout); empty when it can.
std::string WhyNoLimitedRun(bool withTimeout = false)
{
    if (LumivexTest::kUnderAddressSanitizer)
        return "AddressSanitizer's shadow memory takes terabytes of address space: no process "
               "under an address-space limit can run";
    if (!LumivexTest::PathExists("/usr/bin/prlimit"))
        return "needs prlimit (util-linux)";
    if (withTimeout && !LumivexTest::PathExists("/usr/bin/timeout"))
        return "needs timeout (coreutils)";
    return std::string();
}

// The program run with args in folder under an address-space limit of
// `bytes`, as a batch job under a memory limit would be.
ProcessResult RunUnderAddressSpaceLimit(std::uint64_t bytes, const std::vector<std::string>& args,
                                        const std::string& folder)
{
    std::vector<std::string> limited = {"--as=" + std::to_string(bytes), LumivexTest::ProgramPath()};
    limited.insert(limited.end(), args.begin(), args.end());
    return LumivexTest::RunProcess("/usr/bin/prlimit", limited, folder);
}

const char kMemoryRanOut[] =
    "Memory ran out while describing the image; its points are not written";

// Writes a binary raw image of width x height pixels that tiles the
// photograph, row by row, so that the test never holds the large image.
void WriteTiledRaw(const std::string& path, const Array2dVec3UInt8& photo, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    char header[200] = {};
    std::snprintf(header, sizeof(header),
                  "version: 1, binary: 1, type: uint8, elemSize: 3, width: %d, height: %d, nr: 1",
                  width, height);
    out.write(header, sizeof(header));
    const int tileWidth = static_cast<int>(photo.Width());
    std::vector<char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = photo.RowPtr(y % photo.Height());
        for (int x = 0; x < width; x += tileWidth) {
            const int n = std::min(tileWidth, width - x);
            std::memcpy(row.data() + 3 * static_cast<std::size_t>(x), source,
                        3 * static_cast<std::size_t>(n));
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    ASSERT_TRUE(out.good()) << path;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A batch whose first image needs more memory than the process may have:
// that image fails as memory that ran out, and the small one after it is
// written. Run under prlimit, as a batch job under a memory limit would be.
TEST(MemoryLimitRun, ImageBeyondTheLimitFailsAndTheBatchGoesOn)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::string jpeg = LumivexTest::ReadWholeFile(LumivexTest::DataFile("hubble_deep_field.jpg"));
    Array2dVec3UInt8* decoded = nullptr;
    Oskavi::Core::Array::ReadJpgFromMemory(decoded, const_cast<char*>(jpeg.data()),
                                           static_cast<int>(jpeg.size()));
    const std::unique_ptr<Array2dVec3UInt8> photo(decoded);
    ASSERT_TRUE(photo && photo->Data());

    TempDir dir;
    WriteTiledRaw(dir.File("photo12mp.raw"), *photo, 4000, 3000);
    WriteTiledRaw(dir.File("wide12mp.raw"), *photo, 600000, 20);
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));

    const std::uint64_t kMiB = 1 << 20;
    struct Case
    {
        const char* name;
        std::uint64_t addressSpace;
        const char* image;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        // About 2 GB of blocks at their peak.
        {"dense opponent SIFT of 4000 x 3000 under 1 GiB", 1024 * kMiB, "photo12mp.raw",
         {"--detector", "densesampling", "--descriptor", "opponentdift", "--ds_scales", "6-4"}},
        // About 510 MB of blocks: the detector gives up at a refused block,
        // and the image is reported as memory that ran out.
        {"Harris-Laplace of 4000 x 3000 under 512 MiB", 512 * kMiB, "photo12mp.raw",
         {"--detector", "harrislaplace"}},
        // Before its rows of sums the run holds about 400 MB of blocks, and
        // the rows take 120 MB more: under this limit the guard leaves about
        // 447 MB (less 46 MB of code and its margin), so it refuses one of
        // the rows, and the std::bad_alloc that follows fails the image.
        {"dense SIFT of 600000 x 20 under 560 MiB", 560 * kMiB, "wide12mp.raw",
         {"--detector", "densesampling", "--descriptor", "dift", "--ds_scales", "4-8"}},
    };
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(dir.File("list.txt"), std::string(c.image) + "\nsmall.jpg\n");
        std::vector<std::string> args = {"--batch", "list.txt", "--output", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult result = RunUnderAddressSpaceLimit(c.addressSpace, args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.out << result.err;
        EXPECT_TRUE(Contains(result.out, kMemoryRanOut)) << c.name << "\n" << result.out;
        EXPECT_FALSE(Contains(result.out, "Stopped at")) << c.name;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"small.bin"})
            << c.name;
        std::remove(dir.File("out/small.bin").c_str());
    }
}

// A compressed raw image of width x height black pixels: one block of every
// row, in pieces of 16 MiB at most, each the zlib stream of its zeros. A few
// hundred KB on disk for hundreds of MB of pixels.
void WriteBlackCompressedRaw(const std::string& path, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    char header[200] = {};
    std::snprintf(header, sizeof(header),
                  "version: 3, binary: 1, type: uint8, elemSize: 3, width: %d, height: %d, nr: "
                  "1, zlib: %d",
                  width, height, height);
    out.write(header, sizeof(header));
    const std::uint64_t total = 3ull * width * height;
    const std::uint64_t pieceBytes = 16u << 20;
    const std::uint32_t pieces = static_cast<std::uint32_t>((total + pieceBytes - 1) / pieceBytes);
    const std::int64_t size = static_cast<std::int64_t>(total);
    out.write(reinterpret_cast<const char*>(&pieces), 4);
    out.write(reinterpret_cast<const char*>(&size), 8);
    const std::vector<Bytef> zeros(pieceBytes, 0);
    for (std::uint64_t start = 0; start < total; start += pieceBytes) {
        const uLong length = static_cast<uLong>(std::min(pieceBytes, total - start));
        uLongf packedSize = compressBound(length);
        std::vector<Bytef> packed(packedSize);
        ASSERT_EQ(compress(packed.data(), &packedSize, zeros.data(), length), Z_OK);
        const std::int32_t packedLength = static_cast<std::int32_t>(packedSize);
        out.write(reinterpret_cast<const char*>(&packedLength), 4);
        out.write(reinterpret_cast<const char*>(packed.data()), packedSize);
    }
    ASSERT_TRUE(out.good()) << path;
}

// A batch whose first image cannot be read for want of memory, under a limit
// as a batch job would have: its pixels (a JPEG, a PNG or a raw image of 300
// MB), or the bytes of its file, are refused. The image fails as one whose
// description runs out of memory does, with an ERROR naming memory and the
// image and no point file, and the small image after it is read and written;
// with --exitOnErrorLogged the refusal ends the run with 42.
TEST(MemoryLimitRun, ImageThatCannotBeReadForWantOfMemoryFailsAndTheBatchGoesOn)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    LumivexTest::WriteWholeFile(
        dir.File("big.jpg"),
        LumivexTest::WithFrameSize(LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket.jpg")),
                                   10000, 10000));
    LumivexTest::WriteWholeFile(dir.File("big.png"),
                                LumivexTest::MakePng({10000, 10000, 8, 2, 0, "", "", "\x01\x02\x03"}));
    WriteBlackCompressedRaw(dir.File("big.raw"), 10000, 10000);
    // A file of 300 MB, most of it a hole in the file system: its bytes
    // cannot be had under the limit.
    LumivexTest::WriteWholeFile(dir.File("huge.png"), "");
    std::filesystem::resize_file(dir.File("huge.png"), 300u << 20);
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));

    struct Case
    {
        const char* image;
        const char* refusal; // the start of the allocator's ERROR
        bool exitOnErrorLogged;
    };
    const Case cases[] = {
        {"big.jpg", "Couldn't allocate 300000000 x 1 (", false},
        {"big.png", "Couldn't allocate 300000000 x 1 (", false},
        {"big.raw", "Couldn't allocate 300000000 x 1 (", false},
        {"huge.png", "Couldn't allocate 314572800 x 1 (", false},
        {"big.jpg", "Couldn't allocate 300000000 x 1 (", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + (c.exitOnErrorLogged ? " with --exitOnErrorLogged" : ""));
        std::filesystem::remove_all(dir.File("out"));
        LumivexTest::WriteWholeFile(dir.File("list.txt"), std::string(c.image) + "\nsmall.jpg\n");
        std::vector<std::string> args = {"--batch", "list.txt", "--noErrorLog", "--detector",
                                         "densesampling", "--descriptor", "sift", "--output",
                                         "out"};
        if (c.exitOnErrorLogged)
            args.push_back("--exitOnErrorLogged");
        const ProcessResult result = RunUnderAddressSpaceLimit(256u << 20, args, dir.Path());
        const std::string log = LumivexTest::StripLogTimeStamps(result.out);
        EXPECT_TRUE(Contains(log, std::string("ERROR [Oskavi.Core.Array.ArraySystem ] ") +
                                      c.refusal))
            << log;
        EXPECT_FALSE(Contains(log, "Could not read input file")) << log;
        EXPECT_FALSE(Contains(log, "Stopped at")) << log;
        if (c.exitOnErrorLogged) {
            EXPECT_EQ(result.exitStatus, 42) << log;
            EXPECT_FALSE(Contains(log, "small.jpg")) << log;
            EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << log << result.err;
        EXPECT_TRUE(Contains(log, std::string("ERROR [Sandbox.yorn.mainLumivex ] Memory ran out "
                                              "while reading the image ") +
                                      c.image + "; its points are not written\n"))
            << log;
        EXPECT_TRUE(Contains(log, "Loaded small.jpg at ")) << log;
        EXPECT_TRUE(Contains(log, "Completed in ")) << log;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"small.bin"});
    }
}

// Writes the pieces at their offsets and makes the file `size` bytes long:
// the bytes between them are zero, in holes of the file system that take no
// room on disk.
void WriteSparseFile(const std::string& path,
                     const std::vector<std::pair<std::uint64_t, std::string>>& pieces,
                     std::uint64_t size)
{
    LumivexTest::WriteWholeFile(path, "");
    std::filesystem::resize_file(path, size);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, bytes] : pieces) {
        out.seekp(static_cast<std::streamoff>(offset));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(out.good()) << path;
}

// A raw array file's header area of 200 bytes.
std::string RawHeaderArea(const std::string& text)
{
    std::string area = text;
    area.resize(200, '\0');
    return area;
}

// Codebook and reduction files that hold every value they declare, in every
// form the codebook reader reads, each of a matrix larger than the whole
// address space the run may have: 40000 codewords of 1000 zeros (320 MB)
// where the form can keep its zeros in holes of the file or compress them,
// and one codeword of 20,000,000 values in text (40 MB on disk, 160 MB in
// memory).
void WriteCodebooksMemoryCannotHold(const TempDir& dir)
{
    using namespace std::string_literals;
    const std::uint64_t width = 1000;
    const std::uint64_t height = 40000;
    const std::uint64_t valueBytes = 8 * width * height;
    const std::string rawText = "version: 1, binary: 1, type: real64, elemSize: 1, width: 1000, "
                                "height: 40000, nr: 1";
    WriteSparseFile(dir.File("big.raw"), {{0, RawHeaderArea(rawText)}}, 200 + valueBytes);

    std::string bindesc = "BINDESC1CIRCLE\0\0"s;
    for (const std::uint32_t count : {5u, 1000u, 40000u, 8u})
        bindesc.append(reinterpret_cast<const char*>(&count), 4);
    WriteSparseFile(dir.File("big.bin"), {{0, bindesc}}, 32 + 8 * (5 + width) * height);

    // A table file: its header, the identifiers (zeros) and the vectors.
    std::string tableHeader = "oskavitableversion: 2, columns: 2, size: 40000\n";
    tableHeader.resize(1152, '\0');
    const std::uint64_t idsBytes = 200 + 16 * height;
    WriteSparseFile(dir.File("big.tab"),
                    {{0, tableHeader},
                     {1152, RawHeaderArea("version: 1, binary: 1, type: uint64, elemSize: 1, "
                                          "width: 40000, height: 2, nr: 1")},
                     {1152 + idsBytes, RawHeaderArea(rawText)}},
                    1152 + idsBytes + 200 + valueBytes);

    // Compressed: one block of every row, in zlib pieces of 16 MiB at most.
    {
        std::ofstream out(dir.File("packed.raw"), std::ios::binary);
        out << RawHeaderArea("version: 3, binary: 1, type: real64, elemSize: 1, width: 1000, "
                             "height: 40000, nr: 1, zlib: 40000");
        const std::uint64_t pieceBytes = 16u << 20;
        const std::uint32_t pieces =
            static_cast<std::uint32_t>((valueBytes + pieceBytes - 1) / pieceBytes);
        const std::int64_t total = static_cast<std::int64_t>(valueBytes);
        out.write(reinterpret_cast<const char*>(&pieces), 4);
        out.write(reinterpret_cast<const char*>(&total), 8);
        // Every piece but the last is 16 MiB of zeros: packed once.
        const std::vector<Bytef> zeros(pieceBytes, 0);
        const auto packedZeros = [&zeros](uLong length) {
            uLongf packedSize = compressBound(length);
            std::string packed(packedSize, '\0');
            EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, zeros.data(),
                               length),
                      Z_OK);
            packed.resize(packedSize);
            const std::int32_t packedLength = static_cast<std::int32_t>(packedSize);
            return std::string(reinterpret_cast<const char*>(&packedLength), 4) + packed;
        };
        const std::string whole = packedZeros(static_cast<uLong>(pieceBytes));
        for (std::uint64_t start = 0; start < valueBytes; start += pieceBytes)
            out << (valueBytes - start >= pieceBytes
                        ? whole
                        : packedZeros(static_cast<uLong>(valueBytes - start)));
        ASSERT_TRUE(out.good());
    }

    std::ofstream text(dir.File("long.txt"), std::ios::binary);
    text << "YORN1\n20000000\n1\n<CIRCLE 10 20 2 0 0>;";
    std::string zeros;
    for (int i = 0; i < 1000000; ++i)
        zeros += " 0";
    for (int i = 0; i < 20; ++i)
        text << zeros;
    text << ";\n";
    ASSERT_TRUE(text.good());
}

// A codebook or a reduction matrix that memory cannot hold, under a limit as
// a batch job would have, in any form the reader reads, ends the run before
// its first image with an ERROR that names the file and says that memory
// could not hold it, after the allocator's ERROR of the size asked; never as
// a file from which no values were read. When both cannot be held, both are
// named.
TEST(MemoryLimitRun, CodebookOrReductionThatMemoryCannotHoldEndsTheRun)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    LumivexTest::CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    WriteCodebooksMemoryCannotHold(dir);
    ASSERT_FALSE(HasFailure());
    LumivexTest::WriteWholeFile(dir.File("small.raw"),
                                "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, "
                                "height: 1, nr: 1\n0.5 1\n");
    // Every matrix above is larger than the whole address space.
    const std::uint64_t addressSpace = std::uint64_t(128) << 20;
    const char* const driver = "ERROR [Sandbox.yorn.mainLumivex ] ";
    struct Case
    {
        std::string codebook;
        std::string reduction;
        std::vector<std::string> errors; // the driver's, in order
    };
    const Case cases[] = {
        {"big.raw", "", {"SetCodebook: memory could not hold big.raw"}},
        {"packed.raw", "", {"SetCodebook: memory could not hold packed.raw"}},
        {"big.bin", "", {"SetCodebook: memory could not hold big.bin"}},
        {"big.tab", "", {"SetCodebook: memory could not hold big.tab"}},
        {"long.txt", "", {"SetCodebook: memory could not hold long.txt"}},
        {"small.raw", "big.raw", {"SetCodebook-reduce: memory could not hold big.raw"}},
        {"small.raw", "packed.raw", {"SetCodebook-reduce: memory could not hold packed.raw"}},
        {"small.raw", "big.tab", {"SetCodebook-reduce: memory could not hold big.tab"}},
        {"big.bin", "long.txt",
         {"SetCodebook: memory could not hold big.bin",
          "SetCodebook-reduce: memory could not hold long.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codebook + " " + c.reduction);
        std::vector<std::string> args = {"small.jpg", "--noErrorLog", "--output", "o.txt",
                                         "--codebook", c.codebook};
        if (!c.reduction.empty())
            args.insert(args.end(), {"--descriptorReduce", c.reduction});
        const ProcessResult result = RunUnderAddressSpaceLimit(addressSpace, args, dir.Path());
        const std::string log = LumivexTest::StripLogTimeStamps(result.out);
        EXPECT_EQ(result.exitStatus, 1) << log << result.err;
        std::size_t at = 0;
        for (const std::string& error : c.errors) {
            const std::size_t refusal =
                log.find("ERROR [Oskavi.Core.Array.ArraySystem ] Couldn't allocate ", at);
            const std::size_t found = log.find(driver + error + "\n", at);
            EXPECT_LT(refusal, found) << log;
            EXPECT_NE(found, std::string::npos) << log;
            at = found == std::string::npos ? at : found + 1;
        }
        EXPECT_FALSE(Contains(log, "no values read")) << log;
        EXPECT_FALSE(Contains(log, "Loaded")) << log;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("o.txt")));
    }
}

// Writes the pieces one after the other with a hole of holeBytes zero bytes
// between each two: a few bytes on disk for lines of hundreds of MB.
void WriteWithHoles(const std::string& path, const std::vector<std::string>& pieces,
                    std::uint64_t holeBytes)
{
    LumivexTest::WriteWholeFile(path, "");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            std::filesystem::resize_file(path, std::filesystem::file_size(path) + holeBytes);
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << pieces[i];
        ASSERT_TRUE(out.good()) << path;
    }
}

// A batch list line that runs on for more than the memory the process may
// have after the cut that ends it (a carriage return or zero byte), or that
// is a comment, costs no memory: the run, under a limit as a batch job would
// have, describes every image the list names.
TEST(MemoryLimitRun, BatchListLineThatRunsOnAfterItsCutCostsNoMemory)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::uint64_t kMiB = 1 << 20;
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces; // with 300 MiB of zero bytes between each two
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"a name, then zero bytes to the end of the list", {"a.jpg\n", ""}, {"a.bin"}},
        {"a line of zero bytes between two names", {"a.jpg\n", "\nb.jpg"}, {"a.bin", "b.bin"}},
        {"a name, its carriage return and zero bytes", {"a.jpg\r", "\r\nb.jpg\n"},
         {"a.bin", "b.bin"}},
        {"a name, its zero byte and more zero bytes", {"a.jpg", "\nb.jpg\n"}, {"a.bin", "b.bin"}},
        {"a comment of zero bytes", {"#", "\nb.jpg\n"}, {"b.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* image : {"a.jpg", "b.jpg"})
            LumivexTest::WriteWholeFile(
                dir.File(image), LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
        WriteWithHoles(dir.File("list.txt"), c.pieces, 300 * kMiB);
        const ProcessResult result = RunUnderAddressSpaceLimit(
            256 * kMiB, {"--batch", "list.txt", "--detector", "densesampling", "--output", "out"},
            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out.substr(0, 2000) << result.err;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), c.written);
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
    }
}

// A batch list whose middle line is a name of 60 or 300 MB (no file can have
// it) between two small images. Under an address-space limit of 200 or 400
// MiB, as a batch job may have, the run ends at that name as at any image
// that cannot be read: the image before it is written, and each ERROR shows
// the name, and the point file named after it, cut to its first 4096 bytes.
// The line is read in pieces and never held whole, however much longer than
// the memory the run may have; neither the list nor a point file holds the
// name, however many point-file options name one, no message holds it
// again, and errors.log does not get a copy of it per message.
TEST(MemoryLimitRun, BatchListNameOfManyMegabytesEndsTheRunAsAnUnreadableImage)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::uint64_t kMiB = 1 << 20;
    TempDir dir;
    // A raw image of 32 x 32 pixels.
    std::string image(3 * 32 * 32, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 % 251);
    char header[200] = {};
    std::snprintf(header, sizeof(header),
                  "version: 1, binary: 1, type: uint8, elemSize: 3, width: 32, height: 32, nr: 1");
    LumivexTest::WriteWholeFile(dir.File("good.raw"), std::string(header, sizeof(header)) + image);
    std::filesystem::create_directory(dir.File("regions"));
    LumivexTest::WriteWholeFile(dir.File("regions/good.bin"),
                                "YORN1\n0\n1\n<CIRCLE 3 4 1.5 0 0>;;\n");
    const std::string shown = std::string(4096, 'a') + "...";
    const std::string cannotRead = "- [Oskavi.Persistency.FileSystem ] Cannot read ";
    // Three point files: the one to load is looked for before the image is
    // read, and refused as the image is.
    const std::vector<std::string> pointFiles = {"--saveRegions", "saved", "--loadRegions",
                                                 "regions", "--output", "out"};
    for (const int megabytes : {60, 300}) {
        {
            // Written a piece at a time: the test holds one piece of the
            // name.
            std::ofstream list(dir.File("list.txt"), std::ios::binary);
            list << "good.raw\n";
            const std::string piece(1000000, 'a');
            for (int i = 0; i < megabytes; ++i)
                list << piece;
            list << "\ngood.raw\n";
            ASSERT_TRUE(list.good());
        }
        for (const std::uint64_t limit : {200 * kMiB, 400 * kMiB}) {
            for (const bool loaded : {false, true}) {
                SCOPED_TRACE(std::to_string(megabytes) + " MB, " + std::to_string(limit / kMiB) +
                             (loaded ? " MiB, three point files" : " MiB"));
                std::filesystem::remove_all(dir.File("out"));
                std::filesystem::remove_all(dir.File("saved"));
                std::remove(dir.File("errors.log").c_str());
                std::vector<std::string> args = {"--batch", "list.txt", "--detector",
                                                 "densesampling"};
                args.insert(args.end(), loaded ? pointFiles.begin() : pointFiles.end() - 2,
                            pointFiles.end());
                const ProcessResult result = RunUnderAddressSpaceLimit(limit, args, dir.Path());
                EXPECT_EQ(result.exitStatus, 1) << result.out.substr(0, 2000) << result.err;
                EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
                          std::vector<std::string>{"good.bin"});
                if (loaded) {
                    EXPECT_EQ(LumivexTest::ListFolder(dir.File("saved")),
                              std::vector<std::string>{"good.bin"});
                }
                // Looked at only once it is known to be small.
                ASSERT_LT(std::filesystem::file_size(dir.File("errors.log")), 65536u);
                EXPECT_EQ(LumivexTest::StripLogTimeStamps(
                              LumivexTest::ReadWholeFile(dir.File("errors.log"))),
                          cannotRead + shown + ": File name too long\n" +
                              (loaded ? cannotRead + "regions/" + shown.substr(8) +
                                            ": File name too long\n"
                                      : std::string()) +
                              "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is "
                              "it really a valid image? " +
                              shown + "\n");
            }
        }
    }
}

// An old-form table codebook whose first line, info line and a name run on,
// after their start or their cut, for more than the memory the process may
// have, costs no memory: the run under the limit writes what it writes with
// the short lines.
TEST(MemoryLimitRun, OldFormTableLinesThatRunOnCostNoMemory)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::uint64_t kMiB = 1 << 20;
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    const std::string columns =
        "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1\n0 0\n0 1\n"
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n"
        "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n";
    // Nine names: object and eight empty ones.
    const std::string names = "object\n" + std::string(8, '\n');
    LumivexTest::WriteWholeFile(dir.File("short.tab"), "Oskavi::Table\ninfo\n" + names + columns);
    // The first line runs on after its start, the info line after a carriage
    // return and the first name after its zero byte.
    WriteWithHoles(dir.File("long.tab"),
                   {"Oskavi::Table ", "\ninfo\r", "\nobject", "\n" + std::string(8, '\n') + columns},
                   300 * kMiB);
    std::string expected;
    for (const char* table : {"short.tab", "long.tab"}) {
        SCOPED_TRACE(table);
        const ProcessResult result = RunUnderAddressSpaceLimit(
            256 * kMiB,
            {"small.jpg", "--detector", "densesampling", "--ds_spacing", "20", "--descriptor",
             "rgbhistogram", "--descriptorBinCount", "2", "--codebook", table, "--output",
             std::string(table) + ".txt"},
            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out.substr(0, 2000) << result.err;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
        const std::string written = LumivexTest::ReadWholeFile(dir.File(std::string(table) + ".txt"));
        if (expected.empty())
            expected = written;
        else
            EXPECT_EQ(written, expected);
    }
    EXPECT_NE(expected, "");
}

// A point line that runs on for more than the memory the process may have
// costs no memory: its values are read as they come and of the rest no more
// is kept than a message shows; so does a first line or a line after the
// last point line, which only a message names, and a count line, of which
// no more is kept than decides it. So, under a limit as a batch
// job would have, a --loadRegions file damaged after the start of a line
// (zero bytes, as a file cut short on some file systems reads) fails its
// image with the reader's own ERROR and the batch goes on, a line of another
// region type stops the run at its image with its own ERROR (never an abort
// while its message is made), and such a codebook ends the run with the
// reader's ERROR. Each limit leaves room for the run without the long line.
TEST(MemoryLimitRun, PointLineThatRunsOnCostsNoMemory)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::uint64_t kMiB = 1 << 20;
    const std::string reader = "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] ";
    const std::string zeros40 = std::string(40, '?') + "...";
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces; // with 300 MiB of zero bytes between each two
        std::vector<std::string> written;
        int exitStatus;
        std::string errors;
    };
    const Case cases[] = {
        {"zero bytes after the point values",
         {"YORN1\n0\n1\n<CIRCLE 3 4 1.5 0 0>; ", "\n"},
         {"a.bin", "c.bin"},
         0,
         reader + "Damaged YORN1 file: line 4 of regions/b.bin: \"" + zeros40 +
             "\" is not a number\n- [Sandbox.yorn.mainLumivex ] Extracting interest "
             "points/descriptors failed somehow.\n"},
        {"zero bytes to the end of the file",
         {"YORN1\n0\n1\n<CIRCLE 3 4 1.5 0 0>; ", ""},
         {"a.bin", "c.bin"},
         0,
         reader + "Truncated YORN1 file: line 4 of regions/b.bin, the last point line, is cut "
                  "short\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                  "failed somehow.\n"},
        {"zero bytes after another region word",
         {"YORN1\n0\n1\n<ELLIPSE ", ">;;\n"},
         {"a.bin"},
         1,
         reader + "Unsupported region: <ELLIPSE " + std::string(31, '?') +
             "...\n- [Sandbox.yorn.mainLumivex ] Stopped at b.jpg: Unsupported serialization "
             "type!\n"},
        {"zero bytes after YORN1 on the first line",
         {"YORN1", "\n0\n1\n<CIRCLE 3 4 1.5 0 0>;;\n"},
         {"a.bin", "c.bin"},
         0,
         reader + "Unsupported region format: YORN1" + std::string(35, '?') +
             "...\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors failed "
             "somehow.\n"},
        {"zero bytes after the point count",
         {"YORN1\n0\n1", "\n<CIRCLE 3 4 1.5 0 0>;;\n"},
         {"a.bin", "c.bin"},
         0,
         reader + "Damaged YORN1 file: line 3 of regions/b.bin: the point count \"1" +
             std::string(39, '?') +
             "...\" is not one whole number\n- [Sandbox.yorn.mainLumivex ] Extracting "
             "interest points/descriptors failed somehow.\n"},
        {"a descriptor length of zero bytes",
         {"YORN1\n", "\n1\n<CIRCLE 3 4 1.5 0 0>;;\n"},
         {"a.bin", "c.bin"},
         0,
         reader + "Damaged YORN1 file: line 2 of regions/b.bin: the descriptor length \"" +
             zeros40 +
             "\" is not one whole number\n- [Sandbox.yorn.mainLumivex ] Extracting "
             "interest points/descriptors failed somehow.\n"},
        {"a line of zero bytes after the last point line",
         {"YORN1\n0\n1\n<CIRCLE 3 4 1.5 0 0>;;\n", "\n"},
         {"a.bin", "c.bin"},
         0,
         reader + "Damaged YORN1 file: line 5 of regions/b.bin: \"" + zeros40 +
             "\" after the 1 point lines of the header\n- [Sandbox.yorn.mainLumivex ] Extracting "
             "interest points/descriptors failed somehow.\n"},
    };
    const std::string good = "YORN1\n0\n1\n<CIRCLE 3 4 1.5 0 0>;;\n";
    for (const Case& c : cases) {
        for (const std::uint64_t limit : {200 * kMiB, 400 * kMiB}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(limit / kMiB) + " MiB");
            TempDir dir;
            std::filesystem::create_directory(dir.File("regions"));
            for (const char* stem : {"a", "b", "c"}) {
                LumivexTest::WriteWholeFile(
                    dir.File(std::string(stem) + ".jpg"),
                    LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
                LumivexTest::WriteWholeFile(dir.File("regions/" + std::string(stem) + ".bin"),
                                            good);
            }
            WriteWithHoles(dir.File("regions/b.bin"), c.pieces, 300 * kMiB);
            LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.jpg\nb.jpg\nc.jpg\n");
            const ProcessResult result = RunUnderAddressSpaceLimit(
                limit, {"--batch", "list.txt", "--loadRegions", "regions", "--output", "out"},
                dir.Path());
            EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out.substr(0, 2000) << result.err;
            EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), c.written);
            EXPECT_EQ(LumivexTest::ErrorLogMessages(dir), c.errors);
        }
    }

    // The same damaged line in a codebook.
    TempDir dir;
    const std::string photo = LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg"));
    LumivexTest::WriteWholeFile(dir.File("small.jpg"), photo);
    WriteWithHoles(dir.File("words.txt"), {"YORN1\n3\n1\n<CIRCLE 3 4 1.5 0 0>; ", "\n"},
                   300 * kMiB);
    const ProcessResult result = RunUnderAddressSpaceLimit(
        200 * kMiB,
        {"small.jpg", "--codebook", "words.txt", "--descriptor", "rgbhistogram",
         "--descriptorBinCount", "1", "--output", "out.txt"},
        dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out.substr(0, 2000) << result.err;
    EXPECT_TRUE(Contains(LumivexTest::ErrorLogMessages(dir),
                                      reader + "Damaged YORN1 file: line 4 of words.txt: \"" +
                                          zeros40 + "\" is not a number\n"))
        << LumivexTest::ErrorLogMessages(dir);
}

// A YORN1 point count of 300 MB, 150 MB of leading zeros and 150 MB of
// blanks after its digit, is a count as the short one is: under a limit as a
// batch job would have, read as the points to describe and as the codebook,
// in one run, it gives the bytes of the short file's run without a limit.
TEST(MemoryLimitRun, CountLineThatRunsOnIsReadAsTheShortOne)
{
    if (const std::string why = WhyNoLimitedRun(); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    LumivexTest::CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::string points = "<CIRCLE 30 40 4 0 0>; 0.5 0.25 0.25;\n"
                               "<CIRCLE 60 20 6 0 0>; 0 1 0;\n";
    LumivexTest::WriteWholeFile(dir.File("short.txt"), "YORN1\n3\n2\n" + points);
    {
        // Written a piece at a time, and a file the test deletes at its end.
        std::ofstream out(dir.File("long.txt"), std::ios::binary);
        out << "YORN1\n3\n";
        for (const char* piece : {"0", " "}) {
            const std::string bytes(1000000, piece[0]);
            for (int i = 0; i < 150; ++i)
                out << bytes;
            if (piece[0] == '0')
                out << "2";
        }
        out << "\n" << points;
        ASSERT_TRUE(out.good());
    }
    std::string written[2];
    for (const char* file : {"short.txt", "long.txt"}) {
        SCOPED_TRACE(file);
        const bool limited = std::string(file) == "long.txt";
        const std::vector<std::string> args = {
            "small.jpg", "--loadRegions", file, "--codebook", file, "--descriptor",
            "rgbhistogram", "--descriptorBinCount", "1", "--output", "out.txt"};
        std::remove(dir.File("errors.log").c_str());
        const ProcessResult result = limited
                                         ? RunUnderAddressSpaceLimit(200u << 20, args, dir.Path())
                                         : LumivexTest::RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out.substr(0, 2000) << result.err;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
        written[limited] = LumivexTest::ReadWholeFile(dir.File("out.txt"));
        std::remove(dir.File("out.txt").c_str());
    }
    EXPECT_NE(written[0], "");
    EXPECT_EQ(written[1], written[0]);
}

// A rocket_small.jpg batch of two images, a codebook of 1000 words of six
// values (the length of a two-bin RGB histogram) and a six by six reduction,
// written in the folder. The product of an image's 400 dense descriptors and
// the codebook is large enough for the BLAS to work in its buffer.
void WriteBlasBatch(const TempDir& dir)
{
    for (const char* image : {"a.jpg", "b.jpg"})
        LumivexTest::WriteWholeFile(
            dir.File(image), LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.jpg\nb.jpg\n");
    std::string words =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 1000, nr: 1\n";
    for (int j = 0; j < 1000; ++j)
        for (int i = 0; i < 6; ++i)
            words += std::to_string(j * (i + 3) % 11 / 10.0) + (i == 5 ? "\n" : " ");
    LumivexTest::WriteWholeFile(dir.File("words.raw"), words);
    std::string reduction =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 6, nr: 1\n";
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            reduction +=
                std::string(r == c ? "1" : r + 1 == c ? "0.5" : "0") + (c == 5 ? "\n" : " ");
    LumivexTest::WriteWholeFile(dir.File("reduce.raw"), reduction);
}

// Runs the program with args in folder, under a limit (prlimit's "--as=" or
// "--data=" and its bytes, as soft and hard limit, or as the soft limit
// followed by hard, ":unlimited" say; none when limit is empty), stopped
// after a minute: a run that does not end gives exit status 124.
ProcessResult RunUnderLimitWithTimeout(const std::string& limit, std::uint64_t bytes,
                                       const std::vector<std::string>& args,
                                       const std::string& folder, const std::string& hard = "",
                                       const std::vector<std::string>& extraEnv = {})
{
    std::vector<std::string> command = {"--kill-after=5", "60"};
    if (!limit.empty())
        command.insert(command.end(),
                       {"/usr/bin/prlimit", limit + std::to_string(bytes) + hard});
    command.push_back(LumivexTest::ProgramPath());
    command.insert(command.end(), args.begin(), args.end());
    return LumivexTest::RunProcess("/usr/bin/timeout", command, folder, extraEnv);
}

// Runs the batch of WriteBlasBatch under an address-space limit (none for 0).
ProcessResult RunBlasBatch(const TempDir& dir, std::uint64_t addressSpace, bool reduce,
                           const std::string& output, bool exitOnErrorLogged = false)
{
    std::vector<std::string> args = {"--batch", "list.txt", "--detector", "densesampling",
                                     "--descriptor", "rgbhistogram", "--descriptorBinCount", "2",
                                     "--codebook", "words.raw", "--output", output};
    if (reduce)
        args.insert(args.end(), {"--descriptorReduce", "reduce.raw"});
    if (exitOnErrorLogged)
        args.push_back("--exitOnErrorLogged");
    return RunUnderLimitWithTimeout(addressSpace == 0 ? "" : "--as=", addressSpace, args,
                                    dir.Path());
}

// The WARN of a run whose products the program makes itself, as the log
// shows it without its time stamp.
const char kProductsWithoutTheBlas[] =
    "WARN  [Oskavi.Core.Matrix.BlasWorkingBuffer ] Matrix products are made without the BLAS, "
    "more slowly, and may differ from the BLAS's in their last bits: no room for the BLAS's "
    "working buffer under the memory limit\n";

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A codebook run under a limit ended as the run without one did: it ended,
// with exit status 0, no ERROR, at most one WARN that the program made the
// products itself, an empty errors.log, and the output bytes `expected`.
void ExpectEndedAsWithoutALimit(const ProcessResult& result, const TempDir& dir,
                                const std::string& output, const std::string& expected)
{
    ASSERT_NE(result.exitStatus, 124) << "the run did not end";
    const std::string log = LumivexTest::StripLogTimeStamps(result.out);
    EXPECT_EQ(result.exitStatus, 0) << log << result.err;
    EXPECT_FALSE(Contains(log, "ERROR")) << log;
    EXPECT_LE(Occurrences(log, kProductsWithoutTheBlas), 1u) << log;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
    EXPECT_TRUE(LumivexTest::PathExists(dir.File(output)));
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File(output)) == expected);
}

// The BLAS maps a working buffer of 128 MiB at its first product. Under an
// address-space limit that leaves no room for it, a run with a codebook (and
// a reduction) makes its products with the program's own loop: it says so
// once, logs no ERROR, writes every image with the bytes of a run without a
// limit (the loop may differ from the BLAS in the last bits of a distance,
// which these codebooks do not bring to another nearest codeword) and ends
// with exit status 0, also with --exitOnErrorLogged.
TEST(MemoryLimitRun, CodebookRunWithoutRoomForTheBlasBufferWritesItsImagesWithItsOwnProducts)
{
    if (const std::string why = WhyNoLimitedRun(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    WriteBlasBatch(dir);
    // As much as the buffer takes (128 MiB): beside the program and its
    // libraries, tens of MB before the first image, no buffer fits.
    const std::uint64_t addressSpace = std::uint64_t(128) << 20;
    struct Case
    {
        const char* name;
        bool reduce;
        bool exitOnErrorLogged;
    };
    const Case cases[] = {
        {"a codebook", false, false},
        {"a codebook and a reduction", true, false},
        {"a codebook, with --exitOnErrorLogged", false, true},
    };
    const std::vector<std::string> written = {"a.bin", "b.bin"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.File("free"));
        std::filesystem::remove_all(dir.File("out"));
        std::filesystem::remove(dir.File("errors.log"));
        ProcessResult result = RunBlasBatch(dir, 0, c.reduce, "free");
        ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
        result = RunBlasBatch(dir, addressSpace, c.reduce, "out", c.exitOnErrorLogged);
        ASSERT_NE(result.exitStatus, 124) << "the run did not end";
        const std::string log = LumivexTest::StripLogTimeStamps(result.out);
        EXPECT_EQ(result.exitStatus, 0) << log << result.err;
        EXPECT_EQ(Occurrences(log, kProductsWithoutTheBlas), 1u) << log;
        EXPECT_FALSE(Contains(log, "ERROR")) << log;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
        EXPECT_TRUE(Contains(log, "Completed in ")) << log;
        ASSERT_EQ(LumivexTest::ListFolder(dir.File("out")), written);
        for (const std::string& name : written)
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out/" + name)),
                      LumivexTest::ReadWholeFile(dir.File("free/" + name)))
                << name;
    }
}

// With room for the BLAS's buffer once, but not twice, the same batch writes
// what it writes without a limit: the buffer the BLAS holds serves every
// later product, of the same image and of the next, and no product is made
// without it.
TEST(MemoryLimitRun, CodebookRunWithRoomForTheBlasBufferWritesWhatItWritesWithoutALimit)
{
    if (const std::string why = WhyNoLimitedRun(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    WriteBlasBatch(dir);
    // The program and its libraries, tens of MB, and one buffer of 128 MiB
    // fit; beside them, a second buffer would not.
    const std::uint64_t addressSpace = std::uint64_t(256) << 20;
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "a codebook and a reduction" : "a codebook");
        std::filesystem::remove_all(dir.File("free"));
        std::filesystem::remove_all(dir.File("limited"));
        ProcessResult result = RunBlasBatch(dir, 0, reduce, "free");
        ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
        result = RunBlasBatch(dir, addressSpace, reduce, "limited");
        ASSERT_NE(result.exitStatus, 124) << "the run did not end";
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
        EXPECT_FALSE(Contains(result.out, "Matrix products are made without the BLAS"))
            << result.out;
        const std::vector<std::string> written = {"a.bin", "b.bin"};
        ASSERT_EQ(LumivexTest::ListFolder(dir.File("free")), written);
        ASSERT_EQ(LumivexTest::ListFolder(dir.File("limited")), written);
        for (const std::string& name : written)
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("limited/" + name)),
                      LumivexTest::ReadWholeFile(dir.File("free/" + name)))
                << name;
    }
}

// Codebook runs under limits that leave less than the BLAS's 128 MiB buffer
// of room, as a batch job under `ulimit -v` or `ulimit -d` would have, write
// the bytes of a run without a limit and log no ERROR:
// - a small product: 400 two-bin RGB histograms and a codebook of 4 words,
//   which OpenBLAS makes without its buffer on processors with its
//   small-matrix kernels, and with it on others;
// - a large one: the SIFT descriptors of chelsea.png and a codebook of the
//   564 SIFT descriptors of rocket.jpg, under a limit that leaves room for
//   the buffer only once the heap hands its free top back to the system
//   (where OpenBLAS itself would fall back to malloc), or not at all.
// A soft limit below an unlimited hard one holds as the limit: the system
// refuses what passes the soft limit.
TEST(MemoryLimitRun, CodebookRunsWithoutRoomForTheBlasBufferWriteTheBytesOfARunWithoutALimit)
{
    if (const std::string why = WhyNoLimitedRun(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    LumivexTest::CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::CopyFixture(dir, "rocket.jpg", "rocket.jpg");
    LumivexTest::CopyFixture(dir, "chelsea.png", "chelsea.png");
    LumivexTest::WriteWholeFile(
        dir.File("words4.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 4, nr: 1\n"
        "1 0 1 0 1 0\n0 1 0 1 0 1\n0.5 0.5 0.5 0.5 0.5 0.5\n1 0 0 1 0.25 0.75\n");
    ProcessResult result = LumivexTest::RunLumivex(
        {"rocket.jpg", "--descriptor", "sift", "--output", "words564.txt"}, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    ASSERT_EQ(LumivexTest::ReadWholeFile(dir.File("words564.txt")).rfind("YORN1\n128\n564\n", 0),
              0u);

    const std::uint64_t kMiB = 1 << 20;
    const std::vector<std::string> small = {"small.jpg", "--detector", "densesampling",
                                            "--descriptor", "rgbhistogram",
                                            "--descriptorBinCount", "2", "--codebook",
                                            "words4.raw"};
    const std::vector<std::string> large = {"chelsea.png", "--descriptor", "sift", "--codebook",
                                            "words564.txt"};
    struct Case
    {
        const char* name;
        const std::vector<std::string>& args;
        const char* limit;
        std::uint64_t bytes;
        const char* hard; // what follows the soft limit for prlimit
    };
    const Case cases[] = {
        {"4 words under 150 MiB of address space", small, "--as=", 150 * kMiB, ""},
        {"4 words under 64 MiB of data", small, "--data=", 64 * kMiB, ""},
        {"564 words under 150 MiB of address space", large, "--as=", 150 * kMiB, ""},
        {"564 words under 186 MiB of address space", large, "--as=", 186 * kMiB, ""},
        {"564 words under 100 MiB of data", large, "--data=", 100 * kMiB, ""},
        {"564 words under a soft limit of 150 MiB of address space, the hard one unlimited",
         large, "--as=", 150 * kMiB, ":unlimited"},
        {"564 words under a soft limit of 100 MiB of data, the hard one unlimited", large,
         "--data=", 100 * kMiB, ":unlimited"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", "free.txt"});
        result = RunUnderLimitWithTimeout("", 0, args, dir.Path());
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        args.back() = "limited.txt";
        std::filesystem::remove(dir.File("limited.txt"));
        std::filesystem::remove(dir.File("errors.log"));
        result = RunUnderLimitWithTimeout(c.limit, c.bytes, args, dir.Path(), c.hard);
        ExpectEndedAsWithoutALimit(result, dir, "limited.txt",
                                   LumivexTest::ReadWholeFile(dir.File("free.txt")));
    }
}

// SIFT codebook runs with a reduction, under address-space and data limits
// around the room for the BLAS's 128 MiB buffer, end as a run without a
// limit does. Where a mapping for the buffer is refused but the heap holds
// room for it, OpenBLAS would take its buffer from malloc, which aligns it
// to 16 bytes only, and its Sandybridge kernel, which loads its packed
// operands with aligned 32-byte loads, would end the run with SIGSEGV, or
// not, as the heap happened to lie. The runs use that kernel where the
// processor has AVX, and output names of two lengths, which move the heap's
// blocks by other amounts.
TEST(MemoryLimitRun, CodebookRunsAroundTheRoomForTheBlasBufferEndAsRunsWithoutALimit)
{
    if (const std::string why = WhyNoLimitedRun(true); !why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    LumivexTest::CopyFixture(dir, "chelsea.png", "chelsea.png");
    std::vector<std::vector<double>> reduction(128, std::vector<double>(16));
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 16; ++c)
            reduction[r][c] = ((r * 37 + c * 11) % 101 - 50) / 50.0;
    std::vector<std::vector<double>> words(64, std::vector<double>(16));
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 16; ++c)
            words[r][c] = ((r * 13 + c * 29) % 97 - 48) / 40.0;
    LumivexTest::WriteWholeFile(
        dir.File("reduce.raw"),
        LumivexTest::CodebookFileBytes(*LumivexTest::MatrixOf(reduction),
                                       LumivexTest::CodebookKind::Raw));
    LumivexTest::WriteWholeFile(dir.File("words.raw"),
                                LumivexTest::CodebookFileBytes(*LumivexTest::MatrixOf(words),
                                                               LumivexTest::CodebookKind::Raw));
    std::vector<std::string> env;
    if (__builtin_cpu_supports("avx"))
        env.push_back("OPENBLAS_CORETYPE=Sandybridge");
    const std::vector<std::string> args = {"chelsea.png", "--descriptor", "sift",
                                           "--descriptorReduce", "reduce.raw", "--codebook",
                                           "words.raw", "--output"};
    std::vector<std::string> free = args;
    free.push_back("free.txt");
    ProcessResult result = RunUnderLimitWithTimeout("", 0, free, dir.Path(), "", env);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    const std::string expected = LumivexTest::ReadWholeFile(dir.File("free.txt"));

    const std::uint64_t kMiB = 1 << 20;
    struct Limit
    {
        const char* limit;
        std::uint64_t bytes;
    };
    const Limit limits[] = {
        {"--as=", 180 * kMiB}, {"--as=", 183 * kMiB}, {"--as=", 186 * kMiB},
        {"--data=", 136 * kMiB}, {"--data=", 139 * kMiB},
    };
    for (const Limit& l : limits) {
        for (const std::string output : {"o.txt", "ooooooooooooo.txt"}) {
            SCOPED_TRACE(std::string(l.limit) + std::to_string(l.bytes / kMiB) + " MiB, " + output);
            std::vector<std::string> limited = args;
            limited.push_back(output);
            std::filesystem::remove(dir.File(output));
            std::filesystem::remove(dir.File("errors.log"));
            result = RunUnderLimitWithTimeout(l.limit, l.bytes, limited, dir.Path(), "", env);
            ExpectEndedAsWithoutALimit(result, dir, output, expected);
        }
    }
}

} // namespace
