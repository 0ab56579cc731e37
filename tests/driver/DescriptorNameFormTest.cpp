/*
 * Tests the reading of descriptor names into a color model, norm, gamma and bins-orientation flag
 * by ReadDescriptorNameForm, compared with what EngineReadingOf gives for the same name. The
 * family is first found from the name with DescriptorFamilyOf and is then passed to both readers.
 * Names of the proper form must be read the same way by both, with a model that IsWholeColorModel
 * accepts. Names of another form must be read as written, with a model that is not whole. Names
 * passed with the wrong family must fail with a set fault text.
 */
#include "driver/DescriptorNameForm.h"

#include "features/GetColorChannels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Oskavi::Core::Feature::DescriptorFamily;
using Oskavi::Core::Feature::DescriptorFamilyOf;
using Oskavi::Sandbox::Yorn::DescriptorNameForm;
using Oskavi::Sandbox::Yorn::EngineReadingOf;
using Oskavi::Sandbox::Yorn::ReadDescriptorNameForm;

// Builds an expected form. By the cases below, -1 for norm or gamma means the name carries none,
// and bins is true only for the "dixt" names.
DescriptorNameForm Form(const char* model, int norm = -1, int gamma = -1, bool bins = false)
{
    DescriptorNameForm form;
    form.mColorModel = model;
    form.mNorm = norm;
    form.mGamma = gamma;
    form.mBinsOrientation = bins;
    return form;
}

// Every name of the proper form: the form reads the parts written in it, its
// engine reads the very same parts, and the model is one read whole.
TEST(DescriptorNameForm, EnginesReadTheNamesOfTheFormAsTheFormDoes)
{
    // A long tunechan model with commas and m-prefixed numbers. It is used as the whole model of t
    // + "sift", so it must pass through the readers unsplit.
    const std::string t =
        "tunechan-seed1,2,0-seed1,m2,1-seed1,m2,2-seed2,1,m2-seed2,m1,m2-seed2,m2,m1-";
    struct Case
    {
        std::string name;
        DescriptorNameForm form;
    };
    // Worked cases: "transformedcolorn2g1sift" gives model "transformedcolor", norm 2 and gamma 1.
    // Both "tn05sift" and "tn5sift" give norm 5. In "tunechan-nr-ng-nbg1sift" only the trailing g1
    // is taken as gamma, and the "n" parts stay in the model.
    const Case cases[] = {
        {"sift", Form("")},
        {"fist", Form("")},
        {"nosift", Form("no")},
        {"nofist", Form("no")},
        {"opponentsift", Form("opponent")},
        {"opponentfist", Form("opponent")},
        {"rgsift", Form("rg")},
        {"wsift", Form("w")},
        {"csift", Form("c")},
        {"hsvsift", Form("hsv")},
        {"transformedcolorsift", Form("transformedcolor")},
        {"transformedcolorn2g1sift", Form("transformedcolor", 2, 1)},
        {"rgbsift", Form("rgb")},
        {"extopponentsift", Form("extopponent")},
        {"exopponentfist", Form("exopponent")},
        {"n2fist", Form("", 2)},
        {"opponentn12fist", Form("opponent", 12)},
        {"tsift", Form("t")},
        {"tn05sift", Form("t", 5)},
        {"tn5sift", Form("t", 5)},
        {"g0sift", Form("", -1, 0)},
        {"g4sift", Form("", -1, 4)},
        {"n2sift", Form("", 2)},
        {"n99sift", Form("", 99)},
        {"n0g2sift", Form("", 0, 2)},
        {"rgbn12g3sift", Form("rgb", 12, 3)},
        {"opponentn2sift", Form("opponent", 2)},
        {"opponentn3g1sift", Form("opponent", 3, 1)},
        {"nog0sift", Form("no", -1, 0)},
        {"non1sift", Form("no", 1)},
        {"tunergb0x1x0sift", Form("tunergb0x1x0")},
        {"tunergb1x0x0x0x0x0x1n12g4sift", Form("tunergb1x0x0x0x0x0x1", 12, 4)},
        {"tunergb0x0x1+1x0x0x0x0x0x1fist", Form("tunergb0x0x1+1x0x0x0x0x0x1")},
        {"tunergb1.5e1x-2n3sift", Form("tunergb1.5e1x-2", 3)},
        {"tunechan-r-o1-sift", Form("tunechan-r-o1-")},
        {"tunechan-r-o1-n2sift", Form("tunechan-r-o1-", 2)},
        {"tunechan-seed1,m2,0-sift", Form("tunechan-seed1,m2,0-")},
        {"tunechan-nr-ng-nbg1sift", Form("tunechan-nr-ng-nb", -1, 1)},
        {"tunechan-gsift", Form("tunechan-g")},
        {"tunechan-gyfist", Form("tunechan-gy")},
        {"tunechan-seed1,2,3n4sift", Form("tunechan-seed1,2,3", 4)},
        {t + "sift", Form(t.c_str())},
        {"dift", Form("")},
        {"dixt", Form("", -1, -1, true)},
        {"opponentdixt", Form("opponent", -1, -1, true)},
        {"rgbdift", Form("rgb")},
        {"transformedcolordift", Form("transformedcolor")},
        {"tdixt", Form("t", -1, -1, true)},
        {"tunechan-r-seed1,m2,0-dixt", Form("tunechan-r-seed1,m2,0-", -1, -1, true)},
        {"tunergb1x0x0dift", Form("tunergb1x0x0")},
        {"surf", Form("")},
        {"rgbsurf", Form("rgb")},
        {"opponentsurf", Form("opponent")},
        {"transformedcolorsurf", Form("transformedcolor")},
        {"tunechan-b-g-rsurf", Form("tunechan-b-g-r")},
        {"tunergb1x1x1surf", Form("tunergb1x1x1")},
    };
    // The same three checks run on every case. The family comes from the name itself, so these
    // cases never test a family mismatch.
    for (const Case& c : cases) {
        const DescriptorFamily family = DescriptorFamilyOf(c.name);
        DescriptorNameForm form;
        std::string fault;
        // ASSERT ends the test on a failed read, because the comparisons below would otherwise run
        // against a default form. The fault text is printed to show why the read failed.
        ASSERT_TRUE(ReadDescriptorNameForm(c.name, family, form, fault)) << c.name << ": " << fault;
        EXPECT_EQ(form, c.form) << c.name << ": " << form.mColorModel << " " << form.mNorm << " "
                                << form.mGamma << " " << form.mBinsOrientation;
        // The engine's reading must equal the expected form, the same as the form reader's result.
        const DescriptorNameForm read = EngineReadingOf(c.name, family);
        EXPECT_EQ(read, c.form) << c.name << ": " << read.mColorModel << " " << read.mNorm << " "
                                << read.mGamma << " " << read.mBinsOrientation;
        // Only the model from the form reader is checked here, since the line above has already
        // made the engine's reading equal to it.
        EXPECT_TRUE(Oskavi::Core::Feature::IsWholeColorModel(form.mColorModel)) << c.name;
    }
}

// Names of another form: the engines take their tokens out wherever they
// stand and read these as other names; the form reads what is written, a
// model that is none (so the settings check refuses them).
TEST(DescriptorNameForm, NamesOfAnotherFormAreReadAsWrittenNotAsTheEnginesRead)
{
    struct Case
    {
        const char* name;
        DescriptorNameForm form;
        DescriptorNameForm engine;
    };
    // Here the two readers differ. For "g0siftg1sift" the form reader takes the trailing g1 as
    // gamma and keeps "g0sift" as the model, while the engine gives gamma 0 and an empty model.
    // For "g5sift" both leave "g5" as the model and set no gamma.
    const Case cases[] = {
        {"fistsift", Form("fist"), Form("")},
        {"siftfist", Form("sift"), Form("")},
        {"rgbfistsift", Form("rgbfist"), Form("rgb")},
        {"g0siftsift", Form("g0sift"), Form("", -1, 0)},
        {"g0siftg1sift", Form("g0sift", -1, 1), Form("", -1, 0)},
        {"g1siftg0sift", Form("g1sift", -1, 0), Form("", -1, 0)},
        {"rgbg3siftg1sift", Form("rgbg3sift", -1, 1), Form("rgb", -1, 1)},
        {"n23n1sift", Form("n23", 1), Form("", 23)},
        {"g5sift", Form("g5"), Form("g5")},
        {"diftdixt", Form("dift", -1, -1, true), Form("", -1, -1, true)},
        {"dixtdift", Form("dixt"), Form("", -1, -1, true)},
        {"rgbdixtdift", Form("rgbdixt"), Form("rgb", -1, -1, true)},
        {"dixtrgbdift", Form("dixtrgb"), Form("rgb")},
        {"surfrgbsurf", Form("surfrgb"), Form("rgbsurf")},
    };
    for (const Case& c : cases) {
        const DescriptorFamily family = DescriptorFamilyOf(c.name);
        DescriptorNameForm form;
        std::string fault;
        ASSERT_TRUE(ReadDescriptorNameForm(c.name, family, form, fault)) << c.name;
        EXPECT_EQ(form, c.form) << c.name << ": " << form.mColorModel;
        // Unlike the first test, the engine reading gets its own expected value here.
        EXPECT_EQ(EngineReadingOf(c.name, family), c.engine) << c.name;
        // A model that is not whole is what lets a later settings check refuse these names, even
        // though the read itself succeeds.
        EXPECT_FALSE(Oskavi::Core::Feature::IsWholeColorModel(form.mColorModel)) << c.name;
    }
}

// Other families' names are not read as names of the family asked for.
TEST(DescriptorNameForm, NamesTheFormDoesNotRead)
{
    struct Case
    {
        const char* name;
        DescriptorFamily family;
        const char* fault;
    };
    // Each name ends in a family other than the one passed, so the read fails with the same fault
    // text in all three cases.
    const Case cases[] = {
        {"rgbsurf", DescriptorFamily::Fist, "is no SIFT-family, dense SIFT or SURF name"},
        {"rgbsift", DescriptorFamily::Surf, "is no SIFT-family, dense SIFT or SURF name"},
        {"rgbhistogram", DescriptorFamily::Region, "is no SIFT-family, dense SIFT or SURF name"},
    };
    for (const Case& c : cases) {
        DescriptorNameForm form;
        std::string fault;
        // On failure the reader returns false and writes the reason into fault. That text is then
        // compared word for word.
        EXPECT_FALSE(ReadDescriptorNameForm(c.name, c.family, form, fault)) << c.name;
        EXPECT_EQ(fault, c.fault) << c.name;
    }
}

} // namespace
