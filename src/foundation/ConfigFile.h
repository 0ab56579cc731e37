#pragma once

#include <map>
#include <string>

namespace Oskavi {

// Reads an ini file of "key value" lines: the key runs up to the first blank,
// the value is the next word or a text between double quotes, read as the
// command line reads a quoted value (it ends at a double quote that ends a
// word, and a second pair inside the first goes too); "#" lines, empty lines
// and lines without a blank after the key are ignored, and a later line
// replaces an earlier one of the same key. A file that cannot be opened (a
// folder cannot) gives an empty map. So does a file that cannot be read as it
// is written: a line longer than the line buffer holds, which is never cut
// into options of its own, a line holding a zero byte, or a quoted value
// whose quote, or inner quote, is never closed; `error`, when given, then
// names the file and the line.
std::map<std::string, std::string> ReadConfigFile(const std::string& fileName,
                                                  std::string* error = nullptr);

} // namespace Oskavi
