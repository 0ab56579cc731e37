#include "foundation/ConfigFile.h"

#include "foundation/File.h"
#include "foundation/StringUtil.h"

#include <iterator>
#include <vector>

namespace Oskavi {

namespace {

// Why a quoted value cannot be read.
enum class QuoteFault
{
    None,
    NeverClosed,      // no double quote after the opening one ends a word
    InnerNeverClosed, // the value begins with a second double quote it does not close
};

// The value in double quotes that starts at `open`, read as the command line
// reads one: it ends at a double quote that ends a word (one followed by a
// blank or the end of the line), so that text glued to a quote is part of the
// value ("12"abc is never 12), and a value that then starts with a double
// quote again loses that pair too (""12"" is 12), which it must then close:
// ""12" is never 1.
QuoteFault ReadQuotedValue(const std::string& line, size_t open, std::string& value)
{
    for (size_t close = line.find('"', open + 1); close != std::string::npos;
         close = line.find('"', close + 1)) {
        if (close + 1 < line.size() && line[close + 1] != ' ')
            continue;
        value = line.substr(open + 1, close - open - 1);
        return StripSecondQuotePair(value) ? QuoteFault::None : QuoteFault::InnerNeverClosed;
    }
    return QuoteFault::NeverClosed;
}

std::string LineOfFile(long long number, const std::string& fileName)
{
    return "Line " + std::to_string(number) + " of ini file " + fileName;
}

} // namespace

std::map<std::string, std::string> ReadConfigFile(const std::string& fileName,
                                                  std::string* error)
{
    // Every line is kept, so that a line refused is named by its number; the
    // lines that hold no setting are passed over below.
    std::vector<std::string> lines;
    long long tooLongLine = 0;
    long long zeroByteLine = 0;
    if (!FileReadString(std::back_inserter(lines), fileName, false, false, &tooLongLine,
                        &zeroByteLine)) {
        if (error && tooLongLine > 0)
            *error = LineOfFile(tooLongLine, fileName) + " is longer than " +
                     std::to_string(File::sLineBufferSize - 1) + " bytes";
        else if (error && zeroByteLine > 0)
            *error = LineOfFile(zeroByteLine, fileName) + " holds a zero byte";
        return {};
    }

    // Only the space counts as a blank; tabs belong to keys and values.
    std::map<std::string, std::string> entries;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && (line[0] == '#' || line[0] == '\r'))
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
                const QuoteFault fault = ReadQuotedValue(line, valueStart, value);
                if (fault != QuoteFault::None) {
                    if (error)
                        *error = LineOfFile(static_cast<long long>(i) + 1, fileName) +
                                 " holds a quoted string that is not terminated " +
                                 (fault == QuoteFault::NeverClosed
                                      ? "(no double quote after the opening one stands before a "
                                        "blank or at the line end)"
                                      : "(its value begins with a second double quote and does "
                                        "not end with one)");
                    return {};
                }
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
