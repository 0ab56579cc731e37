#pragma once

// One TCP connection to a data server. Every exchange is one request frame and
// one reply frame: a 20-byte header holding "CTR ", the total frame length in
// decimal and a zero byte, followed by the payload. A caller writes its request
// text (zero-terminated, a write's data after the zero) at the start of the
// payload area, calls SendRequest, and finds the reply at the same place; a
// reply that begins with "ERROR" means failure.
//
// Around the wire format the channel is defensive: a received length is
// checked before anything is read into the area, a header split over several
// reads is reassembled, every socket operation is bounded by a timeout, and a
// connection that fell out of step (a failed or timed-out exchange) is closed,
// so that no late reply is ever taken for the answer to a later request.

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

// Settings of every channel of the process.
struct ChannelSettings
{
    // Limit for connecting (all attempts together) and for sending or
    // receiving one frame.
    int mTimeoutMilliseconds = 60000;
    // Pause between two connection attempts.
    int mConnectRetryPauseMilliseconds = 50;
    // The largest remote file size that may size a local copy in memory.
    long long mMaxCopyBytes = 1LL << 30;
};

class Channel
{
public:
    static constexpr int sHeaderLength = 20;
    static constexpr int sPayloadLength = 10485760;
    static constexpr int sFrameLength = sHeaderLength + sPayloadLength;
    // Connection attempts before giving up.
    static constexpr int sConnectAttempts = 101;
    // The results of SendRequest that carry no reply: the server closed the
    // connection instead of replying (not counted as an error), or no reply
    // could be received.
    static constexpr int sServerClosedConnection = -20;
    static constexpr int sNoReply = -21;

    // Connects at once. Never throws: a failure leaves GetErrorCount() above 0,
    // and whoever constructs a channel checks that right after construction.
    Channel(const std::string& server, int port);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    static ChannelSettings& Settings();

    void Close();

    // Sends the payloadLength bytes written at the payload area as one frame
    // and waits for the reply, which lands in the same place. Returns the
    // reply's payload length (a zero byte is put after it), or
    // sServerClosedConnection or sNoReply.
    int SendRequest(int payloadLength);
    // The two halves of a request: the whole frame length sent or -1; the whole
    // frame length received, 0 when the server closed the connection, or -1.
    int SendLarge(int socket, int payloadLength);
    int RecvLarge(int socket);

    // Counts an error and logs it at ERROR, with the system's text for the last
    // error when asked.
    void HandleError(const std::string& message, bool addSystemText);

    // "host:port", as a message shows a name.
    std::string GetServerInfo() const;
    int GetErrorCount() const { return mErrorCount; }
    // Connected, without a fault, and not closed by the server (looked at
    // without waiting).
    bool IsAlive() const;

    char* Payload() { return mBuffer + sHeaderLength; }
    // Writes a request text at the start of the payload area, bounded by the
    // area. Returns the text's length with its zero byte, or -1 (ERROR) when it
    // does not fit.
    int FormatRequest(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // True when value may stand between the double quotes of a request: no
    // double quote, line break or zero byte. Otherwise ERROR naming what was
    // refused (never the value: passwords pass here too).
    static bool CheckQuotedValue(const std::string& value, const std::string& what);
    // True when a reply of this payload length begins with "ERROR".
    bool IsErrorReply(int length) const;
    // The reply as text: its bytes up to the first zero or its end.
    std::string ReplyText(int length) const;

    // Holders that keep a channel beyond one call (file systems, remote and
    // bound buffers) register as users, so that a pool that lets the channel go
    // (Dispose) leaves it alive until the last user is gone.
    static void AddUser(Channel* channel);
    static void RemoveUser(Channel* channel);
    // Deletes the channel now when nobody uses it, else with its last user.
    static void Dispose(Channel* channel);

    // The frame buffer: the header, the payload area and one byte for the zero
    // that ends a reply of the largest size. Allocated once, used for every
    // request and every reply.
    char* mBuffer;

private:
    void InitSocket();
    // One connection attempt on a fresh socket, within the deadline.
    int ConnectOnce(const void* address, unsigned addressLength, long long deadline);
    // Waits until the socket is ready for events or the deadline (ms on the
    // monotonic clock) passes; false (errno ETIMEDOUT) when it passed.
    static bool WaitForSocket(int socket, short events, long long deadline);
    // The frame length announced by the header at the start of the buffer, or
    // -1 when the header is not a valid one.
    int ParseHeader() const;
    // Closes a connection that can no longer be trusted to be in step.
    void DropConnection();

    std::string mServer;
    int mPort;
    int mSocket;
    int mErrorCount;
    int mUsers;
    bool mDisposed;

    static log4cpp::Category& sLog;
};

} // namespace Util
} // namespace Oskavi
