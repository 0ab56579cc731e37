#include "arrays/BlasWorkingBuffer.h"

#include "arrays/BlasBufferRequest.h"
#include "arrays/MatMulLoop.h"
#include "foundation/Log.h"

#include <cblas.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Oskavi {
namespace Core {
namespace Matrix {

namespace {

// An address-space or data limit: only these make the system refuse the
// BLAS's request. A memory limit of a control group refuses no request; it
// ends the process that passes it.
bool UnderAddressSpaceOrDataLimit()
{
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            return true;
    }
    return false;
}

// Whether a private anonymous readable and writable mapping of bytes, as the
// BLAS asks for its buffer, can be had now; it is handed back at once, so
// that the BLAS's own request, made next, finds the room.
bool MappingCanBeHad(std::uint64_t bytes)
{
    void* mapping =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    munmap(mapping, bytes);
    return true;
}

// Whether the BLAS's request for bytes would be granted as a mapping now,
// so that its fallback to malloc never happens. Free memory at the top of
// the heap counts against the limit, though no mapping can use it: it is
// handed back to the system before the room is taken as missing.
bool RoomForRequest(std::uint64_t bytes)
{
    if (MappingCanBeHad(bytes))
        return true;
#if defined(__GLIBC__)
    malloc_trim(0);
    return MappingCanBeHad(bytes);
#else
    return false;
#endif
}

bool Exported(const char* name)
{
    return dlsym(RTLD_DEFAULT, name) != nullptr;
}

} // namespace

log4cpp::Category& BlasWorkingBuffer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Matrix.BlasWorkingBuffer");

BlasWorkingBuffer& BlasWorkingBuffer::Instance()
{
    static BlasWorkingBuffer sInstance;
    return sInstance;
}

// Looked up at run time, so that the program links and runs with a BLAS that
// has no such calls.
BlasWorkingBuffer::BlasWorkingBuffer()
    : mKeepsBuffer(Exported("blas_memory_alloc") && Exported("blas_memory_free"))
{
}

bool BlasWorkingBuffer::Held() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHeld;
}

std::uint64_t BlasWorkingBuffer::LoopProducts() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLoopProducts;
}

bool BlasWorkingBuffer::BlasMayMake(const std::function<void()>& call)
{
    if (mHeld)
        return true;
    const std::uint64_t request = BlasBufferRequest::Watch(call);
    if (request == BlasBufferRequest::sNoRequest)
        return true;
    // The watch learns nothing on a system other than Linux on x86-64, when
    // no child can be started (a process limit), or when the system refuses
    // the child its system-call filter (a kernel without seccomp, a container
    // that forbids it): every product under the limit then goes to the loop.
    const char* why = "the BLAS's working buffer cannot be weighed here";
    if (request != BlasBufferRequest::sUnknown) {
        LOG_DEBUG(sLog, "The BLAS asks for " << request << " bytes for its buffer");
        why = "no room for the BLAS's working buffer under the memory limit";
        if (RoomForRequest(request)) {
            // The BLAS need not take its buffer ahead of the product: the
            // product is made next, on this thread with the mutex held, and
            // the BLAS, held to one thread, asks for its buffer first thing
            // in it, so nothing can take the room in between.
            mHeld = true;
            return true;
        }
    }
    if (!mWarned) {
        LOG_WARN(sLog, "Matrix products are made without the BLAS, more slowly, and may differ "
                       "from the BLAS's in their last bits: "
                           << why);
        mWarned = true;
    }
    return false;
}

void BlasWorkingBuffer::Multiply(int m, int n, int k, const double* a, int lda, const double* b,
                                 int ldb, double* c, int ldc)
{
    const auto blas = [=] {
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0, a, lda, b, ldb, 0.0,
                    c, ldc);
    };
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mHeld && (!mKeepsBuffer || !UnderAddressSpaceOrDataLimit())) {
        lock.unlock();
    } else if (!BlasMayMake(blas)) {
        ++mLoopProducts;
        MatMulByLoop(m, n, k, a, lda, b, ldb, c, ldc);
        return;
    }
    blas();
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
