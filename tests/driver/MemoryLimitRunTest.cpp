#include "arrays/Array2dTem.h"
#include "arrays/ReadJpg.h"
#include "support/Sanitizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using LumivexTest::ProcessResult;
using LumivexTest::TempDir;
using Oskavi::Core::Array::Array2dVec3UInt8;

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
    if (LumivexTest::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space: no "
                        "process under an address-space limit can run";
    if (!LumivexTest::PathExists("/usr/bin/prlimit"))
        GTEST_SKIP() << "needs prlimit (util-linux)";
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
        std::vector<std::string> args = {"--as=" + std::to_string(c.addressSpace),
                                         LumivexTest::ProgramPath(), "--batch", "list.txt",
                                         "--output", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult result = LumivexTest::RunProcess("/usr/bin/prlimit", args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.out << result.err;
        EXPECT_TRUE(Contains(result.out, kMemoryRanOut)) << c.name << "\n" << result.out;
        EXPECT_FALSE(Contains(result.out, "Stopped at")) << c.name;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"small.bin"})
            << c.name;
        std::remove(dir.File("out/small.bin").c_str());
    }
}

} // namespace
