// Preloaded into the program (LD_PRELOAD) by the driver's test of the BLAS
// threads: it stands in for cblas_dgemm, the one BLAS routine the program
// calls, and before handing each product on to the BLAS appends a line to
// the file that LUMIVEX_BLAS_PROBE names: the threads the BLAS would split
// the product over, the BLAS's build (0 serial, 1 pthreads, 2 OpenMP) and
// the threads the process holds.

#include <cblas.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

typedef void (*Dgemm)(const enum CBLAS_ORDER, const enum CBLAS_TRANSPOSE,
                      const enum CBLAS_TRANSPOSE, const blasint, const blasint, const blasint,
                      const double, const double*, const blasint, const double*, const blasint,
                      const double, double*, const blasint);
typedef int (*IntQuery)();

int Ask(const char* name)
{
    const IntQuery query = reinterpret_cast<IntQuery>(dlsym(RTLD_DEFAULT, name));
    return query ? query() : -1;
}

// The "Threads:" line of /proc/self/status; -1 when it cannot be read.
int ProcessThreads()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    int threads = -1;
    while (std::fgets(line, sizeof(line), status))
        if (std::strncmp(line, "Threads:", 8) == 0)
            threads = std::atoi(line + 8);
    std::fclose(status);
    return threads;
}

void Record()
{
    const char* path = std::getenv("LUMIVEX_BLAS_PROBE");
    if (!path)
        return;
    std::FILE* out = std::fopen(path, "a");
    if (!out)
        return;
    std::fprintf(out, "%d %d %d\n", Ask("openblas_get_num_threads"), Ask("openblas_get_parallel"),
                 ProcessThreads());
    std::fclose(out);
}

} // namespace

extern "C" void cblas_dgemm(const enum CBLAS_ORDER order, const enum CBLAS_TRANSPOSE transA,
                            const enum CBLAS_TRANSPOSE transB, const blasint m, const blasint n,
                            const blasint k, const double alpha, const double* a,
                            const blasint lda, const double* b, const blasint ldb,
                            const double beta, double* c, const blasint ldc)
{
    Record();
    static const Dgemm next = reinterpret_cast<Dgemm>(dlsym(RTLD_NEXT, "cblas_dgemm"));
    if (!next)
        std::abort();
    next(order, transA, transB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
