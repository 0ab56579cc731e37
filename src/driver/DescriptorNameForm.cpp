/*
 * Reads a descriptor name into a DescriptorNameForm in two ways so the settings check can compare
 * them. ReadDescriptorNameForm strips the family's tokens from the end of the name, while
 * EngineReadingOf asks the family's own engine functions for the same parts. The caller chooses
 * the family, and a name whose ending does not fit it is refused with a fault text. Both readings
 * start from a default form, so any part a family lacks stays -1 or false on both sides.
 */
#include "driver/DescriptorNameForm.h"

#include "features/CalculateFISTDescriptors.h"
#include "features/CalculateSurfDescriptors.h"
#include "features/DenseSift.h"
#include "foundation/StringUtil.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

namespace {

using Core::Feature::DescriptorFamily;

// How many characters of the end of text are a norm, 'n' and one or two
// digits; 0 when it does not end in one. No color model ends in 'n' and a
// digit, so the two readings never compete.
std::string::size_type NormLength(const std::string& text)
{
    const std::string::size_type size = text.size();
    // For example, "rgbn12" gives 3 and "rgbn2" gives 2. The size test before each index keeps
    // short texts in range.
    if (size >= 3 && text[size - 3] == 'n' && IsDecimalDigit(text[size - 2]) && IsDecimalDigit(text[size - 1]))
        return 3;
    if (size >= 2 && text[size - 2] == 'n' && IsDecimalDigit(text[size - 1]))
        return 2;
    return 0;
}

// The SIFT family: <model>[n<d>|n<dd>](sift | g0sift .. g4sift), or
// <model>[n<d>|n<dd>]fist (the gamma tokens end in "sift").
bool ReadSiftFamilyName(const std::string& name, DescriptorNameForm& form)
{
    // Drops the four-character suffix; the caller has already checked the ending, so the name is
    // at least 4 long. For "rgbn2g3sift" the stem is "rgbn2g3".
    std::string stem = name.substr(0, name.size() - 4);
    const std::string::size_type size = stem.size();
    // A gamma token counts only before "sift": "rgbg3fist" keeps "rgbg3" as its color model.
    if (StringEndsWith(name, "sift") && size >= 2 && stem[size - 2] == 'g' &&
        stem[size - 1] >= '0' && stem[size - 1] <= '4') {
        form.mGamma = stem[size - 1] - '0';
        stem.erase(size - 2);
    }
    const std::string::size_type norm = NormLength(stem);
    if (norm > 0) {
        // The digits follow the 'n'. Continuing the example, "rgbn2g3" loses g3 (gamma 3) to
        // become "rgbn2"; with a norm length of 2, the substring from index 4 is "2", and the stem
        // becomes "rgb".
        form.mNorm = Oskavi::atoi(stem.substr(stem.size() - norm + 1));
        stem.erase(stem.size() - norm);
    }
    // Whatever remains, even an empty text, becomes the color model, so this reading never fails.
    form.mColorModel = stem;
    return true;
}

} // namespace

bool ReadDescriptorNameForm(const std::string& name, DescriptorFamily family,
                            DescriptorNameForm& form, std::string& fault)
{
    // Clears any parts left from an earlier use of the same form.
    form = DescriptorNameForm();
    switch (family) {
    case DescriptorFamily::Fist:
        if (StringEndsWith(name, "sift") || StringEndsWith(name, "fist"))
            return ReadSiftFamilyName(name, form);
        break;
    case DescriptorFamily::DenseSift:
        if (StringEndsWith(name, "dift") || StringEndsWith(name, "dixt")) {
            form.mColorModel = name.substr(0, name.size() - 4);
            // Both dense SIFT suffixes are four characters long, so one substr serves either.
            form.mBinsOrientation = StringEndsWith(name, "dixt");
            return true;
        }
        break;
    case DescriptorFamily::Surf:
        if (StringEndsWith(name, "surf")) {
            form.mColorModel = name.substr(0, name.size() - 4);
            return true;
        }
        break;
    default:
        break;
    }
    // Reached both by a name whose ending does not fit the family and by any family not handled
    // above.
    fault = "is no SIFT-family, dense SIFT or SURF name";
    return false;
}

// Checks nothing about the name's ending; each engine function reads whatever name it is given.
DescriptorNameForm EngineReadingOf(const std::string& name, DescriptorFamily family)
{
    DescriptorNameForm form;
    switch (family) {
    case DescriptorFamily::Fist: {
        const Core::Feature::FISTDescriptorName decoded =
            Core::Feature::ParseFISTDescriptorName(name);
        form.mColorModel = decoded.mColorModel;
        form.mNorm = decoded.mNorm;
        form.mGamma = decoded.mGamma;
        break;
    }
    case DescriptorFamily::DenseSift:
        form.mColorModel = Core::Feature::DenseSiftColorModel(name);
        form.mBinsOrientation = Core::Feature::DenseSiftBinsOrientation(name);
        break;
    case DescriptorFamily::Surf:
        form.mColorModel = Core::Feature::SurfColorModel(name);
        break;
    default:
        break;
    }
    return form;
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
