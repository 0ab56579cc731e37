// Started by the matrix product's test in a process of its own, so that the
// BLAS holds no working buffer yet: limits its address space or its data to
// what it holds now and the headroom given, makes the products given, and
// prints, one line each, "product M K N made HASH ERROR MAKER GROWTH" (the
// FNV-1a hash of the result's bytes; its largest distance from the textbook
// triple loop's product, in units of the largest magnitude the sums pass
// through; "loop" or "blas"; and the bytes by which the address space grew
// during the product) or "product M K N refused", then "loop products N"
// and "held 0|1". The test judges the figures.
//
// Arguments: as|data|none, the headroom in MiB, optionally a setting, then
// M K N for each product. The operands are ProbeOperand(row, column, salt)
// with salt 1 for A and 2 for B, as the test makes them too. The settings,
// each made before the limit is set:
// - warm: the BLAS is asked for a product of 300 x 200 x 300 directly, so
//   that it holds its working buffer while the program does not know it:
//   then no product needs a buffer, on any processor;
// - freeHeap: the heap holds 160 MiB of free memory below a block in use,
//   which malloc hands out but no mapping can use;
// - freeHeapTop: the same at the top of the heap, which the heap keeps
//   rather than handing it back to the system.
// With the headroom smaller than the BLAS's buffer, a mapping for it is
// refused and its fallback, a block from malloc, is not. After the products
// a line "buffer heap|mapping" says where the working buffer lies that the
// BLAS was seen to take, or "buffer none".

#include "arrays/BlasWorkingBuffer.h"
#include "arrays/MatMul.h"

#include <cblas.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;

double ProbeOperand(int row, int column, int salt)
{
    return ((row * 37 + column * 11 + salt) % 101 - 50) / 7.0;
}

// The bytes of a line of /proc/self/status ("VmSize:", "VmData:"), or -1.
long long StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(key), key) == 0)
            return std::stoll(line.substr(std::strlen(key))) * 1024;
    return -1;
}

std::uint64_t Fnv1a(const Array2dScalarReal64& m)
{
    std::uint64_t hash = 1469598103934665603ull;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m.Data());
    for (std::size_t i = 0; i < m.StorageCount() * sizeof(double); ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The largest distance of an element of p from the textbook sum, over the
// largest sum of magnitudes that element's products reach.
double RelativeError(const Array2dScalarReal64& a, const Array2dScalarReal64& b,
                     const Array2dScalarReal64& p)
{
    double worst = 0.0;
    for (int r = 0; r < static_cast<int>(a.Height()); ++r)
        for (int c = 0; c < static_cast<int>(b.Width()); ++c) {
            long double sum = 0.0L;
            long double magnitude = 0.0L;
            for (int k = 0; k < static_cast<int>(a.Width()); ++k) {
                const long double product =
                    static_cast<long double>(a.RowPtr(r)[k]) * b.RowPtr(k)[c];
                sum += product;
                magnitude += product < 0 ? -product : product;
            }
            const long double distance = p.RowPtr(r)[c] - sum;
            const double relative =
                magnitude == 0 ? static_cast<double>(distance != 0)
                               : static_cast<double>((distance < 0 ? -distance : distance) /
                                                     magnitude);
            if (relative > worst)
                worst = relative;
        }
    return worst;
}

// Leaves bytes of free memory in the heap: pieces below malloc's mapping
// threshold, so that they come from the heap, freed but the last, which
// keeps them below it, or with it, the trim threshold raised so that the
// heap keeps them at its top.
void LeaveFreeHeapMemory(std::size_t bytes, bool atTop)
{
    const std::size_t piece = std::size_t(64) << 10;
    if (atTop)
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
    std::vector<void*> pieces;
    pieces.reserve(bytes / piece + 1);
    for (std::size_t i = 0; i <= bytes / piece; ++i)
        pieces.push_back(std::malloc(piece));
    if (!atTop)
        pieces.pop_back();
    for (void* p : pieces)
        std::free(p);
}

// Where the working buffer lies that the BLAS holds: in the heap, that is a
// block from malloc, or in a mapping of its own.
const char* WhereTheBufferLies()
{
    typedef void* (*TakeBuffer)(int);
    typedef void (*GiveBackBuffer)(void*);
    const TakeBuffer take = reinterpret_cast<TakeBuffer>(dlsym(RTLD_DEFAULT, "blas_memory_alloc"));
    const GiveBackBuffer giveBack =
        reinterpret_cast<GiveBackBuffer>(dlsym(RTLD_DEFAULT, "blas_memory_free"));
    if (!take || !giveBack)
        return "unknown";
    void* buffer = take(0);
    giveBack(buffer);
    const unsigned long long at = reinterpret_cast<unsigned long long>(buffer);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long begin = 0, end = 0;
        if (line.find("[heap]") != std::string::npos &&
            std::sscanf(line.c_str(), "%llx-%llx", &begin, &end) == 2 && begin <= at && at < end)
            return "heap";
    }
    return "mapping";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string setting = argc > 3 && !std::isdigit(argv[3][0]) ? argv[3] : "";
    const int first = setting.empty() ? 3 : 4;
    if (argc < first || (argc - first) % 3 != 0)
        return 2;
    const std::string kind = argv[1];
    const long long headroom = std::atoll(argv[2]) << 20;
    if (setting == "freeHeap" || setting == "freeHeapTop") {
        LeaveFreeHeapMemory(std::size_t(160) << 20, setting == "freeHeapTop");
    } else if (setting == "warm") {
        std::vector<double> a(300 * 200, 1.0), b(200 * 300, 1.0), c(300 * 300);
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 300, 300, 200, 1.0, a.data(), 200,
                    b.data(), 300, 0.0, c.data(), 300);
    }
    if (kind != "none") {
        const bool addressSpace = kind == "as";
        const long long held = StatusBytes(addressSpace ? "VmSize:" : "VmData:");
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(held + headroom);
        if (held <= 0 || setrlimit(addressSpace ? RLIMIT_AS : RLIMIT_DATA, &limit) != 0)
            return 3;
    }
    const Oskavi::Core::Matrix::BlasWorkingBuffer& blas =
        Oskavi::Core::Matrix::BlasWorkingBuffer::Instance();
    for (int arg = first; arg < argc; arg += 3) {
        const int m = std::atoi(argv[arg]);
        const int k = std::atoi(argv[arg + 1]);
        const int n = std::atoi(argv[arg + 2]);
        Array2dScalarReal64 a(k, m, 0, 0);
        Array2dScalarReal64 b(n, k, 0, 0);
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < k; ++c)
                a.RowPtr(r)[c] = ProbeOperand(r, c, 1);
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < n; ++c)
                b.RowPtr(r)[c] = ProbeOperand(r, c, 2);
        const std::uint64_t loopBefore = blas.LoopProducts();
        const long long sizeBefore = StatusBytes("VmSize:");
        std::unique_ptr<Array2dScalarReal64> p(Oskavi::Core::Matrix::MatMul(&a, &b));
        const long long growth = StatusBytes("VmSize:") - sizeBefore;
        if (p)
            std::printf("product %d %d %d made %016llx %.3g %s %lld\n", m, k, n,
                        static_cast<unsigned long long>(Fnv1a(*p)), RelativeError(a, b, *p),
                        blas.LoopProducts() > loopBefore ? "loop" : "blas", growth);
        else
            std::printf("product %d %d %d refused\n", m, k, n);
    }
    std::printf("loop products %llu\nheld %d\nbuffer %s\n",
                static_cast<unsigned long long>(blas.LoopProducts()), blas.Held() ? 1 : 0,
                blas.Held() ? WhereTheBufferLies() : "none");
    return 0;
}
