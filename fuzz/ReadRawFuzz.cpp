// The raw array reader over one record, for every array type the program
// reads from such a record, as the program reads it: 8-bit RGB images (an
// image file named ".raw", read through ReadFile) and doubles (codebooks and
// reduction matrices, ReadRawFile) as whole files, and 64-bit identifiers
// (table columns, ReadRaw) as one record among others. A header names one
// type, so two of the three readers refuse it at once.

#include "FuzzSupport.h"

#include "arrays/ReadImage.h"
#include "arrays/ReadRaw.h"
#include "foundation/RepositoryInFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;

template <class ArrayT, bool WholeFile>
void ReadMatrix(const std::string& path)
{
    std::unique_ptr<Oskavi::Util::IOBuffer> buffer = LumivexFuzz::ReadBufferOf(path);
    if (!buffer)
        return;
    ArrayT* read = nullptr;
    if constexpr (WholeFile)
        ReadRawFile(read, buffer.get());
    else
        ReadRaw(read, buffer.get());
    const std::unique_ptr<ArrayT> array(read);
    LumivexFuzz::TouchArray(array.get());
    LumivexFuzz::Touch(static_cast<double>(buffer->GetPosition()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = LumivexFuzz::WriteScratchFile("image.raw", data, size);

    Array2dVec3UInt8* read = nullptr;
    ReadFile(read, Oskavi::Persistency::RepositoryGetFile(path, false, false));
    const std::unique_ptr<Array2dVec3UInt8> image(read);
    LumivexFuzz::TouchArray(image.get());

    ReadMatrix<Array2dScalarReal64, true>(path);
    ReadMatrix<Array2dScalarUInt64, false>(path);
    return 0;
}
