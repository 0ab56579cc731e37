/*
 * Maps a Winsock error code to a constant English message through one switch, keeping no state and
 * needing no setup, so any caller can use it at any time to finish an error message.
 */
#include "dataserver/WinsockErrorText.h"

namespace Oskavi {
namespace Util {

// Returns a pointer to a string literal, which has static storage duration: the caller must not
// free it and may keep it. Codes are matched exactly, so any value not listed, including 0 or a
// negative one, gets the default text.
const char* WinsockErrorText(int code)
{
    switch (code) {
    case 10004: return "The (blocking) call was canceled via WSACancelBlockingCall.";
    case 10014: return "The namelen argument is incorrect.";
    case 10022: return "The socket is not already bound to an address.";
    case 10024: return "No more file descriptors are available.";
    case 10036: return "Address blocking Windows Sockets operation is in progress.";
    case 10038: return "The descriptor is not a socket.";
    case 10039: return "Address destination address is required.";
    case 10041: return "The specified protocol is the wrong type for this socket.";
    case 10043: return "The specified protocol is not supported.";
    case 10044: return "Socket type is not supported in this address family.";
    case 10047: return "The specified address family is not supported.";
    case 10048: return "The specified address is already in use.";
    case 10049: return "Specified address is not available from the local machine.";
    case 10050: return "Network subsystem failure.";
    case 10051: return "The network can't be reached from this host at this time.";
    case 10055: return "No buffer space available. The socket cannot be created.";
    case 10056: return "The socket is already connected.";
    case 10060: return "Attempt timed out without establishing a connection.";
    case 10061: return "The attempt to connect was forcefully rejected.";
    case 10093: return "Unable to initialise socket.";
    // The codes from 11001 to 11004 carry name-lookup texts (host not found, or no record of the
    // requested type) rather than socket-call texts.
    case 11001: return "Authoritative Answer Host not found.";
    case 11002: return "Non-Authoritative Host not found or SERVERFAIL.";
    case 11003: return "Non recoverable errors, FORMERR, REFUSED, NOTIMP.";
    case 11004: return "Valid name, no data record of requested type.";
    default: return "Unknown error.";
    }
}

} // namespace Util
} // namespace Oskavi
