#pragma once

// The text that the Windows build of the channel puts after an error message in
// place of strerror: the socket library's error codes have no system text of
// their own. Kept apart from the socket code so that it builds and is checked
// on every platform.

namespace Oskavi {
namespace Util {

// The text for a Winsock error code; "Unknown error." for any code not listed.
const char* WinsockErrorText(int code);

} // namespace Util
} // namespace Oskavi
