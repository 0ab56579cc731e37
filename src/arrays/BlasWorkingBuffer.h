#pragma once

// BlasWorkingBuffer: who makes a matrix product, the BLAS or the program's
// own loop, so that no product is left waiting for the BLAS's working
// buffer.
//
// OpenBLAS packs the operands of most products in a working buffer that it
// maps at the first product that needs one and keeps for the life of the
// process (128 MiB in the serial build installed here; the size is a build
// option). When the system refuses that mapping, and then the same from
// malloc, because an address-space or data limit leaves no room, OpenBLAS
// does not fail: it asks again without end, and the run hangs. It has no
// setting to bound the buffer. A BLAS that keeps such a buffer is known by
// the calls it exports to take and hand back the buffer (blas_memory_alloc,
// blas_memory_free); a buffer handed back stays mapped and serves every
// later product.
//
// - Without an address-space or data limit every product goes to the BLAS,
//   nothing weighed: no request of the BLAS is refused for room there.
// - Under a limit, until the BLAS holds its buffer, each product is first
//   watched in a child process (BlasBufferRequest), which tells whether the
//   BLAS asks for a buffer for it, and for how much, without the request
//   being made. A product it makes without asking goes to it. For one it
//   asks for, the room for the request is tried as the BLAS asks first: a
//   mapping of that size (after the heap has handed its free top back to
//   the system). With room, the BLAS makes the product, taking its buffer
//   in that room as it starts; from then on it holds the buffer and makes
//   every product, nothing watched. Without room, or when the child
//   could not tell, MatMulByLoop makes the product and a WARN says so once
//   per run; the next product is watched again, as images freed since may
//   have left room.
// - The BLAS's fallback when its mapping is refused, a block from malloc, is
//   never let happen, though the heap may hold the room: malloc aligns a
//   block to 16 bytes only, and some of OpenBLAS's kernels (Sandybridge's
//   dgemm) load the packed operands in it with aligned 32-byte loads, which
//   end the process with SIGSEGV when the block lies at an odd 16 bytes, as
//   the heap's history decides.
// - A BLAS without these calls keeps no such buffer: every product goes to
//   it.
//
// So the BLAS takes its buffer at the product at which it would take it
// without a limit, and makes every product it would make then: the bytes
// are those of a run without a limit wherever the BLAS makes the product. A
// run without products takes nothing.
//
// The state is one object, guarded by a mutex for threads. Under a limit a
// product is made with the mutex held: the BLAS keeps one buffer for one
// product at a time, and a second product under way at the same moment
// would have it map another.

#include <log4cpp/Category.hh>

#include <cstdint>
#include <functional>
#include <mutex>

namespace Oskavi {
namespace Core {
namespace Matrix {

class BlasWorkingBuffer
{
public:
    static BlasWorkingBuffer& Instance();

    // Makes the row-major product c = a b of the m x k matrix a and the
    // k x n matrix b, with leading dimensions lda, ldb and ldc (each at
    // least 1 and the row's length): as one cblas_dgemm call (no
    // transposition, alpha 1, beta 0) where the BLAS cannot be left waiting
    // for its buffer, otherwise with MatMulByLoop.
    void Multiply(int m, int n, int k, const double* a, int lda, const double* b, int ldb,
                  double* c, int ldc);

    // Readings for tests: whether the BLAS was seen to take its buffer under
    // a limit, and the products made by the loop.
    bool Held() const;
    std::uint64_t LoopProducts() const;

private:
    BlasWorkingBuffer();
    BlasWorkingBuffer(const BlasWorkingBuffer&) = delete;
    BlasWorkingBuffer& operator=(const BlasWorkingBuffer&) = delete;

    // Under a limit, with mMutex held: whether the BLAS may be asked for the
    // product that call makes, having it take its buffer first when the
    // product needs it and there is room for it now.
    bool BlasMayMake(const std::function<void()>& call);

    static log4cpp::Category& sLog;

    mutable std::mutex mMutex;
    // The BLAS exports the calls that take and hand back its buffer: it
    // keeps one.
    const bool mKeepsBuffer;
    // The BLAS was let make a product for which it takes its buffer: it
    // holds it for good.
    bool mHeld = false;
    bool mWarned = false;
    std::uint64_t mLoopProducts = 0;
};

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
