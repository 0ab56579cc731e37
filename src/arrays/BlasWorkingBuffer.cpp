#include "arrays/BlasWorkingBuffer.h"

#include "arrays/ArraySystem.h"
#include "foundation/Log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace Oskavi {
namespace Core {
namespace Matrix {

namespace {

// Whether the BLAS holds its buffer, and the address space before the
// product under way (0 when it could not be read).
bool gBlasHoldsBuffer = false;
std::uint64_t gAddressSpaceBeforeProduct = 0;

// The address space of this process in bytes, from /proc/self/statm; 0 when
// it cannot be read. Read with plain system calls: it is read around every
// product until the buffer is held.
std::uint64_t AddressSpaceBytes()
{
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n;
    do {
        n = read(fd, text, sizeof(text) - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (n <= 0 || pageSize <= 0)
        return 0;
    std::uint64_t pages = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (__builtin_mul_overflow(pages, 10u, &pages) ||
            __builtin_add_overflow(pages, static_cast<std::uint64_t>(text[i] - '0'), &pages))
            return 0;
    }
    std::uint64_t bytes = 0;
    return __builtin_mul_overflow(pages, static_cast<std::uint64_t>(pageSize), &bytes) ? 0 : bytes;
}

} // namespace

const std::uint64_t BlasWorkingBuffer::sBytes;
log4cpp::Category& BlasWorkingBuffer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Matrix.BlasWorkingBuffer");

bool BlasWorkingBuffer::Admits()
{
    if (gBlasHoldsBuffer)
        return true;
    void* probe = mmap(nullptr, sBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) {
        LOG_ERROR(sLog, "No room for the BLAS's working buffer: the product is not made");
        Array::ArraySystem::Instance().ReportRefusal(sBytes, 1);
        return false;
    }
    munmap(probe, sBytes);
    gAddressSpaceBeforeProduct = AddressSpaceBytes();
    return true;
}

void BlasWorkingBuffer::ProductMade()
{
    if (gBlasHoldsBuffer || gAddressSpaceBeforeProduct == 0)
        return;
    const std::uint64_t after = AddressSpaceBytes();
    gBlasHoldsBuffer = after >= gAddressSpaceBeforeProduct &&
                       after - gAddressSpaceBeforeProduct >= sBytes;
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
