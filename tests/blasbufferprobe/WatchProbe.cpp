// Started by the BLAS buffer request's test, so that a watch runs in a
// process whose signals and standard output the test sets up: writes
// "before" to its standard output without flushing it, sets its signals as
// the case given says, watches the calls of that case and prints
// "answer BYTES", "answer none" or "answer unknown" for each, then returns
// from main, which flushes the output. A child that ran on as a copy of this
// process would flush a second "before". The test judges the lines and the
// time taken.
//
// Cases: throws (a call that throws, caught around the watch as a program's
// handlers would catch it), blockSigsys (SIGSYS blocked), blockSigalrm and
// ignoreSigalrm (SIGALRM blocked or ignored; a request, then a call that
// waits without end, given up after 1 second, or after 2 seconds).

#include "arrays/BlasBufferRequest.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using Oskavi::Core::Matrix::BlasBufferRequest;

const std::uint64_t kRequestBytes = std::uint64_t(128) << 20;

void MapAndHandBack()
{
    void* mapping = mmap(nullptr, kRequestBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED)
        munmap(mapping, kRequestBytes);
}

void WaitWithoutEnd()
{
    for (;;)
        pause();
}

void PrintAnswer(std::uint64_t answer)
{
    if (answer == BlasBufferRequest::sUnknown)
        std::printf("answer unknown\n");
    else if (answer == BlasBufferRequest::sNoRequest)
        std::printf("answer none\n");
    else
        std::printf("answer %llu\n", static_cast<unsigned long long>(answer));
}

void Block(int signal)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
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
    } else if (std::strcmp(name, "blockSigsys") == 0) {
        Block(SIGSYS);
        PrintAnswer(BlasBufferRequest::Watch(MapAndHandBack));
    } else if (std::strcmp(name, "blockSigalrm") == 0 ||
               std::strcmp(name, "ignoreSigalrm") == 0) {
        if (name[0] == 'b')
            Block(SIGALRM);
        else
            std::signal(SIGALRM, SIG_IGN);
        PrintAnswer(BlasBufferRequest::Watch(MapAndHandBack));
        PrintAnswer(BlasBufferRequest::Watch(WaitWithoutEnd, name[0] == 'b' ? 1 : 2));
    } else {
        return 2;
    }
    return 0;
}
