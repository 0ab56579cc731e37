#pragma once

#include <map>
#include <string>

namespace Oskavi {

// Reads an ini file of "key value" lines: the key runs up to the first blank
// (a space), the value is the next word or, when it opens with a double
// quote, the text up to the next double quote or the line end (two double
// quotes before text open it too: ""12"" is 12, while before a blank, a tab
// or another control byte, or at the line end, they are the empty value);
// the rest of the line is not read. "#" lines, empty lines and lines without
// a blank after the key are ignored, a later line replaces an earlier one of
// the same key, and a UTF-8 byte-order mark before the first line is passed
// over. A file that cannot be opened (a folder cannot) gives an empty map.
// So does a file that cannot be read as it is written: a line longer than
// the line buffer holds, which is never cut into options of its own, or a
// line that sets something and holds a zero byte; `error`, when given, then
// names the file and the line.
std::map<std::string, std::string> ReadConfigFile(const std::string& fileName,
                                                  std::string* error = nullptr);

} // namespace Oskavi
