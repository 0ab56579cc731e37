#pragma once

// What the tests of the whole program share: looking into the folder a run
// leaves and setting up the files it reads.

#include "support/TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace LumivexTest {

bool Contains(const std::string& text, const std::string& part);

// Whether the run's console output has the driver's closing INFO line,
// "Completed in" and the time the run took, whatever that time is.
bool HasCompletedLine(const std::string& out);

// What a run leaves in errors.log, without the time stamps of its lines;
// "<absent>" when the run made none.
std::string ErrorLogMessages(const TempDir& dir);

// The run's tests work on copies of the fixtures in their own folder, named
// as the run should see them.
void CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& name);

// The unsigned 32-bit numbers of a BINDESC1 header after its 16 type bytes:
// values per point, descriptor length, points, bytes per value.
std::vector<std::uint32_t> BinaryHeaderCounts(const std::string& bytes);

} // namespace LumivexTest
