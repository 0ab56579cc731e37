#pragma once

// Color values tagged with their color model, and the conversions between the
// seven models. Color::Convert runs a fixed chain of conversion steps for every
// pair of models; the ten Col*2* functions are those steps.
//
// Two CMY scales stand side by side: ColCMY2XYZ and ColXYZ2CMY take CMY as 255
// minus RGB, while every chain with a complement step (RGB <-> CMY among them)
// takes it as 1.0 minus RGB. Stored results depend on both, so neither is
// brought in line with the other.

#include "arrays/Vec3Real64.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Array {
namespace Element {

enum ColorModel : std::int32_t {
    RGB = 0,
    CMY = 1,
    XYZ = 2,
    Lab = 3,
    Luv = 4,
    LinearOpponent = 5,
    HSI = 6
};

class Color
{
public:
    Color() : mValue(), mModel(RGB) {}
    Color(const Vec3Real64& value, ColorModel model) : mValue(value), mModel(model) {}

    // This color in the target model; a model outside RGB..HSI on either side
    // gives (0, 0, 0) in RGB.
    Color Convert(ColorModel target) const;

    Vec3Real64 mValue;
    ColorModel mModel;
};

// XYZ is scaled so that Y is 100 for white; RGB white (255, 255, 255) gives
// (95.045385, 99.99978, 108.87531). Lab and Luv use the white (95, 100, 108.9).
Vec3Real64 ColRGB2XYZ(const Vec3Real64& rgb);
Vec3Real64 ColXYZ2RGB(const Vec3Real64& xyz);
Vec3Real64 ColCMY2XYZ(const Vec3Real64& cmy);
Vec3Real64 ColXYZ2CMY(const Vec3Real64& xyz);
Vec3Real64 ColLab2XYZ(const Vec3Real64& lab);
Vec3Real64 ColXYZ2Lab(const Vec3Real64& xyz);
Vec3Real64 ColXYZ2Luv(const Vec3Real64& xyz);
Vec3Real64 ColLuv2XYZ(const Vec3Real64& luv);
// Hue in radians in [0, 6.2831853072] (0 only for grays), saturation 0..1,
// intensity in the units of the RGB values.
Vec3Real64 ColRGB2HSI(const Vec3Real64& rgb);
Vec3Real64 ColHSI2RGB(const Vec3Real64& hsi);

} // namespace Element
} // namespace Array
} // namespace Core
} // namespace Oskavi
