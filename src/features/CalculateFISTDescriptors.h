#pragma once

// CalculateFISTDescriptors: the one entry for every descriptor of the SIFT
// family. The descriptor name is a small language:
//   [color model][n<digits>](sift | fist | g0sift .. g4sift)
// The gamma token selects a pre-processing of the 8-bit image (g0: the sRGB
// curve undone; g1/g2: then raised to 5/9 or 1/2 on the 0..255 scale; g3/g4:
// the same on the 0..1 scale and back to 0..255; none: the values as they
// are), the color model selects the channels (GetColorChannels), and a
// trailing 'n' with one or two digits selects the norm of the descriptor
// vectors (-1, Euclidean, without one). Every channel gives a block of 128
// values per point, computed by FISTDescriptor<4, 8>; the blocks, side by side
// in channel order, become the table's descriptor storage (one row per point).
//
// A color model that gives no channels is logged as an ERROR and leaves the
// table with descriptors of length 0 (one empty row per point); so does
// memory refused for the channels, without that ERROR (the allocator has
// said why).

#include "arrays/Array2dTem.h"
#include "features/GetColorChannels.h"
#include "features/PointDescriptorTable.h"
#include "foundation/Log.h"

#include <memory>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

void CalculateFISTDescriptors(Array::Array2dVec3UInt8* image, PointDescriptorTable* table,
                              std::string name);

// True when every character is a decimal digit (so also for the empty text).
bool StringIsFullyNumeric(std::string s);

// What a descriptor name asks for.
struct FISTDescriptorName
{
    // 0 to 4 for the tokens "g0sift" to "g4sift", -1 for none.
    int mGamma = -1;
    std::string mColorModel;
    int mNorm = -1;
    // Whether the name was long enough for its norm to be reported.
    bool mNormReported = false;
};

FISTDescriptorName ParseFISTDescriptorName(const std::string& name);

// A new double image of the 8-bit image after the gamma pre-processing, owned
// by the caller; null when it cannot be allocated.
Array::Array2dVec3Real64* MakeFISTWorkingImage(Array::Array2dVec3UInt8* image, int gamma);

// Installs the channel results (taking them over) as the table's descriptor
// storage: one result as it is, several side by side; when there are none, or
// one is missing, an empty storage of one row per point.
void InstallFISTDescriptors(PointDescriptorTable* table,
                            std::vector<Array::Array2dScalarReal64*>& results,
                            const std::string& colorModel, const std::string& name);

// The front end over any engine type that has the settings mUnweighted,
// mOutputScale and mNorm and DoCalculateFISTDescriptorsAndEat; the system uses
// FISTDescriptor<4, 8>.
template <class EngineT>
void CalculateFISTDescriptorsWith(Array::Array2dVec3UInt8* image, PointDescriptorTable* table,
                                  std::string name)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.CalculateFISTDescriptors");
    if (!image || !table) {
        LOG_ERROR(sLog, "CalculateFISTDescriptors: no " << (image ? "point table" : "image"));
        return;
    }
    EngineT engine;
    engine.mUnweighted = false;
    engine.mOutputScale = 512.0;
    engine.mNorm = -1;

    const FISTDescriptorName decoded = ParseFISTDescriptorName(name);
    std::unique_ptr<Array::Array2dVec3Real64> working(MakeFISTWorkingImage(image, decoded.mGamma));
    engine.mNorm = decoded.mNorm;
    if (decoded.mNormReported)
        LOG_DEBUG(sLog, "Set custom norm: " << engine.mNorm);

    std::vector<Array::Array2dScalarReal64*> channels;
    std::vector<Array::Array2dScalarReal64*> results;
    bool memoryRefused = !working;
    if (working)
        channels = GetColorChannels(working.get(), decoded.mColorModel, &memoryRefused);
    // Out of memory, already logged: no fault of the color model.
    if (memoryRefused)
        results.push_back(nullptr);
    // The working image goes before the first descriptor is computed, each
    // channel as soon as its descriptors are.
    working.reset();
    for (Array::Array2dScalarReal64* channel : channels)
        results.push_back(engine.DoCalculateFISTDescriptorsAndEat(channel, table));
    InstallFISTDescriptors(table, results, decoded.mColorModel, name);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
