#pragma once

// The codebook repository over the file systems of the persistency layer.
// Every part of a codebook lives in the folder "Codebooks" of the locator's
// file system, under its current file name N.T.raw (N the codebook's name, T
// the part's type), a raw array file that may hold several arrays, or under an
// older file name, read with the codebook file reader: N.tab for the codebook
// itself, N.tab.pca.raw for the reduction matrix. Other types have no old name.

#include "arrays/MatList.h"
#include "encoders/CodebookLocator.h"

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Persistency {

class CodebookRepositoryInFile
{
public:
    // The folder in which parts are looked up.
    static const char* const sFolder;
    // What GetFilenameOld says for a type that has no old file name. It is a
    // marker, never a file name: no file of that name is ever looked up.
    static const char* const sNoOldName;

    // name + "." + type + ".raw".
    std::string GetFilename(const CodebookLocator& locator) const;
    // name + ".tab" for "codebook", name + ".tab.pca.raw" for "pca", else
    // "no_old_name".
    std::string GetFilenameOld(const CodebookLocator& locator) const;

    // A new list, owned by the caller with its matrices. Under the current
    // name: every array of the file in file order (an empty list when the
    // file cannot be opened or holds no readable array). Otherwise under the
    // old name: exactly one entry, what the codebook file reader makes of the
    // file (null when it cannot read it). Null, after the file system's
    // not-found message and ERROR "Get: IOBuffer is 0", when the part exists
    // under neither name.
    Core::Matrix::MatList* Get(const CodebookLocator& locator);

    // Whether the part can be found under either name; opens no file and
    // logs nothing.
    bool Exists(const CodebookLocator& locator);

private:
    static log4cpp::Category& sLog;
};

} // namespace Persistency
} // namespace Oskavi
