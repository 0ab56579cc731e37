// Descriptor names, as the pipeline reads them: the whole name handed to
// GetColorChannels as a color model (and to IsWholeColorModel, whose whole
// models must give channels), the name read in its family's form and by its
// engine (which must agree where the model is read whole), and the name as
// --descriptor through ComputeDescriptors, whose family front ends take their
// tokens off and pass the rest to GetColorChannels, on a small image with a
// few points. Texts thrown for names no descriptor knows are caught as the
// driver catches them.

#include "FuzzSupport.h"

#include "driver/DescriptorNameForm.h"
#include "driver/mainPointDescriptor.h"
#include "features/GetColorChannels.h"
#include "features/PointDescriptorTable.h"
#include "foundation/CmdOptions.h"
#include "foundation/PropertySet.h"
#include "pipeline/ExtractionNames.h"
#include "pipeline/InterestPointFeature.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace {

using Oskavi::Core::Array::Array2dVec3UInt8;
using Oskavi::Core::Feature::PointDescriptorTable;

// Dark and saturated pixels included, where the color models divide by sums
// and differences of the values.
Array2dVec3UInt8* MakeImage()
{
    auto* image = new Array2dVec3UInt8(24, 20, 0, 0);
    for (std::int64_t y = 0; y < image->Height(); ++y) {
        unsigned char* row = image->RowPtr(y);
        for (std::int64_t x = 0; x < image->Width(); ++x) {
            row[3 * x] = static_cast<unsigned char>((x * 37 + y * 11) % 256);
            row[3 * x + 1] = static_cast<unsigned char>(x < 4 ? 0 : (x * y * 13) % 256);
            row[3 * x + 2] = static_cast<unsigned char>(y < 3 ? 255 : (y * 53) % 256);
        }
    }
    return image;
}

void TouchTable(const PointDescriptorTable& table)
{
    const int length = table.GetDescriptorLength();
    for (int i = 0; i < table.GetSize(); ++i) {
        LumivexFuzz::Touch(table.X()[i] + table.Y()[i] + table.Scale()[i]);
        const double* descriptor = table.Descriptors().GetVectorData(i);
        for (int k = 0; k < length; ++k)
            LumivexFuzz::Touch(descriptor[k]);
    }
}

// What every input shares, made once: the option table as the driver builds
// it (some descriptors read their options from the process-wide table), the
// settings copied from it, and the image.
struct Setting
{
    Setting()
    {
        Oskavi::CmdOptions* options = Oskavi::CmdOptions::GetInstance();
        Oskavi::Sandbox::Yorn::RegisterOptions(*options);
        mSettings = Oskavi::Sandbox::Yorn::CopyOptions(*options);
        mSettings.Add("ds_scales", "4-4+6-2");
        mSettings.Add("noRandomizeSeed", "1");
        mImage.reset(MakeImage());
    }

    Oskavi::Util::PropertySet mSettings;
    std::unique_ptr<Array2dVec3UInt8> mImage;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting sSetting;
    Array2dVec3UInt8* image = sSetting.mImage.get();
    const std::string name(reinterpret_cast<const char*>(data), size);

    std::string fault;
    const bool whole = Oskavi::Core::Feature::IsWholeColorModel(name, &fault);
    for (char c : fault)
        LumivexFuzz::Touch(c);
    std::size_t planes = 0;
    for (Oskavi::Core::Array::Array2dScalarReal64* plane :
         Oskavi::Core::Feature::GetColorChannels(image, name)) {
        LumivexFuzz::TouchArray(plane);
        delete plane;
        ++planes;
    }
    // The settings check takes a model read whole as one that gives channels;
    // on an image this small no plane is refused for memory.
    if (whole && planes == 0)
        __builtin_trap();

    // A name read in its family's form with a model read whole is read the
    // same by its engine, so the settings check never refuses such a name
    // for their disagreement.
    const Oskavi::Core::Feature::DescriptorFamily family =
        Oskavi::Core::Feature::DescriptorFamilyOf(name);
    Oskavi::Sandbox::Yorn::DescriptorNameForm form;
    std::string nameFault;
    if (Oskavi::Sandbox::Yorn::ReadDescriptorNameForm(name, family, form, nameFault) &&
        Oskavi::Core::Feature::IsWholeColorModel(form.mColorModel) &&
        Oskavi::Sandbox::Yorn::EngineReadingOf(name, family) != form)
        __builtin_trap();

    Oskavi::Util::PropertySet properties = sSetting.mSettings;
    properties.Add("descriptor", name);
    Oskavi::Core::Feature::InterestPointFeature feature(properties);
    PointDescriptorTable* table =
        new PointDescriptorTable(Oskavi::Core::Feature::FeatureDefinition("harrislaplace"));
    table->AddPoint(11.5, 9.0, 2.0, 0.0, 0.001);
    table->AddPoint(3.0, 4.0, 1.2, 0.0, 0.002);
    table->AddPoint(20.0, 17.0, 3.5, 0.0, 0.003);
    try {
        feature.ComputeDescriptors(table, image, name);
    } catch (const char*) {
    } catch (const std::exception&) {
    }
    const std::unique_ptr<PointDescriptorTable> described(table);
    if (described)
        TouchTable(*described);
    return 0;
}
