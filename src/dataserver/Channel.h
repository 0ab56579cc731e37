#pragma once

// One TCP connection to the data server. Callers write a request as text at the
// start of the payload part of the frame buffer, call SendRequest, and find the
// reply at the same place (not zero-terminated; a reply that begins with
// "ERROR" means failure).
//
// This build carries no data-server client yet: a channel never connects and
// no request gets a reply.

#include <string>

namespace Oskavi {
namespace Util {

class Channel
{
public:
    static const int sHeaderLength = 20;
    static const int sPayloadLength = 10485760;

    Channel(const std::string& server, int port);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Sends the payloadLength bytes written at mBuffer + sHeaderLength as one
    // frame and returns the length of the reply's payload, negative when no
    // reply arrived.
    int SendRequest(int payloadLength);

    std::string GetServerInfo() const;

    // The frame buffer: sHeaderLength header bytes, then sPayloadLength bytes
    // of payload that request and reply share.
    char* mBuffer;

private:
    std::string mServer;
    int mPort;
    int mSocket;
    int mErrorCount;
};

} // namespace Util
} // namespace Oskavi
