#pragma once

// Point/descriptor files read back with the system's own reader, for tests
// that check what a run wrote.

#include <string>
#include <vector>

namespace LumivexTest {

struct PointFileContents
{
    // The reader's result: the region type, "ERROR" or "" (see
    // ReadBINDESC1FromBuffer); "<absent>" when the file cannot be opened.
    std::string regionType;
    // One row per point: x, y, scale, orientation, cornerness.
    std::vector<std::vector<double>> points;
    // One row per point; empty rows when the file holds no descriptors.
    std::vector<std::vector<double>> descriptors;
    int descriptorLength = 0;
};

PointFileContents ReadPointFile(const std::string& path);

} // namespace LumivexTest
