#include "foundation/ConfigFile.h"

#include "foundation/File.h"
#include "foundation/StringUtil.h"

#include <sys/stat.h>

#include <cstdio>
#include <utility>

namespace Oskavi {

namespace {

// Editors that save text as UTF-8 may write this before the first line.
const std::string sByteOrderMark = "\xEF\xBB\xBF";

// Whether a byte sets text off as a blank does: the space, a tab, a carriage
// return or another control byte.
bool SetsTextOff(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F;
}

// The value that starts at `start` (not a blank): a word, or the text after a
// double quote up to the next double quote or, when there is none, the line
// end; nothing after it is read. A value that opens with two double quotes
// followed by text is that text, up to the next double quote: ""12"" is 12,
// where the empty value would leave a setting such as outputFormat at another
// choice than the one written. Followed by a blank, a tab or another control
// byte, or by nothing, the two are the empty value, as a comment after them
// (""<TAB># none yet) must not become one.
std::string ValueAt(const std::string& line, size_t start)
{
    if (line[start] != '"') {
        const size_t end = line.find(' ', start);
        return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    size_t from = start + 1;
    if (from + 1 < line.size() && line[from] == '"' && !SetsTextOff(line[from + 1]))
        ++from;
    const size_t close = line.find('"', from);
    return line.substr(from, close == std::string::npos ? std::string::npos : close - from);
}

std::string LineOfFile(long long number, const std::string& fileName)
{
    return "Line " + std::to_string(number) + " of ini file " + NameShownInMessage(fileName);
}

// Which file a name opens, whatever the path that leads to it: "a.ini" and
// "./a.ini" are one.
using FileIdentity = std::pair<dev_t, ino_t>;

// The identity of the file `name` opens for reading; false when it opens
// none (a folder opens none).
bool IdentityOfFileOpened(const std::string& name, FileIdentity& identity)
{
    std::FILE* stream = OpenFileNotFolder(name, "r");
    if (!stream)
        return false;
    struct stat status;
    const bool known = fstat(fileno(stream), &status) == 0;
    std::fclose(stream);
    if (known)
        identity = {status.st_dev, status.st_ino};
    return known;
}

} // namespace

std::map<std::string, std::string> ReadConfigFile(const std::string& fileName,
                                                  std::string* error,
                                                  std::vector<std::string>* iniValues)
{
    if (iniValues)
        iniValues->clear();
    File file(fileName, "r");
    if (!file.IsOpen())
        return {};

    // Only the space counts as a blank; tabs belong to keys and values.
    std::map<std::string, std::string> entries;
    std::vector<std::string> named;
    long long number = 0;
    while (file.ReadLine()) {
        ++number;
        std::string line = file.GetLineText();
        if (number == 1 && StringStartsWith(line, sByteOrderMark))
            line.erase(0, sByteOrderMark.size());
        if (!line.empty() && (line[0] == '#' || line[0] == '\r'))
            continue;
        const size_t keyStart = line.find_first_not_of(' ');
        if (keyStart == std::string::npos)
            continue;
        const size_t keyEnd = line.find(' ', keyStart);
        if (keyEnd == std::string::npos)
            continue;
        const size_t valueStart = line.find_first_not_of(' ', keyEnd);
        // A setting is not guessed from a line that holds a zero byte: read
        // up to it, as C text would be, or past it, the line sets another
        // value. A line that sets nothing may hold one.
        if (line.find('\0') != std::string::npos) {
            if (error)
                *error = LineOfFile(number, fileName) + " holds a zero byte";
            return {};
        }
        const std::string key = line.substr(keyStart, keyEnd - keyStart);
        std::string value =
            valueStart == std::string::npos ? std::string() : ValueAt(line, valueStart);
        if (key == "ini")
            named.push_back(value);
        entries[key] = std::move(value);
    }
    // The rest of a line too long to read whole must never pass for a line
    // of its own.
    if (file.LineTooLong()) {
        if (error)
            *error = LineOfFile(number + 1, fileName) + " is longer than " +
                     std::to_string(File::sLineBufferSize - 1) + " bytes";
        return {};
    }
    if (iniValues)
        *iniValues = std::move(named);
    return entries;
}

std::vector<std::map<std::string, std::string>> ReadConfigFileChain(const std::string& fileName,
                                                                    std::string& error)
{
    // A file still to be read, with the file that names it (empty for the
    // first).
    struct Named
    {
        std::string name;
        std::string namedIn;
    };
    std::vector<std::map<std::string, std::string>> files;
    std::vector<std::pair<FileIdentity, std::string>> read;
    // The next file to read is the last one here: the files a file names go
    // on top in reverse line order, so that the first line's file, and the
    // files that it names in turn, are read before the next line's.
    std::vector<Named> pending = {{fileName, std::string()}};
    while (!pending.empty()) {
        const Named next = std::move(pending.back());
        pending.pop_back();
        const std::string& name = next.name;
        FileIdentity identity;
        if (!IdentityOfFileOpened(name, identity)) {
            if (!next.namedIn.empty())
                error = "Couldn't open ini file " + NameShownInMessage(name) +
                        ", named in ini file " + NameShownInMessage(next.namedIn);
            return files;
        }
        for (const auto& [earlier, earlierName] : read) {
            if (earlier != identity)
                continue;
            error = "Ini file " + NameShownInMessage(name) + ", named in ini file " +
                    NameShownInMessage(next.namedIn) + ", is " +
                    (earlierName == name ? std::string()
                                         : NameShownInMessage(earlierName) + ", ") +
                    "read already";
            return files;
        }
        read.emplace_back(identity, name);
        std::vector<std::string> named;
        std::map<std::string, std::string> entries = ReadConfigFile(name, &error, &named);
        if (!error.empty())
            return files;
        files.push_back(std::move(entries));
        // An empty value names no file, and takes nothing away from the
        // lines before it: each line that names a file is read.
        for (auto line = named.rbegin(); line != named.rend(); ++line)
            if (!line->empty())
                pending.push_back({std::move(*line), name});
    }
    return files;
}

} // namespace Oskavi
