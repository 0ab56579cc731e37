#pragma once

#include <map>
#include <string>

namespace Oskavi {

// Reads an ini file of "key value" lines: the key runs up to the first blank,
// the value is the next word or a text between double quotes; "#" lines,
// empty lines and lines without a blank after the key are ignored, and a later
// line replaces an earlier one of the same key. A file that cannot be opened
// gives an empty map.
std::map<std::string, std::string> ReadConfigFile(const std::string& fileName);

} // namespace Oskavi
