// ReadRawListFile over one raw array file, as the codebook repository reads
// the matrices of a codebook file into a fresh list.

#include "FuzzSupport.h"

#include "arrays/MatList.h"
#include "arrays/ReadRaw.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<Oskavi::Util::IOBuffer> buffer =
        LumivexFuzz::ScratchReadBuffer("codebook.raw", data, size);
    if (!buffer)
        return 0;
    Oskavi::Core::Matrix::MatList list;
    Oskavi::Core::Array::ReadRawListFile(list, buffer.get());
    for (Oskavi::Core::Array::Array2dScalarReal64* matrix : list) {
        LumivexFuzz::TouchArray(matrix);
        delete matrix;
    }
    LumivexFuzz::Touch(static_cast<double>(buffer->GetPosition()));
    return 0;
}
