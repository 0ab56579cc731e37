#include "features/CalculateFISTDescriptors.h"

#include "arrays/ArrayCreate.h"
#include "arrays/PixelArithmetic.h"
#include "arrays/sRGB2RGB.h"
#include "features/ChannelDescriptors.h"
#include "features/DescriptorName.h"
#include "features/FISTDescriptor.h"
#include "foundation/StringUtil.h"

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Matrix;

// The gamma tokens in the order in which they are looked for: the first that
// occurs anywhere in the name decides.
const char* const sGammaTokens[5] = {"g0sift", "g1sift", "g2sift", "g3sift", "g4sift"};

} // namespace

bool StringIsFullyNumeric(std::string s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

FISTDescriptorName ParseFISTDescriptorName(const std::string& name)
{
    FISTDescriptorName decoded;
    for (int k = 0; k < 5 && decoded.mGamma < 0; ++k)
        if (name.find(sGammaTokens[k]) != std::string::npos)
            decoded.mGamma = k;

    // The gamma tokens go first, so that "sift" is never cut out of one.
    std::string model = name;
    for (const char* token : sGammaTokens)
        model = EraseFirstToken(model, token);
    model = EraseFirstToken(model, "sift");
    model = EraseFirstToken(model, "fist");

    // A trailing 'n' and one digit, then (on what is left) 'n' and two.
    decoded.mNormReported = model.size() >= 2;
    std::string::size_type size = model.size();
    if (size >= 2 && model[size - 2] == 'n' && StringIsFullyNumeric(model.substr(size - 1))) {
        decoded.mNorm = Oskavi::atoi(model.substr(size - 1));
        model.erase(size - 2);
    }
    size = model.size();
    if (size >= 3 && model[size - 3] == 'n' && StringIsFullyNumeric(model.substr(size - 2))) {
        decoded.mNorm = Oskavi::atoi(model.substr(size - 2));
        model.erase(size - 3);
    }
    decoded.mColorModel = model;
    return decoded;
}

Array::Array2dVec3Real64* MakeFISTWorkingImage(Array::Array2dVec3UInt8* image, int gamma)
{
    using Array::Element::Vec3Real64;
    if (gamma < 0)
        return MakeDoubleImage(image);
    std::unique_ptr<Array::Array2dVec3Real64> working(
        Array::ArrayClone<Array::Array2dVec3Real64>(image));
    if (!working->Data() && working->Width() > 0 && working->Height() > 0)
        return nullptr;
    Array::Array2dVec3Real64* w = working.get();
    Array::sRGB2RGB(w, image);
    // g3 and g4 are g1 and g2 taken on the 0 to 1 scale and brought back to
    // 255: 255 (v / 255)^e = 255^(1 - e) v^e, a constant factor (255^(4/9),
    // 255^(1/2)) on every gradient, which the normalisation takes out. So
    // g3sift writes g1sift's bytes and g4sift g2sift's, except where a
    // window's sum is at most 0.0001 in one of the two and is left
    // unnormalised there (FISTDescriptor::NormFactor).
    const double exponent = gamma == 1 || gamma == 3 ? 0.5555555555555556 : 0.5;
    if (gamma == 1 || gamma == 2) {
        Array::Pow(w, w, exponent);
    } else if (gamma == 3 || gamma == 4) {
        const double toUnit = 0.00392156862745098;
        Array::MulVal(w, w, Vec3Real64(toUnit, toUnit, toUnit));
        Array::Pow(w, w, exponent);
        Array::MulVal(w, w, Vec3Real64(255.0, 255.0, 255.0));
    }
    return working.release();
}

void InstallFISTDescriptors(PointDescriptorTable* table, std::vector<Matrix*>& results,
                            const std::string& colorModel, const std::string& name)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.CalculateFISTDescriptors");
    if (results.empty())
        LOG_ERROR(sLog, "Unknown color model '" << StringShownInMessage(colorModel)
                                                << "' in descriptor '" << StringShownInMessage(name)
                                                << "': no channels, so the " << table->GetSize()
                                                << " points keep empty descriptors");
    SetChannelDescriptors(table, results);
}

void CalculateFISTDescriptors(Array::Array2dVec3UInt8* image, PointDescriptorTable* table,
                              std::string name)
{
    CalculateFISTDescriptorsWith<FISTDescriptor<4, 8>>(image, table, name);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
