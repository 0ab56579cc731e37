#pragma once

// Names of temporary files, in the temporary folder of option tmpPath.

#include <string>

namespace Oskavi {

// The temporary folder, decided and created (with its missing parents) on the
// first call from option tmpPath, without a trailing separator; "" stands for
// the working folder, and a folder that cannot be created gives ".".
std::string GetTmpPath();

// A fresh name "tmpFile_<host>_<pid>_<counter>" in the temporary folder; names
// never repeat within a process.
std::string FileNameTmp();

} // namespace Oskavi
