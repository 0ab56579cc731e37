#pragma once

// The sample photographs of the benchmarks, each decoded once per run and
// shared by every benchmark that measures on it.

#include "arrays/Array2dTem.h"
#include "arrays/ReadImage.h"
#include "foundation/RepositoryInFileSystem.h"

#include <map>
#include <string>

namespace LumivexBench {

// The photograph `name` (e.g. "rocket.jpg") of the tests' data folder,
// decoded on first use and kept until the process ends; null when it cannot
// be read. Decoding is never part of a measured loop.
//
// The images are never deleted: the array registry that a deletion updates is
// itself a static that may be destroyed before this cache at exit.
inline Oskavi::Core::Array::Array2dVec3UInt8* SampleImage(const std::string& name)
{
    typedef Oskavi::Core::Array::Array2dVec3UInt8 Image;
    static std::map<std::string, Image*> sImages;
    auto found = sImages.find(name);
    if (found == sImages.end()) {
        Image* image = nullptr;
        Oskavi::Core::Array::ReadFile(
            image, Oskavi::Persistency::RepositoryGetFile(std::string(LUMIVEX_TEST_DATA) + "/" + name,
                                                          false, true));
        found = sImages.emplace(name, image).first;
    }
    return found->second;
}

} // namespace LumivexBench
