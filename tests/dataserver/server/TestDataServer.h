#pragma once

// A data server for the tests: listens on 127.0.0.1 at a port the kernel
// chooses, serves the port handshake and the remote-file requests over an
// in-memory file store, logs every request it receives, and misbehaves on
// request when a fault is injected. One thread accepts, one thread serves each
// connection; everything is stopped and joined by Stop or the destructor.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace LumivexTest {

class TestDataServer
{
public:
    enum class Fault
    {
        kCloseWithoutReply,  // the connection is closed instead of replying
        kErrorReply,         // the reply is an error reply (text, or a default one)
        kReply,              // the reply payload is text, the request is not carried out
        kRawBytes,           // text is sent as it is, without a frame
        kSplitHeader,        // the reply's first 7 bytes go out, the rest once released
        kTwoFrames,          // the reply frame goes out twice in one send
        kOversizedLength,    // the header announces one byte more than the largest frame
        kMoreBytesThanAsked, // a read reply carries text (or 16 bytes) beyond what was asked
        kStall,              // no reply at all until the server stops
    };

    struct Request
    {
        int connection = 0;      // 0 for the first connection accepted, and so on
        std::string header;      // the frame header up to its zero byte
        std::string headerBytes; // all 20 bytes of the frame header
        int frameLength = 0;     // the length the header announced
        std::string text;        // the request text up to its zero byte
        std::string data;        // the bytes after that zero (the data of a write)
    };

    TestDataServer();
    ~TestDataServer();
    TestDataServer(const TestDataServer&) = delete;
    TestDataServer& operator=(const TestDataServer&) = delete;

    int Port() const { return mPort; }
    // "127.0.0.1:" and the port.
    std::string Address() const;
    // Closes every connection and the listening socket and joins the threads.
    void Stop();
    // Closes the connections accepted so far; the server keeps listening.
    void CloseConnections();

    void PutFile(const std::string& name, const std::string& contents);
    bool HasFile(const std::string& name) const;
    std::string FileContents(const std::string& name) const;
    // Folders asked for with "domkdirpath", as the server named them.
    std::vector<std::string> MadeFolders() const;

    // The passwords a PortMode request must carry; any are taken until set.
    void SetPasswords(const std::string& readPassword, const std::string& writePassword);
    // The answer to an authorised PortMode request ("Static" until set).
    void SetPortModeReply(const std::string& reply);
    // The answer to PortAssignment ("NoPortAvailable" until set).
    void SetPortAssignmentReply(const std::string& reply);
    // The handle the next openfilebuffer hands out (then counting up).
    void SetNextHandle(int handle);

    // The fault strikes once, at the (skip + 1)-th request after this call whose
    // text begins with requestPrefix.
    void InjectFault(const std::string& requestPrefix, Fault fault, int skip = 0,
                     const std::string& text = "");
    // Lets a reply held by kSplitHeader go out in full; callable from any thread,
    // before or after the reply's first part was sent.
    void ReleaseHeldReply();

    std::vector<Request> Requests() const;
    std::vector<std::string> RequestTexts() const;
    // Number of requests whose text begins with prefix.
    int Count(const std::string& prefix) const;
    int ConnectionCount() const;
    void ClearRequests();
    // Whether requests are logged (on until switched off), so that long runs
    // do not collect every byte they send.
    void SetRequestLog(bool on);

private:
    struct OpenFile
    {
        std::string name;
        long long position = 0;
    };
    struct FaultRule
    {
        std::string prefix;
        Fault fault;
        int skip;
        std::string text;
    };

    void AcceptLoop();
    void Serve(int fd, int connection);
    // The reply payload to a request, carrying out what it asks.
    std::string Answer(const std::string& text, const std::string& data);
    // Takes the fault that strikes this request, if any.
    bool TakeFault(const std::string& text, FaultRule* rule);
    // Waits for ReleaseHeldReply; false when the server stops first.
    bool WaitForRelease();

    int mListenFd = -1;
    int mStopPipe[2] = {-1, -1};
    int mReleasePipe[2] = {-1, -1};
    int mPort = 0;
    bool mStopped = false;
    std::thread mAcceptThread;

    mutable std::mutex mMutex;
    std::vector<std::thread> mConnectionThreads;
    std::vector<int> mConnectionFds;
    std::map<std::string, std::string> mFiles;
    std::map<int, OpenFile> mOpenFiles;
    std::vector<std::string> mMadeFolders;
    std::vector<Request> mRequests;
    std::vector<FaultRule> mFaults;
    bool mLogRequests = true;
    bool mCheckPasswords = false;
    std::string mReadPassword;
    std::string mWritePassword;
    std::string mPortModeReply = "Static";
    std::string mPortAssignmentReply = "NoPortAvailable";
    int mNextHandle = 1;
};

} // namespace LumivexTest
