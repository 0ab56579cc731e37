/*
 * Exercises ReadJpgFromMemory, which fills a null destination with a new Array2dVec3UInt8 holding
 * the decoded image, or leaves it null. Decode copies the bytes, keeps libjpeg's standard-error
 * text out of the test output and hands the array to a unique_ptr. Tests compare size, pixels and
 * the lines LogCapture gathers under kCategory. Inputs run from whole photographs through gray,
 * CMYK and two-component files to files cut short, bytes flipped and frame sizes rewritten by
 * WithFrameSize. They pin down which damage still gives a full-size image, which is refused with
 * an ERROR or a WARN, and that none crashes.
 */
#include "arrays/ReadJpg.h"

#include "support/JpegFixture.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;
using LumivexTest::WithFrameSize;

// The prefix of every log line that the JPEG reader writes.
const char* kCategory = "Oskavi.Core.Array.ReadJpgFromMemory";

// err, when given, receives whatever was printed on standard error during the decode.
std::unique_ptr<Array2dVec3UInt8> Decode(std::string bytes, std::string* err = nullptr)
{
    Array2dVec3UInt8* dst = nullptr;
    // Capture starts before the call and must be ended by GetCapturedStderr, or later captures
    // fail.
    testing::internal::CaptureStderr();
    ReadJpgFromMemory(dst, &bytes[0], static_cast<int>(bytes.size()));
    const std::string text = testing::internal::GetCapturedStderr();
    if (err)
        *err = text;
    return std::unique_ptr<Array2dVec3UInt8>(dst);
}

std::string Data(const char* name)
{
    return LumivexTest::ReadWholeFile(LumivexTest::DataFile(name));
}

// tolerance allows for lossy decoding. An ASSERT failure returns from this helper only, at the
// first bad pixel; the calling test goes on.
void ExpectEveryPixel(const Array2dVec3UInt8& image, int r, int g, int b, int tolerance)
{
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            ASSERT_NEAR(image.Value(x, y, 0), r, tolerance) << x << "," << y;
            ASSERT_NEAR(image.Value(x, y, 1), g, tolerance) << x << "," << y;
            ASSERT_NEAR(image.Value(x, y, 2), b, tolerance) << x << "," << y;
        }
}

TEST(ReadJpg, Photographs)
{
    struct Case
    {
        const char* file;
        int width, height;
    } cases[] = {{"rocket.jpg", 640, 427}, {"hubble_deep_field.jpg", 1000, 872}};
    for (const Case& c : cases) {
        LogCapture log;
        auto image = Decode(Data(c.file));
        ASSERT_NE(image, nullptr) << c.file;
        EXPECT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->Height(), c.height);
        // The reader adds no border around the pixels.
        EXPECT_EQ(image->BorderWidth(), 0);
        EXPECT_TRUE(log.Has("DEBUG", kCategory, "color_space = JCS_YCbCr"));
        EXPECT_TRUE(log.Has("DEBUG", kCategory, "MAXJSAMPLE = 255"));
        EXPECT_TRUE(log.Has("DEBUG", kCategory, "CENTERJSAMPLE = 128"));
    }
}

TEST(ReadJpg, GrayAndCmyk)
{
    auto gray = Decode(Data("gray_width1.jpg"));
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->Width(), 1);
    EXPECT_EQ(gray->Height(), 16);
    // A gray file expands to three equal channels, here exactly 160 each.
    ExpectEveryPixel(*gray, 160, 160, 160, 0);

    // Adobe stores CMYK inverted: 255 everywhere is white.
    {
        LogCapture log;
        auto white = Decode(Data("cmyk_adobe_white.jpg"));
        ASSERT_NE(white, nullptr);
        ExpectEveryPixel(*white, 255, 255, 255, 0);
        EXPECT_TRUE(log.Has("DEBUG", kCategory, "color_space = JCS_CMYK"));
        // An inverted file must not set off the warning meant for non-inverted CMYK.
        EXPECT_FALSE(log.Has("WARN", kCategory, "Never tested non-inverted CMYK format"));
    }
    // Plain CMYK (0, 100, 200, 50): R = 205 - 0, G = 205 - 100, B = 205 - 200.
    LogCapture log;
    auto plain = Decode(Data("cmyk_plain.jpg"));
    ASSERT_NE(plain, nullptr);
    // A tolerance of 1 absorbs rounding in the conversion.
    ExpectEveryPixel(*plain, 205, 105, 5, 1);
    EXPECT_TRUE(log.Has("WARN", kCategory, "Never tested non-inverted CMYK format"));
}

TEST(ReadJpg, FileCutShortInItsDataGivesAFullSizeImage)
{
    const std::string rocket = Data("rocket.jpg");
    std::string err;
    // Half the bytes: libjpeg still reports the declared 640 x 427 and the reader returns an image
    // of that size.
    auto image = Decode(rocket.substr(0, rocket.size() / 2), &err);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 640);
    EXPECT_EQ(image->Height(), 427);
    EXPECT_NE(err.find("Premature end of JPEG file"), std::string::npos) << err;
}

TEST(ReadJpg, TinyFileCutShortDecodesAtTheFullSizeItDeclares)
{
    // cmyk_plain.jpg declaring 4099 x 1027 pixels (4.2 megapixels, neither
    // side a whole number of blocks) and cut right after its scan header, 325
    // bytes in all: none of the image data is there, and libjpeg fills in
    // every row.
    const std::string cut = WithFrameSize(Data("cmyk_plain.jpg"), 4099, 1027).substr(0, 325);
    std::string err;
    LogCapture log;
    auto image = Decode(cut, &err);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 4099);
    EXPECT_EQ(image->Height(), 1027);
    EXPECT_NE(err.find("Premature end of JPEG file"), std::string::npos) << err;
    // Missing data fills in rows without any ERROR; only libjpeg's standard-error warning shows
    // it.
    EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
}

// The warnings of the log that start with the text.
std::vector<std::string> WarningsStartingWith(const LogCapture& log, const std::string& start)
{
    // compare(0, start.size(), start) == 0 is a prefix test; a line shorter than start never
    // matches.
    std::vector<std::string> found;
    for (const std::string& line : log.Of("WARN"))
        if (line.compare(0, start.size(), start) == 0)
            found.push_back(line);
    return found;
}

// A file cut short is decoded, and libjpeg's warning reaches the log as a
// WARN naming the file, not only standard error; a whole file gives none.
TEST(ReadJpg, WarningsOfLibjpegAreLoggedWithTheFileName)
{
    const std::string rocket = Data("rocket.jpg");
    const std::string hubble = Data("hubble_deep_field.jpg");
    struct Case
    {
        std::string label;
        std::string bytes;
        std::string name;
        bool cut;
    };
    std::vector<Case> cases;
    // Each photo is cut at 30, 50 and 80 percent. Rocket gets a name and Hubble an empty one, so
    // both forms of the warning are checked.
    for (int percent : {30, 50, 80}) {
        cases.push_back({"rocket.jpg cut at " + std::to_string(percent) + " %",
                         rocket.substr(0, rocket.size() * percent / 100), "photos/cut.jpg", true});
        cases.push_back({"hubble_deep_field.jpg cut at " + std::to_string(percent) + " %",
                         hubble.substr(0, hubble.size() * percent / 100), "", true});
    }
    cases.push_back({"rocket.jpg", rocket, "rocket.jpg", false});
    cases.push_back({"hubble_deep_field.jpg", hubble, "", false});
    cases.push_back({"cmyk_plain.jpg", Data("cmyk_plain.jpg"), "cmyk_plain.jpg", false});
    for (const Case& c : cases) {
        LogCapture log;
        Array2dVec3UInt8* dst = nullptr;
        std::string bytes = c.bytes;
        testing::internal::CaptureStderr();
        // The fourth argument is the name the warning shows.
        ReadJpgFromMemory(dst, &bytes[0], static_cast<int>(bytes.size()), c.name);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::unique_ptr<Array2dVec3UInt8> image(dst);
        EXPECT_NE(image, nullptr) << c.label;
        // With no name given, the warning reads "the JPEG data".
        const std::string shown = c.name.empty() ? "the JPEG data" : c.name;
        const std::vector<std::string> warned = WarningsStartingWith(
            log, std::string(kCategory) + ": libjpeg warned while decoding " + shown +
                     ": Premature end of JPEG file");
        // Exactly one premature-end WARN for each cut file, none for a whole one.
        EXPECT_EQ(warned.size(), c.cut ? 1u : 0u)
            << c.label << "\n" << ::testing::PrintToString(log.Lines());
        // Every libjpeg WARN must be that premature-end one, so no other libjpeg warning may
        // appear.
        EXPECT_EQ(WarningsStartingWith(log, std::string(kCategory) + ": libjpeg").size(),
                  warned.size())
            << c.label << "\n" << ::testing::PrintToString(log.Lines());
        // What libjpeg printed agrees with the log: the text appears only for cut files.
        EXPECT_EQ(err.find("Premature end of JPEG file") != std::string::npos, c.cut)
            << c.label << ": " << err;
    }
}

TEST(ReadJpg, FileCutShortInItsHeaderGivesNoImage)
{
    LogCapture log;
    std::string err;
    EXPECT_EQ(Decode(Data("truncated.jpg"), &err), nullptr);
    EXPECT_NE(err.find("Premature end of JPEG file"), std::string::npos) << err;
    EXPECT_TRUE(log.Has("WARN", kCategory, "jmp: Bogus Huffman table definition"))
        << ::testing::PrintToString(log.Lines());
    // The warnings that came before the error are logged before it.
    const std::vector<std::string> warned = log.Of("WARN");
    // Two WARNs with the premature-end one first leaves the Huffman-table warning second.
    ASSERT_EQ(warned.size(), 2u) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(warned[0].rfind(std::string(kCategory) + ": libjpeg warned while decoding the JPEG "
                                                       "data: Premature end of JPEG file",
                              0),
              0u)
        << warned[0];
}

// Every prefix from 0 bytes up, then each byte from index 2 on with all its bits inverted. Any
// image a prefix yields must still have the full height of 16.
TEST(ReadJpg, DamagedFilesNeverCrash)
{
    const std::string small = Data("gray_width1.jpg");
    for (std::size_t length = 0; length < small.size(); ++length) {
        auto image = Decode(small.substr(0, length));
        if (image) {
            EXPECT_EQ(image->Height(), 16);
        }
    }
    for (std::size_t i = 2; i < small.size(); ++i) {
        std::string damaged = small;
        // ~ inverts all eight bits of the byte.
        damaged[i] = static_cast<char>(~damaged[i]);
        auto image = Decode(damaged);
        if (image) {
            EXPECT_GT(image->Width(), 0);
        }
    }
}

// 65535 is refused by libjpeg itself, as a WARN, because it is over 65500. 65000 x 65000 =
// 4,225,000,000 passes that limit but not the reader's 268435456 (16384 x 16384). 16385 x 16384 =
// 268,451,840 is just over it.
TEST(ReadJpg, RefusedImagesLeaveNoArray)
{
    struct Case
    {
        std::string bytes;
        const char* level;
        const char* message;
    } cases[] = {
        {WithFrameSize(Data("rocket.jpg"), 65535, 65535), "WARN",
         "jmp: Maximum supported image dimension is 65500 pixels"},
        // Refused from the header alone, before any row is decoded.
        {WithFrameSize(Data("rocket.jpg"), 65000, 65000), "ERROR",
         "Image of 65000 x 65000 pixels exceeds the limit of 268435456 pixels"},
        {WithFrameSize(Data("rocket.jpg"), 16385, 16384), "ERROR",
         "Image of 16385 x 16384 pixels exceeds the limit of 268435456 pixels"},
        {Data("two_components.jpg"), "ERROR", "Unsupported number of color components: 2"},
        {"not a jpeg at all", "WARN", "jmp: Not a JPEG file: starts with 0x6e 0x6f"},
        {"", "WARN", "jmp: Not a JPEG file: starts with 0xff 0xd9"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Decode(c.bytes), nullptr) << c.message;
        EXPECT_TRUE(log.Has(c.level, kCategory, c.message)) << c.message << "\n" << ::testing::PrintToString(log.Lines());
    }
}

TEST(ReadJpg, ColorSpaceNames)
{
    // Each color space enum value maps to its own name.
    EXPECT_EQ(JpgColorSpace2String(JCS_UNKNOWN), "JCS_UNKNOWN");
    EXPECT_EQ(JpgColorSpace2String(JCS_GRAYSCALE), "JCS_GRAYSCALE");
    EXPECT_EQ(JpgColorSpace2String(JCS_RGB), "JCS_RGB");
    EXPECT_EQ(JpgColorSpace2String(JCS_YCbCr), "JCS_YCbCr");
    EXPECT_EQ(JpgColorSpace2String(JCS_CMYK), "JCS_CMYK");
    EXPECT_EQ(JpgColorSpace2String(JCS_YCCK), "JCS_YCCK");
    // 42 matches no case, so the fallback name comes back.
    EXPECT_EQ(JpgColorSpace2String(static_cast<J_COLOR_SPACE>(42)), "NO_JCS_VALUE");
}

} // namespace
