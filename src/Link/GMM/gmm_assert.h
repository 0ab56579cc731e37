#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The mixture, Fisher-vector and statistics code checks its preconditions with
// assertions that stop the process in every build, release builds included:
// past a failed precondition the results would be meaningless, and nothing in
// this code has a way to report it otherwise.
[[noreturn]] inline void gmm_assertion_failed(const char* condition, const char* file, int line,
                                              const char* function)
{
    // Show the file from its place in the source tree, not the build machine's path.
    const char* shown = std::strstr(file, "Link/GMM/");
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", shown ? shown : file, line, function,
                 condition);
    std::fflush(stderr);
    std::abort();
}

#define GMM_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : gmm_assertion_failed(#condition, __FILE__, __LINE__, __func__))
