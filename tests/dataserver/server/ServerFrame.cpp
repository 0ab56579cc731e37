/*
 * Carries the test server's framing over a connected socket. ReadServerFrame reads the fixed
 * 20-byte header, checks it, parses the announced total length and then reads exactly the payload.
 * MakeServerFrame builds frames in the same layout, and SendAllBytes loops over partial sends.
 * Reads wait in poll on both the socket and a stop descriptor, so a stopping server wakes a
 * blocked reader.
 */
#include "dataserver/server/ServerFrame.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace LumivexTest {

namespace {

// Receives exactly n bytes into dst, or gives false when the peer closes, an
// error occurs or the stop descriptor fires.
bool ReceiveExactly(int fd, int stopFd, char* dst, size_t n)
{
    size_t got = 0;
    while (got < n) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // The stop descriptor is checked before recv, so a requested stop ends the wait even when
        // socket bytes are also ready.
        if (fds[1].revents != 0)
            return false;
        const ssize_t r = recv(fd, dst + got, n - got, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

} // namespace

bool ReadServerFrame(int fd, int stopFd, ReceivedFrame* frame)
{
    char header[kServerHeaderLength];
    if (!ReceiveExactly(fd, stopFd, header, sizeof header))
        return false;
    const void* zero = std::memchr(header, 0, sizeof header);
    // A header with no zero byte in its 20 bytes, or not starting with "CTR ", is refused before
    // any payload is read.
    if (!zero || std::strncmp(header, "CTR ", 4) != 0)
        return false;
    frame->header.assign(header, static_cast<size_t>(static_cast<const char*>(zero) - header));
    frame->headerBytes.assign(header, sizeof header);
    char* end = nullptr;
    const long length = std::strtol(header + 4, &end, 10);
    // The digits must run straight up to the zero byte, and the length counts the header, so 20
    // means an empty payload and "CTR 25" leaves 5 payload bytes to read.
    if (end == header + 4 || *end != 0 || length < kServerHeaderLength || length > kServerLargestFrame)
        return false;
    frame->length = static_cast<int>(length);
    frame->payload.assign(static_cast<size_t>(length - kServerHeaderLength), '\0');
    return ReceiveExactly(fd, stopFd, &frame->payload[0], frame->payload.size());
}

std::string MakeServerFrame(const std::string& payload)
{
    // Bytes past the zero keep this fill after the replace below: a 3-byte payload gives "CTR 23",
    // its zero, then thirteen '7's.
    std::string frame(kServerHeaderLength, '7');
    const std::string text = "CTR " + std::to_string(payload.size() + kServerHeaderLength);
    frame.replace(0, text.size() + 1, text + '\0');
    return frame + payload;
}

bool SendAllBytes(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE,
        // which would end the test process.
        const ssize_t r = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        sent += static_cast<size_t>(r);
    }
    return true;
}

} // namespace LumivexTest
