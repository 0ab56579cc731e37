/*
 * Helpers for reading what a driver run leaves: the closing timing line in its output, errors.log
 * without time stamps, fixtures copied into place and the counts of a binary header.
 */
#include "support/DriverRunSupport.h"

#include "support/TimerText.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace LumivexTest {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool HasCompletedLine(const std::string& out)
{
    static const std::string sCompleted = "INFO  [Sandbox.yorn.mainLumivex ] Completed in ";
    // Every occurrence is tried, since an earlier one may be followed by text that is not a time.
    // The time runs to the next line feed, or to the end of the output.
    for (size_t at = out.find(sCompleted); at != std::string::npos;
         at = out.find(sCompleted, at + 1)) {
        const size_t time = at + sCompleted.size();
        const size_t end = std::min(out.find('\n', time), out.size());
        if (IsTimerText(out.substr(time, end - time)))
            return true;
    }
    return false;
}

std::string ErrorLogMessages(const TempDir& dir)
{
    const std::string path = dir.File("errors.log");
    if (!PathExists(path))
        return "<absent>";
    return StripLogTimeStamps(ReadWholeFile(path));
}

void CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& name)
{
    // The folder is the name up to and including its last '/': "a/b.txt" gives "a/", and "b.txt"
    // gives "" because npos + 1 is 0. Only one level is made, and a failed mkdir is not checked.
    const std::string folder = name.substr(0, name.find_last_of('/') + 1);
    if (!folder.empty())
        ::mkdir(dir.File(folder).c_str(), 0755);
    WriteWholeFile(dir.File(name), ReadWholeFile(DataFile(fixture)));
}

std::vector<std::uint32_t> BinaryHeaderCounts(const std::string& bytes)
{
    std::vector<std::uint32_t> counts(4, 0);
    // Input shorter than 32 bytes leaves all four counts 0. Otherwise bytes 16 to 31 are copied in
    // host byte order.
    if (bytes.size() >= 32)
        std::memcpy(counts.data(), bytes.data() + 16, 16);
    return counts;
}

} // namespace LumivexTest
