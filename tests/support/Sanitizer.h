#pragma once

// Whether the tests are built under AddressSanitizer. Its shadow memory takes
// terabytes of address space, so a test that limits a process's address
// space or data cannot run there.

namespace LumivexTest {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

} // namespace LumivexTest
