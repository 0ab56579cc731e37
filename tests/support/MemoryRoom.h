#pragma once

// Leaves the memory guard only so many bytes beside the blocks in use, for the
// life of the object: a block announced without being held (one byte of real
// memory) fills the allocator's books up to that room below its ceiling.

#include "arrays/ArraySystem.h"

#include <cstdint>
#include <cstdlib>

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

} // namespace LumivexTest
