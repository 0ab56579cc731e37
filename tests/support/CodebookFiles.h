#pragma once

// The bytes of codebook files of every kind the codebook reader knows, made
// from the rows of a matrix (one codeword per row).

#include "arrays/Array2dTem.h"

#include <memory>
#include <string>
#include <vector>

namespace LumivexTest {

enum class CodebookKind
{
    Yorn1,
    Bindesc1,
    Raw,
    RawCompressed,
    Table
};

// A border-less matrix holding the rows given.
std::unique_ptr<Oskavi::Core::Array::Array2dScalarReal64>
MatrixOf(const std::vector<std::vector<double>>& rows);

// The file of that kind whose codewords are the matrix rows: the descriptors
// of a point file (with made-up points), a raw array record, or a table file
// whose identifiers are (0, row number).
std::string CodebookFileBytes(const Oskavi::Core::Array::Array2dScalarReal64& codebook,
                              CodebookKind kind);

const char* CodebookKindName(CodebookKind kind);

} // namespace LumivexTest
