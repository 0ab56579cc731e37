#pragma once

#include <map>
#include <string>
#include <vector>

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
// names the file and the line. `iniValues`, when given, receives the value of
// every line whose key is "ini", in line order (the map keeps the last one
// only), and nothing for a file that gives an empty map.
std::map<std::string, std::string> ReadConfigFile(const std::string& fileName,
                                                  std::string* error = nullptr,
                                                  std::vector<std::string>* iniValues = nullptr);

// Reads an ini file and the ini files it names, each with a line of the key
// "ini" (a name as the command line gives one, from the working folder; an
// empty value names none), and returns the entries of each in the order
// read: a file whole, then the files its "ini" lines name in line order, each
// followed by the files that it names in turn before the next line's file
// (depth first). So a named file's entries come after those of the file that
// names it, wherever the line stands there, and a later line's file after an
// earlier line's. The first file may be absent and then gives nothing. The
// chain ends with `error` telling why at a file that cannot be read whole (as
// ReadConfigFile tells), at a named file that cannot be opened, and at one
// that the chain has read already (the same file, under any name), which
// would otherwise name the same files again without end; the files read
// before it are returned.
std::vector<std::map<std::string, std::string>> ReadConfigFileChain(const std::string& fileName,
                                                                    std::string& error);

} // namespace Oskavi
