// Started by the BLAS buffer request's test, so that a watch runs in a
// process whose standard output the test sets up: writes "before" to its
// standard output without flushing it, watches the calls of the case given
// and prints "answer BYTES", "answer none" or "answer unknown" for each, then
// returns from main, which flushes the output. A child that ran on as a copy
// of this process would flush a second "before". The test judges the lines.
//
// Cases: throws (a call that throws, caught around the watch as a program's
// handlers would catch it).

#include "arrays/BlasBufferRequest.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using Oskavi::Core::Matrix::BlasBufferRequest;

void PrintAnswer(std::uint64_t answer)
{
    if (answer == BlasBufferRequest::sUnknown)
        std::printf("answer unknown\n");
    else if (answer == BlasBufferRequest::sNoRequest)
        std::printf("answer none\n");
    else
        std::printf("answer %llu\n", static_cast<unsigned long long>(answer));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const char* const name = argv[1];
    std::printf("before\n");
    if (std::strcmp(name, "throws") == 0) {
        try {
            PrintAnswer(BlasBufferRequest::Watch([] { throw std::runtime_error("thrown"); }));
        } catch (const std::exception& e) {
            std::printf("caught %s\n", e.what());
        }
    } else {
        return 2;
    }
    return 0;
}
