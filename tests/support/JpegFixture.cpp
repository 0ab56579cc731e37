/*
 * Rewrites the frame size in the first baseline or progressive start-of-frame segment of a JPEG.
 */
#include "support/JpegFixture.h"

#include <gtest/gtest.h>

namespace LumivexTest {

std::string WithFrameSize(std::string jpeg, int width, int height)
{
    // The search starts after the two-byte start marker. After a frame marker come its length (2
    // bytes) and precision (1 byte), so the height sits at i+5 and the width at i+7, high byte
    // first.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no start-of-frame marker";
    return jpeg;
}

} // namespace LumivexTest
