#include "driver/mainPointDescriptor.h"

#include <cblas.h>

int main(int argc, char** argv)
{
    // The program runs on one thread. A threaded OpenBLAS would split every
    // product over as many threads as the environment asks for, and the last
    // bits of a product depend on how it is split; so the BLAS is held to one
    // thread before its first product, whatever the environment says.
    openblas_set_num_threads(1);
    return Oskavi::Sandbox::Yorn::mainLumivex(argc, argv);
}
