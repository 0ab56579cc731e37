#pragma once

// Leaves the memory guard only so many bytes beside the blocks in use, for the
// life of the object: a block announced without being held (one byte of real
// memory) fills the allocator's books up to that room below its ceiling.

#include "arrays/ArraySystem.h"
#include "support/LogCapture.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace LumivexTest {

class MemoryRoom
{
public:
    explicit MemoryRoom(std::uint64_t room)
        : mToken(static_cast<unsigned char*>(std::malloc(1)))
    {
        Oskavi::Core::Array::ArraySystem& system = Oskavi::Core::Array::ArraySystem::Instance();
        mAnnounced = Oskavi::Core::Array::ArraySystem::CeilingBytes() - system.BytesInUse() - room;
        system.External(mAnnounced, mToken);
    }
    ~MemoryRoom()
    {
        Oskavi::Core::Array::ArraySystem::Instance().Deallocate(mToken, mAnnounced);
    }
    MemoryRoom(const MemoryRoom&) = delete;
    MemoryRoom& operator=(const MemoryRoom&) = delete;

private:
    unsigned char* mToken;
    std::uint64_t mAnnounced;
};

// The ERROR messages of a capture other than the allocator's refusals
// ("Couldn't allocate ..."): when memory runs out under a MemoryRoom, any
// such message would blame something other than memory.
inline std::vector<std::string> ErrorsBesideRefusals(const LogCapture& log)
{
    std::vector<std::string> others;
    for (const std::string& error : log.Of("ERROR"))
        if (error.rfind("Oskavi.Core.Array.ArraySystem: Couldn't allocate ", 0) != 0)
            others.push_back(error);
    return others;
}

} // namespace LumivexTest
