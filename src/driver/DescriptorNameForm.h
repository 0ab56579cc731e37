#pragma once

// The parts of a SIFT-family, dense SIFT or SURF descriptor name, read from
// its end by the form these names have:
//   SIFT family: <color model>[n<1 or 2 digits>](sift | g0sift .. g4sift)
//                or <color model>[n<1 or 2 digits>]fist
//   dense SIFT:  <color model>dift or <color model>dixt
//   SURF:        <color model>surf
// The engines read the same names by taking their tokens out wherever they
// stand (the first "sift", "fist", gamma token, "dift", "dixt" or "surf"),
// which reads a name of another form as some other name without a word
// ("rgbfistsift" as "rgbsift"). The settings check reads a name in this form
// and takes it only when its engine reads the same parts, so that what it
// accepts is what the run computes.

#include "pipeline/ExtractionNames.h"

#include <string>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

struct DescriptorNameForm
{
    std::string mColorModel;
    // SIFT family: the norm of the 'n' and digits, -1 without them; the
    // gamma token 0 to 4, -1 without one.
    int mNorm = -1;
    int mGamma = -1;
    // Dense SIFT: "dixt", which bins the gradient's angle itself.
    bool mBinsOrientation = false;

    bool operator==(const DescriptorNameForm& other) const
    {
        return mColorModel == other.mColorModel && mNorm == other.mNorm &&
               mGamma == other.mGamma && mBinsOrientation == other.mBinsOrientation;
    }
    bool operator!=(const DescriptorNameForm& other) const { return !(*this == other); }
};

// Reads a name of the SIFT family (ending in "sift" or "fist"), dense SIFT
// (ending in "dift" or "dixt") or SURF (ending in "surf") in the form above;
// the color model is whatever stands before the family's tokens, whether a
// model or not. False, with fault saying why for a message after the
// descriptor's name, for a name of another family.
bool ReadDescriptorNameForm(const std::string& name, Core::Feature::DescriptorFamily family,
                            DescriptorNameForm& form, std::string& fault);

// The same parts as the family's engine reads them from the name
// (ParseFISTDescriptorName, DenseSiftColorModel and DenseSiftBinsOrientation,
// SurfColorModel). For every name that ReadDescriptorNameForm reads with a
// color model read whole, the engines read the same parts today; the
// settings check compares the two all the same, so that the form and the
// engines cannot drift apart without a name being refused.
DescriptorNameForm EngineReadingOf(const std::string& name, Core::Feature::DescriptorFamily family);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
