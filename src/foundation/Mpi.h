#pragma once

// The process's place in a group of cooperating processes. This program always
// runs as the single process 0; log file names get a "p<id>_" prefix only when
// the group has more than one process.

namespace Oskavi::Link::Mpi {

extern int gNrProcs;
extern int gMyId;

} // namespace Oskavi::Link::Mpi
