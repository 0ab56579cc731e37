/*
 * Tests the pixel limit of ImageSizeAllowed: sizes up to 2^28 pixels pass silently, and each
 * larger one is refused with one error naming its size.
 */
#include "arrays/ImageRows.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;

TEST(ImageRows, ImagesOfMoreThan2To28PixelsAreRefused)
{
    // The category is passed in, so the logged error starts with this name.
    log4cpp::Category& category = log4cpp::Category::getInstance("Oskavi.Core.Array.ReadJpgFromMemory");
    struct Case
    {
        unsigned int width, height;
        bool allowed;
    } cases[] = {
        {16384, 16384, true},  // 2^28 pixels exactly
        {16385, 16384, false}, // 16,384 pixels more
        {1, 268435457, false},
        {65297, 2056, true}, // 134 megapixels: a JPEG cut short still decodes at full size
        {65000, 65000, false},
        {4294967295u, 4294967295u, false}, // the product needs 64 bits
        {0, 0, true},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps each case's errors apart.
        LogCapture log;
        EXPECT_EQ(ImageSizeAllowed(c.width, c.height, category), c.allowed)
            << c.width << " x " << c.height;
        const std::vector<std::string> want =
            c.allowed ? std::vector<std::string>{}
                      : std::vector<std::string>{
                            "Oskavi.Core.Array.ReadJpgFromMemory: Image of " +
                            std::to_string(c.width) + " x " + std::to_string(c.height) +
                            " pixels exceeds the limit of 268435456 pixels"};
        EXPECT_EQ(log.Of("ERROR"), want);
    }
}

} // namespace
