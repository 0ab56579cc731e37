#include "dataserver/Channel.h"

#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace Oskavi {
namespace Util {

namespace {

long long NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

log4cpp::Category& Channel::sLog = Oskavi::GetLogCategory("Oskavi.Util.Channel");

Channel::Channel(const std::string& server, int port)
    : mBuffer(nullptr), mServer(server), mPort(port), mSocket(-1), mErrorCount(0), mUsers(0),
      mDisposed(false)
{
    InitSocket();
    // Allocated whatever the connection did, so that no caller ever writes a
    // request through a null area.
    mBuffer = new (std::nothrow) char[sFrameLength + 1];
    if (!mBuffer)
        HandleError("buffer allocation failed", false);
}

Channel::~Channel()
{
    Close();
    delete[] mBuffer;
}

ChannelSettings& Channel::Settings()
{
    static ChannelSettings sSettings;
    return sSettings;
}

void Channel::Close()
{
    LOG_DEBUG(sLog, "Closing connection to " << GetServerInfo());
    if (mSocket >= 0)
        close(mSocket);
    mSocket = -1;
}

void Channel::DropConnection()
{
    if (mSocket >= 0)
        close(mSocket);
    mSocket = -1;
}

void Channel::HandleError(const std::string& message, bool addSystemText)
{
    const int error = errno;
    ++mErrorCount;
    std::string text = message;
    if (addSystemText)
        text += std::string(": ") + std::strerror(error);
    LOG_ERROR(sLog, text);
}

std::string Channel::GetServerInfo() const
{
    return NameShownInMessage(mServer) + ":" + std::to_string(mPort);
}

bool Channel::WaitForSocket(int socket, short events, long long deadline)
{
    for (;;) {
        const long long left = deadline - NowMilliseconds();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd entry = {socket, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min(left, 1000000LL)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return true; // let the call that follows report the error
    }
}

int Channel::ConnectOnce(const void* address, unsigned addressLength, long long deadline)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -2;
    int result = connect(fd, static_cast<const sockaddr*>(address), addressLength);
    if (result != 0 && errno == EINPROGRESS) {
        if (WaitForSocket(fd, POLLOUT, deadline)) {
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            errno = error;
            result = error == 0 ? 0 : -1;
        }
    }
    if (result != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void Channel::InitSocket()
{
    // A send on a connection that the server has closed must fail with an
    // error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (mPort < 0 || mPort > 65535) {
        HandleError("InitSocket: port " + std::to_string(mPort) + " out of range", false);
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = mServer.empty() ? EAI_NONAME : getaddrinfo(mServer.c_str(), nullptr, &hints, &found);
    if (lookup != 0 || !found) {
        HandleError(std::string("InitSocket: gethostbyname: ") + gai_strerror(lookup), false);
        return;
    }
    sockaddr_in address;
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(mPort));

    const ChannelSettings& settings = Settings();
    const long long deadline = NowMilliseconds() + settings.mTimeoutMilliseconds;
    for (int attempt = 1;; ++attempt) {
        // A socket whose connect failed is left in an undefined state, so every
        // attempt starts on a new one.
        const int fd = ConnectOnce(&address, sizeof address, deadline);
        if (fd >= 0) {
            mSocket = fd;
            return;
        }
        if (fd == -2) {
            HandleError("InitSocket: open stream socket", true);
            return;
        }
        const int error = errno;
        const long long left = deadline - NowMilliseconds();
        if (attempt == sConnectAttempts || left <= 0) {
            errno = error;
            HandleError("InitSocket: connect socket", true);
            return;
        }
        LOG_INFO(sLog, "Connect failed, re-trying " << sConnectAttempts - 1 - attempt);
        const long long pause = std::min<long long>(settings.mConnectRetryPauseMilliseconds, left);
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

int Channel::SendLarge(int socket, int payloadLength)
{
    LOG_DEBUG(sLog, "sending " << payloadLength << " data bytes");
    const int total = payloadLength + sHeaderLength;
    // The header's bytes after its zero byte mean nothing to the server, but
    // they leave the process: zeros, never what the area held before.
    std::memset(mBuffer, 0, sHeaderLength);
    std::snprintf(mBuffer, sHeaderLength, "CTR %d", total);
    LOG_DEBUG(sLog, "send : CTR buf [" << mBuffer << "]");

    const long long deadline = NowMilliseconds() + Settings().mTimeoutMilliseconds;
    int sent = 0;
    while (sent < total) {
        if (!WaitForSocket(socket, POLLOUT, deadline)) {
            HandleError("SendLarge", true);
            return -1;
        }
        const ssize_t n = send(socket, mBuffer + sent, static_cast<size_t>(total - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            HandleError("SendLarge", true);
            return -1;
        }
        LOG_DEBUG(sLog, "sent " << n << " bytes");
        sent += static_cast<int>(n);
    }
    if (sent != total) {
        HandleError("sent incorrect number of bytes!", true);
        return -1;
    }
    return sent;
}

int Channel::ParseHeader() const
{
    if (std::strncmp(mBuffer, "CTR ", 4) != 0)
        return -1;
    long long length = 0;
    int i = 4;
    // At most eight digits: the largest valid length has eight, and the check
    // below then cannot overflow.
    for (; i < sHeaderLength && i < 12 && mBuffer[i] >= '0' && mBuffer[i] <= '9'; ++i)
        length = length * 10 + (mBuffer[i] - '0');
    if (i == 4 || i >= sHeaderLength || mBuffer[i] != '\0')
        return -1;
    if (length < sHeaderLength || length > sFrameLength)
        return -1;
    return static_cast<int>(length);
}

int Channel::RecvLarge(int socket)
{
    LOG_DEBUG(sLog, "receiving...");
    const long long deadline = NowMilliseconds() + Settings().mTimeoutMilliseconds;
    int received = 0;
    int expected = 0;
    while (expected == 0 || received < expected) {
        if (!WaitForSocket(socket, POLLIN, deadline)) {
            HandleError("RecvLarge", true);
            return -1;
        }
        // Never more than the area's free room: a peer cannot write past it,
        // whatever it sends.
        const ssize_t n = recv(socket, mBuffer + received, static_cast<size_t>(sFrameLength - received), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            HandleError("RecvLarge", true);
            return -1;
        }
        if (n == 0) {
            LOG_DEBUG(sLog, "recv got a 0 bytes message");
            return 0;
        }
        LOG_DEBUG(sLog, "    recv " << n << " bytes");
        received += static_cast<int>(n);
        // The length is read once the whole header is in, however the peer's
        // bytes were split over the reads, and checked before more is read.
        if (expected == 0 && received >= sHeaderLength) {
            expected = ParseHeader();
            if (expected < 0) {
                HandleError("RecvLarge: invalid frame header", false);
                return -1;
            }
            LOG_DEBUG(sLog, "recv expects " << expected << " bytes");
        }
    }
    LOG_DEBUG(sLog, "received " << received << " bytes");
    // Bytes already waiting behind a complete frame belong to no request: the
    // connection is out of step just as if they had come in the same read.
    char extra;
    if (received == expected && recv(socket, &extra, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
        received = expected + 1;
    if (received > expected) {
        errno = EPROTO;
        HandleError("received MORE bytes than expected!", true);
        return -1;
    }
    return received;
}

int Channel::SendRequest(int payloadLength)
{
    if (!mBuffer || payloadLength < 0 || payloadLength > sPayloadLength) {
        HandleError("SendRequest: invalid payload length " + std::to_string(payloadLength), false);
        return sNoReply;
    }
    if (mSocket < 0) {
        HandleError("SendRequest to " + GetServerInfo() + ": not connected", false);
        return sNoReply;
    }
    // A failed send is not followed by a receive: nothing can answer a request
    // that did not go out, and waiting would only run into the timeout.
    if (SendLarge(mSocket, payloadLength) < 0) {
        DropConnection();
        return sNoReply;
    }
    const int received = RecvLarge(mSocket);
    if (received < 0) {
        DropConnection();
        return sNoReply;
    }
    if (received == 0) {
        DropConnection();
        return sServerClosedConnection;
    }
    const int length = received - sHeaderLength;
    mBuffer[received] = '\0';
    if (IsErrorReply(length)) {
        // The server's text may quote a name, and is shown as names are:
        // cut after as many bytes, its control bytes as '?'.
        HandleError("SendRequest to " + NameShownInMessage(mServer) + " got " +
                        StringShownInMessage(ReplyText(length), kShownNameBytes),
                    false);
        // The server's answer to a request, not a fault of the connection.
        --mErrorCount;
    }
    return length;
}

bool Channel::IsAlive() const
{
    if (mSocket < 0 || mErrorCount != 0 || !mBuffer)
        return false;
    char byte;
    const ssize_t n = recv(mSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // 0: closed by the server; bytes: something nobody asked for, out of step.
    if (n >= 0)
        return false;
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

int Channel::FormatRequest(const char* format, ...)
{
    if (!mBuffer)
        return -1;
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(Payload(), sPayloadLength, format, arguments);
    va_end(arguments);
    if (length < 0 || length >= sPayloadLength) {
        LOG_ERROR(sLog, "Request to " << GetServerInfo() << " refused: its text does not fit a frame");
        return -1;
    }
    return length + 1;
}

bool Channel::CheckQuotedValue(const std::string& value, const std::string& what)
{
    if (value.find_first_of(std::string("\"\r\n\0", 4)) == std::string::npos)
        return true;
    LOG_ERROR(sLog, "Request refused: " << what
                                        << " holds a double quote, a line break or a zero byte");
    return false;
}

bool Channel::IsErrorReply(int length) const
{
    return length >= 5 && mBuffer && std::memcmp(mBuffer + sHeaderLength, "ERROR", 5) == 0;
}

std::string Channel::ReplyText(int length) const
{
    if (!mBuffer || length <= 0)
        return std::string();
    const char* payload = mBuffer + sHeaderLength;
    const void* zero = std::memchr(payload, '\0', static_cast<size_t>(std::min(length, sPayloadLength)));
    return std::string(payload, zero ? static_cast<const char*>(zero) : payload + length);
}

void Channel::AddUser(Channel* channel)
{
    if (channel)
        ++channel->mUsers;
}

void Channel::RemoveUser(Channel* channel)
{
    if (!channel)
        return;
    if (channel->mUsers > 0)
        --channel->mUsers;
    if (channel->mUsers == 0 && channel->mDisposed)
        delete channel;
}

void Channel::Dispose(Channel* channel)
{
    if (!channel)
        return;
    if (channel->mUsers == 0) {
        delete channel;
        return;
    }
    LOG_DEBUG(sLog, "Channel to " << channel->GetServerInfo()
                                  << " still in use; closed when its last user is done");
    channel->mDisposed = true;
}

} // namespace Util
} // namespace Oskavi
