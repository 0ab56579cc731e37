/*
 * Holds the logging switches and the flush and exit helpers that the log macros call.
 */
#include "foundation/Log.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Oskavi {

bool gExitOnErrorLogged = false;
bool gLog4CppFlushOutput = false;

void LogFlushStreams(bool isError)
{
    std::cout.flush();
    std::fflush(stdout);
    // Standard error is flushed only for ERROR messages.
    if (isError) {
        std::cerr.flush();
        std::fflush(stderr);
    }
}

void LogExitOnError()
{
    std::exit(42);
}

} // namespace Oskavi
