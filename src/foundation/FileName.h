#pragma once

// Composing and taking apart file names and paths. "/" and "\" both count as
// folder separators when a name is taken apart.

#include <string>

namespace Oskavi {

// The name after the last separator, without its extension: "a/b.c/file"
// gives "file", "x.tar.gz" gives "x.tar", ".profile" and "dir/" give "".
std::string FileNameBase(const std::string& path);

// The extension without its dot, lower-cased when asked; "" when the name has
// none ("dir.d/file", "name.").
std::string FileNameExt(const std::string& path, bool toLower);

// Folder and file joined with "/"; an empty folder or "." gives the file
// alone, an empty file the folder alone.
std::string FileNameConcat(const std::string& folder, const std::string& file);

// Two path parts joined with "/", the first backslash of each part turned into
// "/"; a second part that is absolute replaces the first.
std::string PathJoin(std::string first, std::string second);

} // namespace Oskavi
