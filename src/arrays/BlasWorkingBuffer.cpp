#include "arrays/BlasWorkingBuffer.h"

#include "arrays/ArraySystem.h"
#include "foundation/Log.h"
#include "foundation/MemoryLimit.h"

#include <sys/mman.h>

namespace Oskavi {
namespace Core {
namespace Matrix {

namespace {

// Whether the BLAS holds its buffer, and the address space before the
// product under way (0 when it could not be read).
bool gBlasHoldsBuffer = false;
std::uint64_t gAddressSpaceBeforeProduct = 0;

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
    gAddressSpaceBeforeProduct = Process::MemoryLimit::AddressSpaceInUseBytes();
    return true;
}

void BlasWorkingBuffer::ProductMade()
{
    if (gBlasHoldsBuffer || gAddressSpaceBeforeProduct == 0)
        return;
    const std::uint64_t after = Process::MemoryLimit::AddressSpaceInUseBytes();
    gBlasHoldsBuffer = after >= gAddressSpaceBeforeProduct &&
                       after - gAddressSpaceBeforeProduct >= sBytes;
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
