#pragma once

// What every harness shares: logging that composes every message and drops it,
// the fuzz input as a file that the reader opens as the program opens its
// files, and a sink through which every value a reader hands back is read.

#include "arrays/Array2dTem.h"
#include "foundation/IOBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace LumivexFuzz {

// Every harness links this file, whose LLVMFuzzerInitialize opens every log
// category down to DEBUG and sends all messages to an appender that formats
// and drops them: message texts are built from what the reader met without
// filling the fuzzer's output.

// The path of a file named `name` in a folder of this process's own under the
// temporary folder; the folder and its files are removed at exit.
std::string ScratchPath(const std::string& name);

// Writes the bytes to the file ScratchPath(name), replacing it; returns its
// path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// A read buffer of the file at `path`, opened through the persistency layer
// as the driver opens the files it is given; null when that refuses it.
std::unique_ptr<Oskavi::Util::IOBuffer> ReadBufferOf(const std::string& path);

// ReadBufferOf(WriteScratchFile(name, data, size)).
std::unique_ptr<Oskavi::Util::IOBuffer> ScratchReadBuffer(const std::string& name,
                                                          const std::uint8_t* data,
                                                          std::size_t size);

// Reads a value, so that a value the reader never wrote or a bad address is
// used where the sanitizers see it.
void Touch(double value);

// Reads every inner value of the array, row by row through its row pointers;
// a null array is left alone. An array of no values costs nothing, however
// many empty rows it declares: a few bytes can declare 2^31 - 1 of them, and
// the work must stay bounded by the values the reader returned.
template <class ArrayT>
void TouchArray(const ArrayT* array)
{
    if (!array || !array->Data())
        return;
    const std::int64_t count = array->Width() * ArrayT::N;
    if (count == 0)
        return;
    for (std::int64_t y = 0; y < array->Height(); ++y) {
        const typename ArrayT::StorType* row = array->RowPtr(y);
        double sum = 0;
        for (std::int64_t i = 0; i < count; ++i)
            sum += static_cast<double>(row[i]);
        Touch(sum);
    }
}

} // namespace LumivexFuzz
