#pragma once

// Changes the bytes of JPEG files, so that tests can state exactly what a
// reader sees.

#include <string>

namespace LumivexTest {

// The file with the image size in its start-of-frame header (baseline or
// progressive) replaced; a test failure when it has none.
std::string WithFrameSize(std::string jpeg, int width, int height);

} // namespace LumivexTest
