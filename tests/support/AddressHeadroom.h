#pragma once

// Runs a call where the system refuses memory that the allocator's guard
// admits: in a forked child whose address space may grow by at most headroom
// bytes beyond what it has mapped, while the allocator keeps the ceiling it
// took from the limits of the test. The call describes what happened in a
// text, which the child hands back; the parent's copy of the allocator is
// untouched.

#include <functional>
#include <string>

namespace LumivexTest {

// The call's text, or "" after a test failure when the child could not
// limit itself or did not answer.
std::string UnderAddressHeadroom(const std::function<std::string()>& call, long long headroom);

} // namespace LumivexTest
