#include "arrays/ReadImage.h"

#include "arrays/ArraySystem.h"
#include "foundation/RepositoryInFileSystem.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;
using LumivexTest::ReadWholeFile;
using LumivexTest::WriteWholeFile;
using Oskavi::Persistency::RepositoryGetFile;

const char* kReadImage = "Oskavi.Core.Array.ReadImage";
const char* kReadFile = "Oskavi.Core.Array.ReadFile";

// Reads a file of the working folder; png and jpeg errors on standard error
// are swallowed.
std::unique_ptr<Array2dVec3UInt8> Read(const std::string& name)
{
    Array2dVec3UInt8* dst = nullptr;
    testing::internal::CaptureStderr();
    ReadFile(dst, RepositoryGetFile(name, false, true));
    testing::internal::GetCapturedStderr();
    return std::unique_ptr<Array2dVec3UInt8>(dst);
}

class ReadImageTest : public testing::Test
{
protected:
    void Copy(const std::string& fixture, const std::string& name)
    {
        WriteWholeFile(mDir.File(name), ReadWholeFile(LumivexTest::DataFile(fixture)));
    }

    LumivexTest::TempDir mDir;
    LumivexTest::ScopedWorkingDir mWorkingDir{mDir.Path()};
};

TEST_F(ReadImageTest, ContentDecidesAndAMismatchIsAWarning)
{
    struct Case
    {
        const char* fixture;
        const char* name;
        int width, height;
        const char* warning;
    } cases[] = {
        {"rocket.jpg", "rocket.jpg", 640, 427, nullptr},
        {"rocket.jpg", "rocket.JPEG", 640, 427, nullptr},
        {"chelsea.png", "chelsea.PNG", 451, 300, nullptr},
        {"chelsea.png", "photo.JPG", 451, 300, "File seems to contain a PNG instead of a JPG image"},
        {"rocket.jpg", "x.png", 640, 427, "File seems to contain a JPG instead of a PNG image"},
    };
    for (const Case& c : cases) {
        Copy(c.fixture, c.name);
        LogCapture log;
        auto image = Read(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->Height(), c.height);
        EXPECT_EQ(log.Count("WARN"), c.warning ? 1u : 0u) << c.name;
        if (c.warning) {
            EXPECT_TRUE(log.Has("WARN", kReadImage, c.warning));
        }
    }
}

TEST_F(ReadImageTest, RawArrayFiles)
{
    std::string header = "version: 1, binary: 1, type: uint8, elemSize: 3, width: 2, height: 1, nr: 1";
    header.resize(200, '\0');
    const std::string raw = header + "\x0a\x0b\x0c\x0d\x0e\x0f";
    for (const char* name : {"image.raw", "image.png"}) {
        WriteWholeFile(mDir.File(name), raw);
        auto image = Read(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->Width(), 2);
        EXPECT_EQ(image->Value(1, 0, 2), 0x0f);
    }
}

// A text raw image is the whole file: text after its values refuses it
// (whatever the name), white space does not.
TEST_F(ReadImageTest, TextRawFilesEndWithTheirValues)
{
    const std::string header = "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 1\n";
    for (const char* name : {"image.raw", "image.png"}) {
        WriteWholeFile(mDir.File(name), header + "1 2 3 4 5 6 garbage\n");
        LogCapture log;
        EXPECT_EQ(Read(name), nullptr) << name;
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Array.ReadRaw",
                            std::string("Text after the last value at line 2 of ") + name +
                                ": \"4\" (the header declares 3 values)"))
            << ::testing::PrintToString(log.Lines());

        WriteWholeFile(mDir.File(name), header + "1 2 3\n\n \n");
        auto image = Read(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->Value(0, 0, 2), 3);
    }
}

TEST_F(ReadImageTest, UnreadableFiles)
{
    WriteWholeFile(mDir.File("x.bmp"), "BM whatever follows here");
    WriteWholeFile(mDir.File("x.jpg"), "0123456789");
    WriteWholeFile(mDir.File("gif.png"), "GIF89a and some more bytes");
    // A sparse file of 2 GiB: refused before a byte is read.
    WriteWholeFile(mDir.File("huge.jpg"), "");
    std::filesystem::resize_file(mDir.File("huge.jpg"), 2147483648ull);

    LogCapture log;
    EXPECT_EQ(Read("x.bmp"), nullptr);
    EXPECT_TRUE(log.Has("ERROR", kReadFile, "Don't know how to read x.bmp"))
        << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(Read("x.jpg"), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Array.ReadImageIdentity",
                        "Buffer size too small (10) to identify file"));
    EXPECT_TRUE(log.Has("ERROR", kReadImage, "Don't understand x.jpg"));
    EXPECT_EQ(Read("gif.png"), nullptr);
    EXPECT_TRUE(log.Has("ERROR", kReadImage, "Don't understand gif.png"));
    EXPECT_EQ(Read("huge.jpg"), nullptr);
    // The limit is named: nothing was asked of memory.
    EXPECT_TRUE(log.Has("ERROR", kReadImage,
                        "File of 2147483648 bytes is too large to read: huge.jpg; the readers of "
                        ".jpg, .jpeg and .png files take at most 2147483647 bytes"))
        << ::testing::PrintToString(log.Lines());
    for (const std::string& line : log.Of("ERROR"))
        EXPECT_NE(line.rfind("Oskavi.Core.Array.ArraySystem:", 0), 0u) << line;
    EXPECT_EQ(Read("missing.jpg"), nullptr);
}

// A raw image that its file holds and memory cannot is refused as a block the
// allocator refuses (its ERROR, counted as a refusal), before a byte of its
// values is read: the image fails for want of memory, as a JPEG or PNG one
// does. Sizes no array can have, and a file shorter than its header
// declares, stay files that cannot be read, whatever size they declare.
TEST_F(ReadImageTest, RawImageTooLargeForMemoryIsRefusedAsMemory)
{
    const std::uint64_t declared = 3ull * 200000 * 200000;
    if (ArraySystem::AvailableMemoryBytes() >= declared)
        GTEST_SKIP() << "a machine with " << declared << " bytes free could hold the image";
    const auto header = [](const std::string& sizes) {
        std::string h = "version: 1, binary: 1, type: uint8, elemSize: 3, " + sizes + ", nr: 1";
        h.resize(200, '\0');
        return h;
    };
    // A sparse file: a hole of 120 GB after the header.
    WriteWholeFile(mDir.File("huge.raw"), header("width: 200000, height: 200000"));
    std::filesystem::resize_file(mDir.File("huge.raw"), 200 + declared);
    WriteWholeFile(mDir.File("cut.raw"),
                   header("width: 200000, height: 200000") + std::string(10, '\x7f'));
    // 3 x (2^31 - 1)^2 values: beyond a 64-bit count.
    WriteWholeFile(mDir.File("uncountable.raw"), header("width: 2147483647, height: 2147483647"));

    const struct
    {
        const char* name;
        const char* error; // the reader's
        bool refused;      // also reported and counted by the allocator
    } cases[] = {
        {"huge.raw", "Array of 200000 x 200000 does not fit in memory", true},
        {"cut.raw", "read 10 bytes instead of 120000000000", false},
        {"uncountable.raw", "Array of 2147483647 x 2147483647 (nr 1) cannot be held", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t refusals = ArraySystem::Instance().RefusalCount();
        const std::int32_t allocations = ArraySystem::Instance().AllocationCount();
        LogCapture log;
        EXPECT_EQ(Read(c.name), nullptr);
        EXPECT_EQ(ArraySystem::Instance().RefusalCount(), refusals + (c.refused ? 1 : 0));
        EXPECT_EQ(ArraySystem::Instance().AllocationCount(), allocations);
        const std::vector<std::string> errors = log.Of("ERROR");
        ASSERT_EQ(errors.size(), c.refused ? 2u : 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0], std::string("Oskavi.Core.Array.ReadRaw: ") + c.error);
        if (c.refused) {
            EXPECT_EQ(errors[1].rfind("Oskavi.Core.Array.ArraySystem: Couldn't allocate "
                                      "120000000000 x 1 (",
                                      0),
                      0u)
                << errors[1];
        }
    }
}

// Every sample image reads, or fails with the reader's own message.
TEST_F(ReadImageTest, EverySampleImage)
{
    std::vector<std::string> folders = {LumivexTest::DataFile("")};
    if (!LumivexTest::SharedDataFile("").empty())
        folders.push_back(LumivexTest::SharedDataFile(""));
    int images = 0;
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (ext != ".jpg" && ext != ".png")
                continue;
            WriteWholeFile(mDir.File(name), ReadWholeFile(entry.path().string()));
            LogCapture log;
            auto image = Read(name);
            if (image) {
                ++images;
                EXPECT_GT(image->Width(), 0) << name;
                EXPECT_EQ(log.Count("ERROR"), 0u) << name;
            } else {
                EXPECT_GT(log.Count("ERROR") + log.Count("WARN"), 0u) << name;
            }
        }
    }
    EXPECT_GE(images, 10);
}

} // namespace
