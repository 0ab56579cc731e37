#pragma once

// The test data server's side of the wire: a frame is a 20-byte header holding
// "CTR " and the total frame length in decimal, ended by a zero byte, followed by
// the payload. Written apart from the client's framing on purpose, so that the
// two check each other.

#include <string>

namespace LumivexTest {

const int kServerHeaderLength = 20;
// The largest frame a client accepts: the header and 10 MiB of payload.
const int kServerLargestFrame = 20 + 10 * 1024 * 1024;

struct ReceivedFrame
{
    // The header text up to its zero byte.
    std::string header;
    // All the header's bytes, those after the zero byte too.
    std::string headerBytes;
    // The length the header announced.
    int length = 0;
    std::string payload;
};

// Reads one whole frame from a connected socket. Waits until the frame is
// complete, the peer closes (false) or `stopFd` becomes readable (false).
bool ReadServerFrame(int fd, int stopFd, ReceivedFrame* frame);

// The bytes of a frame carrying `payload`. The header bytes after the zero
// hold digits, as a sender's reused buffer may, so that a receiver that reads
// past the zero is caught.
std::string MakeServerFrame(const std::string& payload);

// Sends every byte; false when the peer is gone.
bool SendAllBytes(int fd, const std::string& bytes);

} // namespace LumivexTest
