/*
 * Sets up what every harness shares. LLVMFuzzerInitialize points the root log category at an
 * appender that formats each event and throws it away, with the priority at DEBUG. ScratchFolder
 * makes one folder per process under TMPDIR on first use and removes it at exit. WriteScratchFile
 * and ReadBufferOf turn fuzz bytes into a file and open it through the persistency layer. Touch
 * adds every value into a volatile sink, so each value really is read.
 */
#include "FuzzSupport.h"

#include "foundation/RepositoryInFileSystem.h"
#include "foundation/PersistencyFile.h"

#include <log4cpp/Category.hh>
#include <log4cpp/LayoutAppender.hh>
#include <log4cpp/PatternLayout.hh>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace LumivexFuzz {

namespace {

// Being volatile, every update is a real load and store that the compiler cannot remove, so a
// value passed to Touch is actually read.
volatile double gSink = 0;

// Formats every event and keeps nothing.
class DiscardingAppender : public log4cpp::LayoutAppender
{
public:
    DiscardingAppender() : log4cpp::LayoutAppender("LumivexFuzz.Discard") {}
    void close() override {}

protected:
    void _append(const log4cpp::LoggingEvent& event) override
    {
        // Adding the formatted length to the sink keeps the formatting from being optimized away.
        gSink = gSink + static_cast<double>(_getLayout().format(event).size());
    }
};

// The folder of this process's scratch files, made on first use and removed
// at exit (the name is never freed, so that it outlives the removal).
const std::string& ScratchFolder()
{
    // The lambda runs once, on the first call, through static initialization.
    static const std::string* sFolder = [] {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR gives "/tmp/lumivex-fuzz-XXXXXX". mkdtemp rewrites the six X's
        // in place, so it needs a writable buffer that ends in a zero byte.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumivex-fuzz-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
        // This handler runs only after initialization has finished, so calling ScratchFolder again
        // returns the stored name. The error_code overload of remove_all keeps a failed removal
        // from throwing during exit.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return new std::string(buffer.data());
    }();
    return *sFolder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* appender = new DiscardingAppender();
    auto* layout = new log4cpp::PatternLayout();
    // The program's layout without its time stamp, whose formatting would
    // cost more than most inputs take to read.
    layout->setConversionPattern("%-5p [%c %x] %m%n");
    appender->setLayout(layout);
    log4cpp::Category& root = log4cpp::Category::getRoot();
    // Removing the existing appenders leaves the discarding one as the only output. DEBUG lets
    // every message through.
    root.removeAllAppenders();
    root.setPriority(log4cpp::Priority::DEBUG);
    root.addAppender(appender);
    return 0;
}

std::string ScratchPath(const std::string& name)
{
    return ScratchFolder() + "/" + name;
}

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchPath(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path);
    // With no bytes, nothing is written and the file is left empty.
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose is checked as well, because buffered writes can fail only when they are flushed.
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::unique_ptr<Oskavi::Util::IOBuffer> ReadBufferOf(const std::string& path)
{
    // The unique_ptr takes ownership of the buffer the file returns.
    return std::unique_ptr<Oskavi::Util::IOBuffer>(
        Oskavi::Persistency::RepositoryGetFile(path, false, false).GetReadBuffer());
}

std::unique_ptr<Oskavi::Util::IOBuffer> ScratchReadBuffer(const std::string& name,
                                                          const std::uint8_t* data,
                                                          std::size_t size)
{
    return ReadBufferOf(WriteScratchFile(name, data, size));
}

void Touch(double value)
{
    gSink = gSink + value;
}

} // namespace LumivexFuzz
