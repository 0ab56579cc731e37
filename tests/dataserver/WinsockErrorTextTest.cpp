/*
 * Checks that WinsockErrorText maps each listed socket error code to its fixed text. Every other
 * code, including ones next to listed codes, zero and negatives, gives "Unknown error.".
 */
#include "dataserver/WinsockErrorText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Oskavi::Util::WinsockErrorText;

// One table holds every code with a text of its own plus a few codes that have none.
TEST(WinsockErrorText, GivesTheTextOfEveryListedCode)
{
    // Each case pairs an integer code with the exact text expected back.
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {10004, "The (blocking) call was canceled via WSACancelBlockingCall."},
        {10014, "The namelen argument is incorrect."},
        {10022, "The socket is not already bound to an address."},
        {10024, "No more file descriptors are available."},
        {10036, "Address blocking Windows Sockets operation is in progress."},
        {10038, "The descriptor is not a socket."},
        {10039, "Address destination address is required."},
        {10041, "The specified protocol is the wrong type for this socket."},
        {10043, "The specified protocol is not supported."},
        {10044, "Socket type is not supported in this address family."},
        {10047, "The specified address family is not supported."},
        {10048, "The specified address is already in use."},
        {10049, "Specified address is not available from the local machine."},
        {10050, "Network subsystem failure."},
        {10051, "The network can't be reached from this host at this time."},
        {10055, "No buffer space available. The socket cannot be created."},
        {10056, "The socket is already connected."},
        {10060, "Attempt timed out without establishing a connection."},
        {10061, "The attempt to connect was forcefully rejected."},
        {10093, "Unable to initialise socket."},
        {11001, "Authoritative Answer Host not found."},
        {11002, "Non-Authoritative Host not found or SERVERFAIL."},
        {11003, "Non recoverable errors, FORMERR, REFUSED, NOTIMP."},
        {11004, "Valid name, no data record of requested type."},
        // Codes next to listed ones, and others, have no text of their own.
        {0, "Unknown error."},
        {-1, "Unknown error."},
        {10005, "Unknown error."},
        {10054, "Unknown error."},
        {11005, "Unknown error."},
    };
    // The result is wrapped in std::string so EXPECT_EQ compares text rather than pointers. The
    // code is streamed so a failure names it.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(WinsockErrorText(c.code)), c.text) << c.code;
}

} // namespace
