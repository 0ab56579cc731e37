/*
 * Turns a codebook mode text into a newly made quantizer, has it load its codebook from the
 * locator, and hands ownership to the caller. MakeQuantizer picks the type through a chain of
 * comparisons, and their order decides which type wins when modes overlap. SpatialQuantizerFactory
 * holds the result in a unique_ptr while SetCodebook runs, so an exception thrown during loading
 * frees the quantizer instead of leaking it.
 */
#include "encoders/SpatialQuantizerFactory.h"

#include "encoders/ClosestWordsQuantizer.h"
#include "encoders/FisherQuantizer.h"
#include "encoders/HardQuantizer.h"
#include "encoders/SDCQuantizer.h"
#include "encoders/UncertaintyQuantizer.h"
#include "encoders/VLADQuantizer.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// The quantizer of the mode, without its codebook; null for "kdhard" (logged)
// and for modes that have none.
SpatialQuantizer* MakeQuantizer(const std::string& mode, const std::string& pyramid, int border,
                                log4cpp::Category& log)
{
    if (mode == "fisher")
        return new FisherQuantizer(pyramid, border);
    if (mode == "kdhard") {
        LOG_ERROR(log, "Option not compiled in: kdhard");
        return nullptr;
    }
    if (mode == "closestword")
        return new ClosestWordsQuantizer(1);
    if (mode == "closestword5")
        return new ClosestWordsQuantizer(5);
    if (mode == "unc")
        return new UncertaintyQuantizer(pyramid, border);
    if (mode == "hard")
        return new HardQuantizer(pyramid, border);
    // This test comes before the prefix rule below, so the exact mode "sig2" becomes a normalising
    // VLADQuantizer, while any other text beginning with "sig", such as "sig1", falls through to
    // SDCQuantizer.
    if (mode == "sig2")
        return new VLADQuantizer(pyramid, border, true);
    if (StringStartsWith(mode, "sig") || StringStartsWith(mode, "sdc") ||
        StringStartsWith(mode, "mdc"))
        return new SDCQuantizer(pyramid, border, mode);
    return nullptr;
}

} // namespace

SpatialQuantizer* SpatialQuantizerFactory(const std::string& mode, const std::string& pyramid,
                                          int border, Persistency::CodebookLocator& locator)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.SpatialQuantizerFactory");
    std::unique_ptr<SpatialQuantizer> quantizer(MakeQuantizer(mode, pyramid, border, sLog));
    // A null quantizer (an unknown mode or "kdhard") skips SetCodebook and comes back as null.
    if (quantizer)
        quantizer->SetCodebook(locator);
    return quantizer.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
