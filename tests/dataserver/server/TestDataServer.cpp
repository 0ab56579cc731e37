/*
 * Runs a loopback server with one accepting thread and one thread per connection, all sharing
 * state under mMutex. That state is the file store, the open handles, the request log, the fault
 * rules and the connection lists. Each connection thread reads a frame and splits its payload at
 * the first zero into request text and write data. It logs the request, takes any matching
 * injected fault, and then either answers from the in-memory store or misbehaves as the fault
 * says. A single byte that Stop writes to the stop pipe wakes every poll so the threads end and
 * can be joined. The release pipe lets a test pace the second half of a split reply.
 */
#include "dataserver/server/TestDataServer.h"

#include "dataserver/server/ServerFrame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace LumivexTest {

namespace {

// Splits a request text at blanks; a double-quoted stretch belongs to its word
// and loses its quotes, so `read="a b"` gives `read=a b`.
std::vector<std::string> SplitRequestWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        std::string word;
        while (i < text.size() && text[i] != ' ') {
            // An unclosed quote takes the rest of the text, blanks included, so `a "b c` gives "a"
            // and "b c"; quotes inside a word join around it, so `x"y z"w` gives "xy zw".
            if (text[i] == '"') {
                const size_t close = text.find('"', i + 1);
                const size_t end = close == std::string::npos ? text.size() : close;
                word.append(text, i + 1, end - i - 1);
                i = end == text.size() ? end : end + 1;
            } else {
                word += text[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

std::string AfterPrefix(const std::string& word, const std::string& prefix)
{
    return word.compare(0, prefix.size(), prefix) == 0 ? word.substr(prefix.size()) : std::string();
}

// The folders of a search-path text; one empty folder when it names none.
std::vector<std::string> SearchFolders(const std::string& path)
{
    std::vector<std::string> folders;
    size_t start = 0;
    // The <= lets the part after the last ';' be taken; empty parts are skipped, so "a;;b" gives
    // "a" and "b", and "" or ";" gives the single empty folder.
    while (start <= path.size()) {
        const size_t end = std::min(path.find(';', start), path.size());
        if (end > start)
            folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (folders.empty())
        folders.push_back("");
    return folders;
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

long long ToNumber(const std::vector<std::string>& words, size_t index)
{
    // A missing word gives -1, while a word that is not a number gives 0 from atoll.
    return index < words.size() ? std::atoll(words[index].c_str()) : -1;
}

} // namespace

TestDataServer::TestDataServer()
{
    if (pipe(mStopPipe) != 0 || pipe(mReleasePipe) != 0)
        throw std::runtime_error("TestDataServer: pipe failed");
    mListenFd = socket(AF_INET, SOCK_STREAM, 0);
    if (mListenFd < 0)
        throw std::runtime_error("TestDataServer: socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname below reads the chosen port back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(mListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(mListenFd, 256) != 0 ||
        getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("TestDataServer: cannot listen on 127.0.0.1");
    mPort = ntohs(address.sin_port);
    // The accept thread starts last, once the listening socket and both pipes it polls exist.
    mAcceptThread = std::thread(&TestDataServer::AcceptLoop, this);
}

TestDataServer::~TestDataServer()
{
    // Stop runs first so that no thread is still polling the pipes when they are closed.
    Stop();
    close(mStopPipe[0]);
    close(mStopPipe[1]);
    close(mReleasePipe[0]);
    close(mReleasePipe[1]);
}

std::string TestDataServer::Address() const
{
    return "127.0.0.1:" + std::to_string(mPort);
}

void TestDataServer::Stop()
{
    if (mStopped)
        return;
    mStopped = true;
    // The byte is never read: every poll on the pipe sees it from now on.
    const char stop = 1;
    // A stop byte that cannot be written would leave the joins below waiting forever, since the
    // threads end only on the stop pipe or a failure.
    if (write(mStopPipe[1], &stop, 1) != 1)
        std::abort();
    // The accept thread is joined first so that no connection thread is added after the swap
    // below.
    mAcceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The threads are joined outside the lock because each Serve takes mMutex before it ends.
        threads.swap(mConnectionThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
    // The listening socket is closed only after the accept thread has been joined, so accept never
    // sees a closed number.
    close(mListenFd);
    mListenFd = -1;
}

void TestDataServer::CloseConnections()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (int fd : mConnectionFds)
        shutdown(fd, SHUT_RDWR);
}

void TestDataServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{mListenFd, POLLIN, 0}, {mStopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        // A failed accept only sends the loop back to poll.
        const int fd = accept(mListenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        const int on = 1;
        // Disabling Nagle makes small replies, such as the 7 bytes of a split header, go out at
        // once.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::lock_guard<std::mutex> lock(mMutex);
        // mConnectionFds never shrinks, so its size gives each connection a distinct number
        // counting from 0.
        const int connection = static_cast<int>(mConnectionFds.size());
        mConnectionFds.push_back(fd);
        mConnectionThreads.emplace_back(&TestDataServer::Serve, this, fd, connection);
    }
}

bool TestDataServer::TakeFault(const std::string& text, FaultRule* rule)
{
    // The caller holds mMutex. Rules are tried in injection order, and an empty prefix matches
    // every request.
    for (auto it = mFaults.begin(); it != mFaults.end(); ++it) {
        if (text.compare(0, it->prefix.size(), it->prefix) != 0)
            continue;
        // A matching rule that still has skips uses one up, and the search goes on, so a later
        // rule with the same prefix may strike this same request.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        *rule = *it;
        mFaults.erase(it);
        return true;
    }
    return false;
}

void TestDataServer::Serve(int fd, int connection)
{
    ReceivedFrame frame;
    while (ReadServerFrame(fd, mStopPipe[0], &frame)) {
        // A payload with no zero byte is all request text, and its data stays empty.
        const size_t zero = frame.payload.find('\0');
        Request request;
        request.connection = connection;
        request.header = frame.header;
        request.headerBytes = frame.headerBytes;
        request.frameLength = frame.length;
        request.text = frame.payload.substr(0, zero);
        if (zero != std::string::npos)
            request.data = frame.payload.substr(zero + 1);

        FaultRule fault{"", Fault::kReply, 0, ""};
        bool faulty = false;
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mLogRequests)
                mRequests.push_back(request);
            faulty = TakeFault(request.text, &fault);
            // The five listed faults reply without carrying the request out; a write under
            // kCloseWithoutReply leaves the store as it was. The other faults run Answer, so the
            // store changes and only the sending differs.
            const bool carriedOut = !faulty || (fault.fault != Fault::kCloseWithoutReply &&
                                                fault.fault != Fault::kErrorReply &&
                                                fault.fault != Fault::kReply &&
                                                fault.fault != Fault::kRawBytes &&
                                                fault.fault != Fault::kStall);
            if (carriedOut)
                reply = Answer(request.text, request.data);
        }

        // Sending happens outside the lock, so a slow send, a stall or a held reply does not block
        // other connections or the test's calls.
        bool sent = true;
        if (!faulty) {
            sent = SendAllBytes(fd, MakeServerFrame(reply));
        } else {
            switch (fault.fault) {
            case Fault::kCloseWithoutReply:
                sent = false;
                break;
            case Fault::kErrorReply:
                sent = SendAllBytes(fd, MakeServerFrame(fault.text.empty() ? "ERROR injected fault"
                                                                           : fault.text));
                break;
            case Fault::kReply:
                sent = SendAllBytes(fd, MakeServerFrame(fault.text));
                break;
            case Fault::kRawBytes:
                sent = SendAllBytes(fd, fault.text);
                break;
            case Fault::kSplitHeader: {
                const std::string bytes = MakeServerFrame(reply);
                // Seven bytes is "CTR " and three more header bytes, so the client holds a partial
                // header.
                sent = SendAllBytes(fd, bytes.substr(0, 7));
                // The rest waits for the test's word, given once the client has
                // taken the first part: a pause, however long, can be over
                // before the client is scheduled, and then both parts arrive in
                // one read.
                sent = sent && WaitForRelease();
                sent = sent && SendAllBytes(fd, bytes.substr(7));
                break;
            }
            case Fault::kTwoFrames:
                // The request is carried out once, but its reply frame arrives twice back to back.
                sent = SendAllBytes(fd, MakeServerFrame(reply) + MakeServerFrame(reply));
                break;
            case Fault::kOversizedLength: {
                std::string bytes = MakeServerFrame(reply);
                // The announced length becomes kServerLargestFrame + 1, while only the real
                // reply's bytes follow the header.
                const std::string header = "CTR " + std::to_string(kServerLargestFrame + 1);
                bytes.replace(0, header.size() + 1, header + '\0');
                sent = SendAllBytes(fd, bytes);
                break;
            }
            case Fault::kMoreBytesThanAsked:
                sent = SendAllBytes(
                    fd, MakeServerFrame(reply + (fault.text.empty() ? std::string(16, 'X') : fault.text)));
                break;
            case Fault::kStall: {
                pollfd stop = {mStopPipe[0], POLLIN, 0};
                // Only the stop pipe is polled, so later frames from the client are never read
                // while the stall lasts.
                while (poll(&stop, 1, -1) < 0 && errno == EINTR) {
                }
                sent = false;
                break;
            }
            }
        }
        // A failed send, a close fault or a stall ends the connection.
        if (!sent)
            break;
    }
    // Closed here, by the thread that serves it, so that no other thread uses a
    // descriptor number after it is gone; CloseConnections only shuts it down.
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The entry becomes -1 rather than being removed, so connection numbers and
        // ConnectionCount still count the connections that are closed.
        std::replace(mConnectionFds.begin(), mConnectionFds.end(), fd, -1);
    }
    close(fd);
}

// Runs with mMutex held by Serve; the request's words are read by position, and a wrong word count
// falls through to the final error.
std::string TestDataServer::Answer(const std::string& text, const std::string& data)
{
    const std::vector<std::string> words = SplitRequestWords(text);
    const std::string verb = words.empty() ? std::string() : words[0];

    if (verb == "PortMode") {
        const std::string readPassword = words.size() > 1 ? AfterPrefix(words[1], "read=") : "";
        const std::string writePassword = words.size() > 2 ? AfterPrefix(words[2], "write=") : "";
        // Checking starts only once SetPasswords is called. A word without its "read=" or "write="
        // prefix counts as an empty password.
        if (mCheckPasswords && (readPassword != mReadPassword || writePassword != mWritePassword))
            return "Permission denied";
        return mPortModeReply;
    }
    if (verb == "PortAssignment")
        return mPortAssignmentReply;

    if (verb == "openfilebuffer" && words.size() == 3) {
        const std::string& name = words[1];
        // Any third word other than "1" opens for writing, which creates or empties the file, so
        // its reply size is 0.
        const bool forReading = words[2] == "1";
        if (forReading && mFiles.count(name) == 0)
            return "ERROR no such file: " + name;
        if (!forReading)
            mFiles[name].clear();
        const int handle = mNextHandle++;
        mOpenFiles[handle] = OpenFile{name, 0};
        // The reply is the handle and the file size: with next handle 1 and a 10-byte file for
        // reading, "1 10".
        return std::to_string(handle) + " " + std::to_string(mFiles[name].size());
    }

    // The handle is taken before the verb is known. A missing word gives -1 and a non-number gives
    // 0, and either fails unless such a handle was handed out.
    const int handle = static_cast<int>(ToNumber(words, 1));
    auto open = mOpenFiles.find(handle);
    if (verb == "readfilebuffer" || verb == "writefilebuffer" || verb == "seekfilebuffer" ||
        verb == "closefilebuffer") {
        if (open == mOpenFiles.end())
            return "ERROR bad handle";
        std::string& contents = mFiles[open->second.name];
        long long& position = open->second.position;
        if (verb == "readfilebuffer") {
            const long long asked = ToNumber(words, 2);
            if (asked < 0)
                return "ERROR bad count";
            const long long available = std::max(0LL, static_cast<long long>(contents.size()) - position);
            // Position 8 in 10 bytes with 5 asked gives 2 bytes and moves the position to 10; at
            // the end the reply is empty.
            const long long count = std::min(asked, available);
            std::string bytes = contents.substr(static_cast<size_t>(std::min<long long>(position, contents.size())),
                                                static_cast<size_t>(count));
            position += count;
            return bytes;
        }
        if (verb == "writefilebuffer") {
            if (static_cast<long long>(contents.size()) < position)
                contents.resize(static_cast<size_t>(position), '\0');
            // Bytes up to the end are overwritten and the rest inserted: "abcdef" at position 4
            // with "XYZ" becomes "abcdXYZ", the position becomes 7 and the reply is "3".
            contents.replace(static_cast<size_t>(position),
                             std::min(data.size(), contents.size() - static_cast<size_t>(position)), data);
            position += static_cast<long long>(data.size());
            return std::to_string(data.size());
        }
        if (verb == "seekfilebuffer") {
            const long long target = ToNumber(words, 2);
            // The end of the file itself is a valid target, and a missing position word gives -1,
            // which is refused.
            if (target < 0 || target > static_cast<long long>(contents.size()))
                return "ERROR bad position";
            position = target;
            return std::to_string(position);
        }
        // Closing drops only the handle; the file stays in the store.
        mOpenFiles.erase(open);
        return "closed";
    }

    if (verb == "getreadablefile" && words.size() >= 3) {
        // The first folder whose joined name is in the store wins: "x.txt" with "a;b" and only
        // "b/x.txt" stored gives "b/x.txt".
        for (const std::string& folder : SearchFolders(words[2])) {
            const std::string candidate = InFolder(folder, words[1]);
            if (mFiles.count(candidate) != 0)
                return candidate;
        }
        return "ERROR unable to find " + words[1];
    }
    if (verb == "getwritablefile" && words.size() >= 5) {
        // Only the first folder is used, and the file is not created. An existing file is an error
        // only when neither the silent nor the override word is "1".
        const std::string candidate = InFolder(SearchFolders(words[2])[0], words[1]);
        const bool silent = words[3] == "1";
        const bool override = words[4] == "1";
        if (mFiles.count(candidate) != 0 && !silent && !override)
            return "ERROR " + candidate + " already exists";
        return candidate;
    }
    if (verb == "domkdirpath" && words.size() >= 3) {
        const std::string folder = InFolder(SearchFolders(words[2])[0], words[1]);
        // Folders are only recorded for MadeFolders; the store is untouched.
        mMadeFolders.push_back(folder);
        return folder;
    }
    return "ERROR unknown request";
}

bool TestDataServer::WaitForRelease()
{
    pollfd fds[2] = {{mReleasePipe[0], POLLIN, 0}, {mStopPipe[0], POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Stop is checked before the release, so a stopping server does not send the rest.
        if (fds[1].revents != 0)
            return false;
        char byte;
        // Each wait takes one byte, so a release given before the first part went out is kept in
        // the pipe and lets this wait pass at once.
        return read(mReleasePipe[0], &byte, 1) == 1;
    }
}

void TestDataServer::ReleaseHeldReply()
{
    const char release = 1;
    // A lost release would hold the serving thread until the server stops.
    if (write(mReleasePipe[1], &release, 1) != 1)
        std::abort();
}

void TestDataServer::PutFile(const std::string& name, const std::string& contents)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Replaces the whole contents; handles already open keep their positions.
    mFiles[name] = contents;
}

bool TestDataServer::HasFile(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFiles.count(name) != 0;
}

std::string TestDataServer::FileContents(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFiles.find(name);
    return it == mFiles.end() ? std::string() : it->second;
}

std::vector<std::string> TestDataServer::MadeFolders() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMadeFolders;
}

void TestDataServer::SetPasswords(const std::string& readPassword, const std::string& writePassword)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCheckPasswords = true;
    mReadPassword = readPassword;
    mWritePassword = writePassword;
}

void TestDataServer::SetPortModeReply(const std::string& reply)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPortModeReply = reply;
}

void TestDataServer::SetPortAssignmentReply(const std::string& reply)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPortAssignmentReply = reply;
}

void TestDataServer::SetNextHandle(int handle)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mNextHandle = handle;
}

void TestDataServer::InjectFault(const std::string& requestPrefix, Fault fault, int skip,
                                 const std::string& text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFaults.push_back(FaultRule{requestPrefix, fault, skip, text});
}

std::vector<TestDataServer::Request> TestDataServer::Requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A copy is returned, so callers read it without holding the lock; RequestTexts and Count each
    // work on one such snapshot.
    return mRequests;
}

std::vector<std::string> TestDataServer::RequestTexts() const
{
    std::vector<std::string> texts;
    for (const Request& request : Requests())
        texts.push_back(request.text);
    return texts;
}

int TestDataServer::Count(const std::string& prefix) const
{
    int count = 0;
    for (const Request& request : Requests()) {
        if (request.text.compare(0, prefix.size(), prefix) == 0)
            ++count;
    }
    return count;
}

int TestDataServer::ConnectionCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Closed connections are counted too, since their entries stay as -1.
    return static_cast<int>(mConnectionFds.size());
}

void TestDataServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.clear();
}

void TestDataServer::SetRequestLog(bool on)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // With logging off, faults still strike, but Requests and Count see no new requests.
    mLogRequests = on;
}

} // namespace LumivexTest
