#pragma once

// ComputeRegionDescriptor: one region descriptor of one square patch, chosen
// by name: a color histogram ("rgbhistogram", "opponenthistogram",
// "nrghistogram", "transformedcolorhistogram", "huehistogram"), the color
// moments ("colormoments") or the color moment invariants
// ("colormomentinvariants").
//
// The histograms have B bins per channel, B the option descriptorBinCount of
// the process-wide option table; the hue histogram has 37 bins when B is 15
// and B otherwise. Each channel's bins are normalised to sum 1 (left at zero
// when no pixel reached a bin) and appended in channel order. The two moment
// descriptors are computed on the patch resampled to 61 x 61 pixels with
// channel values scaled to 0 ... 1: 30 moments and 24 invariants.
//
// What this prints goes to the standard streams directly: an opponent channel
// without any pixel in range is reported on standard output and its plane is
// dumped to "outlier.raw" in the working folder, for debugging.

#include "arrays/Array2dTem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// More bins than this per channel are refused: no patch has pixels for them,
// and each point's descriptor would take megabytes.
constexpr int kMaxRegionBinCount = 1 << 20;

// The option descriptorBinCount read as a decimal integer: 0 for a text
// without a number, -1 when the option table does not hold the option.
int GetRegionDescriptorBinCount();

// True for the five histogram names, whose length depends on the bin count.
bool IsRegionHistogramName(const std::string& name);

// True when the bin count can size the histograms of `name`; for a histogram
// name a count below 0 or above kMaxRegionBinCount is refused with an ERROR
// on "Core.Feature.ComputeRegionDescriptor". Names without bins accept any.
bool CheckRegionBinCount(const std::string& name, int binCount);

// The number of values ComputeRegionDescriptor appends for `name` with the
// given bin count, or -1 for a name it does not know.
std::int64_t RegionDescriptorLength(const std::string& name, int binCount);

// Reports an unknown descriptor name ("[ERROR] Invalid descriptor name: " and
// the name on standard error) and throws the text "Invalid descriptor name".
[[noreturn]] void RejectRegionDescriptorName(const std::string& name);

// Scratch storage of ComputeRegionDescriptor: the patch's channels, derived
// planes and circular masks, kept from one patch to the next so that a loop
// over many points allocates only when a patch is larger than those before
// (or of another side, for the mask). One per thread; the results do not
// depend on it.
class RegionDescriptorBuffers
{
public:
    RegionDescriptorBuffers();
    ~RegionDescriptorBuffers();
    RegionDescriptorBuffers(const RegionDescriptorBuffers&) = delete;
    RegionDescriptorBuffers& operator=(const RegionDescriptorBuffers&) = delete;

    struct Storage;
    Storage& Get() { return *mStorage; }

private:
    std::unique_ptr<Storage> mStorage;
};

// Appends the descriptor `name` of the patch (8-bit RGB, only read) to out.
// With circular set only the pixels of the disc CreateCircleMask(width) count;
// the patch must then be square, else "[ERROR] Using circularMask on a
// non-square source!" goes to standard error and that text (without the
// prefix) is thrown. An unknown name is rejected as RejectRegionDescriptorName
// says. x and y, the point's position, appear only in the outlier report. A
// missing patch or a bin count that CheckRegionBinCount refuses is logged at
// ERROR and appends nothing.
//
// This form reads the bin count from the option table on every call.
void ComputeRegionDescriptor(std::vector<double>& out, Array::Array2dVec3UInt8* patch,
                             const std::string& name, bool circular, int x, int y);
// The same with a bin count read by the caller, once for many patches.
void ComputeRegionDescriptor(std::vector<double>& out, Array::Array2dVec3UInt8* patch,
                             const std::string& name, bool circular, int x, int y, int binCount);
// The same with scratch storage kept by the caller across patches.
void ComputeRegionDescriptor(std::vector<double>& out, Array::Array2dVec3UInt8* patch,
                             const std::string& name, bool circular, int x, int y, int binCount,
                             RegionDescriptorBuffers& buffers);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
