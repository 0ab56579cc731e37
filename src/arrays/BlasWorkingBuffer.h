#pragma once

// BlasWorkingBuffer: room for the working buffer of the BLAS. OpenBLAS packs
// the operands of a product in a buffer that it maps at the first product
// that needs one and then keeps for the life of the process; the installed
// OpenBLAS has no run-time setting to bound that buffer or map it ahead.
// When the system refuses the mapping (an address-space or data limit leaves
// no room for it), OpenBLAS does not fail: it asks again without end, and the
// run hangs. So until the BLAS is seen to hold its buffer, a product is made
// only when a mapping of the buffer's size can be had just before it;
// otherwise the product is refused as a block the allocator cannot hand out
// is, and the image fails for want of memory.
//
// Once held, the buffer serves every later product: no product is weighed
// any more. A product made does not mean it is held: with some processor
// types (SkylakeX and Cooperlake, as measured) OpenBLAS multiplies small
// matrices without it. So it is taken as held only once the address space
// grew by the buffer's size during a product. Where the address space cannot
// be read, it is never taken as held and every product is weighed: a product
// may then be refused that would have been made, but none is left waiting.

#include <log4cpp/Category.hh>

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Matrix {

class BlasWorkingBuffer
{
public:
    // The buffer as OpenBLAS 0.3.21 asks for it, measured with strace on
    // x86-64 (Debian's serial build with the Haswell, Sandybridge, Zen,
    // SkylakeX and Cooperlake kernels, its threaded build with the Haswell
    // and Cooperlake kernels): 128 MiB, mapped private, anonymous, readable
    // and writable. When that is refused it asks for 8 KiB more, then for
    // about as much from malloc, and starts over. The probe makes the first
    // and smallest of these requests, the same way.
    static const std::uint64_t sBytes = std::uint64_t(128) << 20;

    // Before a BLAS product: true when the BLAS holds its buffer, or when a
    // mapping of sBytes can be had now (it is released at once, so that the
    // BLAS's own request, made next, finds the room). Otherwise false, after
    // the allocator's ERROR and memory report, counted as a refusal.
    static bool Admits();

    // After a product that Admits let through: notes whether the BLAS now
    // holds its buffer.
    static void ProductMade();

private:
    static log4cpp::Category& sLog;
};

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
