#pragma once

// BlasBufferRequest: whether a call of the BLAS asks for a working buffer,
// and of what size, learnt without letting it ask. Under an address-space or
// data limit a request the system refuses leaves OpenBLAS asking again
// without end; and whether a product asks at all, and for how much, depends
// on the BLAS's build and on the processor (OpenBLAS multiplies small
// matrices without its buffer where it has kernels for them), not on this
// program.

#include <cstdint>
#include <functional>

namespace Oskavi {
namespace Core {
namespace Matrix {

class BlasBufferRequest
{
public:
    // Mappings smaller than this are not watched: the libraries' own small
    // ones, far below any buffer of the BLAS.
    static const std::uint64_t sWatchedFromBytes = std::uint64_t(1) << 20;
    // What Watch answers when the call returned without such a request.
    static const std::uint64_t sNoRequest = 0;
    // What Watch answers when it could not learn anything.
    static const std::uint64_t sUnknown = UINT64_MAX;
    // How long a child is given by default: far more than any product takes.
    static const unsigned sGiveUpSeconds = 10;

    // Runs call in a child process that is stopped at its first request for
    // a mapping of sWatchedFromBytes or more, before the system sees it, so
    // that the request needs no room and cannot be left waiting; the child
    // hands back the request's size and ends. Returns that size; sNoRequest
    // when call returned without such a request; sUnknown when no child
    // could be started or watched (no fork, no system-call filter, not Linux
    // on x86-64), or it ended otherwise (the call threw, or ended the
    // process), or gave no answer within giveUpSeconds (at least 1): a child
    // left waiting, on a lock another thread of the parent held at the fork,
    // say, is ended then. What the call changes stays in the child, and so
    // do its exceptions: the child never returns into the caller's code.
    static std::uint64_t Watch(const std::function<void()>& call,
                               unsigned giveUpSeconds = sGiveUpSeconds);
};

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
