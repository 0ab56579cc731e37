/*
 * Defines this process's place in the group: one process, numbered 0.
 */
#include "foundation/Mpi.h"

namespace Oskavi::Link::Mpi {

int gNrProcs = 1;
int gMyId = 0;

} // namespace Oskavi::Link::Mpi
