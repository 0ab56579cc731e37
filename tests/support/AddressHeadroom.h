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

class LogCapture;

// The call's text, or "" after a test failure when the child could not
// limit itself or did not answer.
std::string UnderAddressHeadroom(const std::function<std::string()>& call, long long headroom);

// What a refusal leaves in a capture, for the text a call hands back: each
// ERROR message after a line feed, then "\nmemory report" when the
// allocator's memory report was logged.
std::string RefusalLog(const LogCapture& log);

} // namespace LumivexTest
