#include "foundation/ConfigFile.h"

#include "foundation/File.h"

#include <iterator>
#include <vector>

namespace Oskavi {

std::map<std::string, std::string> ReadConfigFile(const std::string& fileName,
                                                  std::string* error)
{
    std::vector<std::string> lines;
    long long tooLongLine = 0;
    if (!FileReadString(std::back_inserter(lines), fileName, true, false, &tooLongLine) &&
        tooLongLine > 0) {
        if (error)
            *error = "Line " + std::to_string(tooLongLine) + " of ini file " + fileName +
                     " is longer than " + std::to_string(File::sLineBufferSize - 1) + " bytes";
        return {};
    }

    // Only the space counts as a blank; tabs belong to keys and values.
    std::map<std::string, std::string> entries;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '#')
            continue;
        const size_t keyStart = line.find_first_not_of(' ');
        if (keyStart == std::string::npos)
            continue;
        const size_t keyEnd = line.find(' ', keyStart);
        if (keyEnd == std::string::npos)
            continue;
        const std::string key = line.substr(keyStart, keyEnd - keyStart);

        std::string value;
        const size_t valueStart = line.find_first_not_of(' ', keyEnd);
        if (valueStart != std::string::npos) {
            if (line[valueStart] == '"') {
                const size_t close = line.find('"', valueStart + 1);
                value = line.substr(valueStart + 1, close == std::string::npos
                                                         ? std::string::npos
                                                         : close - valueStart - 1);
            } else {
                const size_t end = line.find(' ', valueStart);
                value = line.substr(valueStart, end == std::string::npos ? std::string::npos
                                                                          : end - valueStart);
            }
        }
        entries[key] = value;
    }
    return entries;
}

} // namespace Oskavi
