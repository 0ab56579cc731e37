/*
 * Converts three-component color values between seven models by composing fixed steps.
 * Color::Convert rejects out-of-range models and returns the color unchanged when the source and
 * target match. Otherwise ConvertValue picks a chain, which always passes through XYZ on the way
 * to or from Lab and Luv, and through RGB on the way to or from HSI. The public Col*2* functions
 * serve both as steps of those chains and as calls of their own; the helpers here supply the Lab
 * curve pieces, the 1.0-scale complement and the linear opponent matrices. No state is kept: every
 * function is a pure computation on doubles.
 */
#include "arrays/Color.h"

#include <algorithm>
#include <cmath>

namespace Oskavi {
namespace Core {
namespace Array {
namespace Element {

namespace {

// Every sum of products below is evaluated left to right in the order written;
// stored descriptors depend on the exact rounding.

double LabCurve(double t)
{
    // Above the threshold this is the cube root, below it a straight line. ColXYZ2Lab applies it
    // to X, Y and Z divided by the white, and InverseLabCurve undoes each piece.
    return t > 0.008856 ? std::pow(t, 0.3333333333333333) : 7.787 * t + 0.13793103448275862;
}

double Lightness(double yr)
{
    // The L component, with the same threshold as LabCurve. A ratio yr of 1 gives 116 * 1 - 16 =
    // 100.
    return yr > 0.008856 ? 116 * std::pow(yr, 0.3333333333333333) - 16 : 903.3 * yr;
}

// Y from the lightness, as the inverse of Lightness.
double YFromLightness(double l, double fy)
{
    // The choice is made on l, not on fy. Above the cut, fy cubed is scaled to 100; below it, l is
    // divided back by 903.3 and scaled, so l 100 with fy 1 gives Y 100.
    return l > 7.999625 ? 100 * std::pow(fy, 3.0) : l / 903.3 * 100;
}

double InverseLabCurve(double f, double white)
{
    // The threshold is on f itself. Below it, the linear piece of LabCurve is undone and
    // multiplied by the white, so an f equal to the offset gives 0.
    return f > 0.206893 ? white * std::pow(f, 3.0) : (f - 0.13793103448275862) / 7.787 * white;
}

Vec3Real64 Complement(const Vec3Real64& v)
{
    // The complement on the 1.0 scale, used by every chain step between RGB and CMY and by the CMY
    // legs to LinearOpponent and HSI.
    return Vec3Real64(1.0 - v[0], 1.0 - v[1], 1.0 - v[2]);
}

Vec3Real64 RGB2LinearOpponent(const Vec3Real64& v)
{
    // RGB and XYZ each have their own pair of opponent matrices, so a chain into or out of
    // LinearOpponent never has to pass through the other of these two models.
    return Vec3Real64(0.000233846 * v[0] + 0.00261968 * v[1] + 0.00127135 * v[2],
                      0.000726333 * v[0] + 0.000718106 * v[1] - 0.00121377 * v[2],
                      0.000846833 * v[0] - 0.00173932 * v[1] + 0.000221515 * v[2]);
}

Vec3Real64 XYZ2LinearOpponent(const Vec3Real64& v)
{
    return Vec3Real64(-0.004362 * v[0] + 0.010954 * v[1] + 0.003408 * v[2],
                      0.004055 * v[0] + 0.00122 * v[1] - 0.00412 * v[2],
                      0.011328 * v[0] - 0.011755 * v[1] - 0.000664 * v[2]);
}

Vec3Real64 LinearOpponent2RGB(const Vec3Real64& v)
{
    return Vec3Real64(328.084 * v[0] + 469.182 * v[1] + 687.853 * v[2],
                      199.794 * v[0] + 172.242 * v[1] - 202.904 * v[2],
                      314.533 * v[0] - 441.212 * v[1] + 291.574 * v[2]);
}

Vec3Real64 LinearOpponent2XYZ(const Vec3Real64& v)
{
    return Vec3Real64(103.337 * v[0] + 68.824 * v[1] + 103.435 * v[2],
                      92.297 * v[0] + 74.949 * v[1] + 8.714 * v[2],
                      129.034 * v[0] - 152.804 * v[1] + 104.383 * v[2]);
}

// The chain of steps from one model to another (models differ and are valid).
Vec3Real64 ConvertValue(const Vec3Real64& v, ColorModel from, ColorModel to)
{
    // Each source model has its own inner switch. A target equal to the source, or any value not
    // named, falls to default, and the break then reaches the final return.
    switch (from) {
    case RGB:
        switch (to) {
        case CMY: return Complement(v);
        case XYZ: return ColRGB2XYZ(v);
        case Lab: return ColXYZ2Lab(ColRGB2XYZ(v));
        case Luv: return ColXYZ2Luv(ColRGB2XYZ(v));
        case LinearOpponent: return RGB2LinearOpponent(v);
        case HSI: return ColRGB2HSI(v);
        default: break;
        }
        break;
    case CMY:
        switch (to) {
        case RGB: return Complement(v);
        case XYZ: return ColCMY2XYZ(v);
        case Lab: return ColXYZ2Lab(ColCMY2XYZ(v));
        case Luv: return ColXYZ2Luv(ColCMY2XYZ(v));
        case LinearOpponent: return RGB2LinearOpponent(Complement(v));
        case HSI: return ColRGB2HSI(Complement(v));
        default: break;
        }
        break;
    case XYZ:
        switch (to) {
        case RGB: return ColXYZ2RGB(v);
        case CMY: return ColXYZ2CMY(v);
        case Lab: return ColXYZ2Lab(v);
        case Luv: return ColXYZ2Luv(v);
        case LinearOpponent: return XYZ2LinearOpponent(v);
        case HSI: return ColRGB2HSI(ColXYZ2RGB(v));
        default: break;
        }
        break;
    case Lab:
    case Luv: {
        // Lab and Luv share one arm, and the value is taken to XYZ once here. So Lab to Luv and
        // Luv to Lab both run through XYZ, and the Lab case below serves only a Luv source.
        const Vec3Real64 xyz = from == Lab ? ColLab2XYZ(v) : ColLuv2XYZ(v);
        switch (to) {
        case RGB: return ColXYZ2RGB(xyz);
        case CMY: return ColXYZ2CMY(xyz);
        case XYZ: return xyz;
        case Lab: return ColXYZ2Lab(xyz);
        case Luv: return ColXYZ2Luv(xyz);
        case LinearOpponent: return XYZ2LinearOpponent(xyz);
        case HSI: return ColRGB2HSI(ColXYZ2RGB(xyz));
        default: break;
        }
        break;
    }
    case LinearOpponent:
        switch (to) {
        case RGB: return LinearOpponent2RGB(v);
        case CMY: return Complement(LinearOpponent2RGB(v));
        case XYZ: return LinearOpponent2XYZ(v);
        case Lab: return ColXYZ2Lab(LinearOpponent2XYZ(v));
        case Luv: return ColXYZ2Luv(LinearOpponent2XYZ(v));
        case HSI: return ColRGB2HSI(LinearOpponent2RGB(v));
        default: break;
        }
        break;
    case HSI: {
        // HSI is taken to RGB once, before the target is looked at, so every target from HSI
        // starts from this RGB value.
        const Vec3Real64 rgb = ColHSI2RGB(v);
        switch (to) {
        case RGB: return rgb;
        case CMY: return Complement(rgb);
        case XYZ: return ColRGB2XYZ(rgb);
        case Lab: return ColXYZ2Lab(ColRGB2XYZ(rgb));
        case Luv: return ColXYZ2Luv(ColRGB2XYZ(rgb));
        case LinearOpponent: return RGB2LinearOpponent(rgb);
        default: break;
        }
        break;
    }
    }
    // Reached only when no case returns. Convert filters out both such cases beforehand, so this
    // return is only a fallback.
    return v;
}

} // namespace

Color Color::Convert(ColorModel target) const
{
    // The casts to unsigned make a negative model count as out of range too, so one comparison per
    // side checks both ends.
    if (static_cast<std::uint32_t>(mModel) > HSI || static_cast<std::uint32_t>(target) > HSI)
        return Color(Vec3Real64(0, 0, 0), RGB);
    // With the same model on both sides, the stored value is kept bit for bit rather than run
    // through a round trip.
    if (mModel == target)
        return *this;
    return Color(ConvertValue(mValue, mModel, target), target);
}

Vec3Real64 ColRGB2XYZ(const Vec3Real64& c)
{
    // BT.709 primaries with the D65 white, scaled by 100/255.
    return Vec3Real64(0.161746 * c[0] + 0.140227 * c[1] + 0.070754 * c[2],
                      0.0834 * c[0] + 0.280455 * c[1] + 0.028301 * c[2],
                      0.007582 * c[0] + 0.046742 * c[1] + 0.372638 * c[2]);
}

Vec3Real64 ColXYZ2RGB(const Vec3Real64& c)
{
    return Vec3Real64(8.26322145 * c[0] - 3.9197325 * c[1] - 1.27126425 * c[2],
                      -2.4716028 * c[0] + 4.7837796 * c[1] + 0.1059678 * c[2],
                      0.1419024 * c[0] - 0.52030965 * c[1] + 2.69614305 * c[2]);
}

Vec3Real64 ColCMY2XYZ(const Vec3Real64& c)
{
    // The RGB matrix applied to 255 - CMY; the white term of Y is 100.0.
    return Vec3Real64(-0.161746 * c[0] + 95.045385 - 0.140227 * c[1] - 0.070754 * c[2],
                      -0.0834 * c[0] + 100.0 - 0.280455 * c[1] - 0.028301 * c[2],
                      -0.007582 * c[0] + 108.87531 - 0.046742 * c[1] - 0.372638 * c[2]);
}

Vec3Real64 ColXYZ2CMY(const Vec3Real64& c)
{
    // This is the ColXYZ2RGB matrix with its signs flipped and 255 added, so the result is 255
    // minus that RGB. The constant sits second in each sum, which fixes the rounding.
    return Vec3Real64(-8.26322145 * c[0] + 255 + 3.9197325 * c[1] + 1.27126425 * c[2],
                      2.4716028 * c[0] + 255 - 4.7837796 * c[1] - 0.1059678 * c[2],
                      -0.1419024 * c[0] + 255 + 0.52030965 * c[1] - 2.69614305 * c[2]);
}

Vec3Real64 ColXYZ2Lab(const Vec3Real64& c)
{
    // Each component is divided by the Lab white (95, 100, 108.9), not by the XYZ of RGB white. So
    // RGB white gives an xr above 1 and a zr below 1, and an a and b slightly off 0.
    const double xr = c[0] / 95.0;
    const double yr = c[1] / 100.0;
    const double zr = c[2] / 108.9;
    const double fy = LabCurve(yr);
    return Vec3Real64(Lightness(yr), 500 * (LabCurve(xr) - fy), 200 * (fy - LabCurve(zr)));
}

Vec3Real64 ColLab2XYZ(const Vec3Real64& c)
{
    // The steps of ColXYZ2Lab in reverse: fy comes from L, then fx and fz are offset from it by a
    // / 500 and by -b / 200.
    const double fy = (c[0] + 16) / 116;
    const double fx = c[1] / 500 + fy;
    const double fz = c[2] / (-200) + fy;
    return Vec3Real64(InverseLabCurve(fx, 95.0), YFromLightness(c[0], fy),
                      InverseLabCurve(fz, 108.9));
}

Vec3Real64 ColXYZ2Luv(const Vec3Real64& c)
{
    const double l = Lightness(c[1] / 100.0);
    // The denominator shared by u and v. For black, with all three components 0, it is 0 and both
    // quotients become NaN.
    const double d = 15 * c[1] + c[0] + 3 * c[2];
    const double u = 4 * c[0] / d;
    const double v = 9 * c[1] / d;
    // The white's chromaticity: 4 * 95 / 1921.7 and 9 * 100 / 1921.7.
    return Vec3Real64(l, 13 * l * (u - 0.19774158297340896), 13 * l * (v - 0.46833532809491596));
}

Vec3Real64 ColLuv2XYZ(const Vec3Real64& c)
{
    const double l = c[0];
    const double y = YFromLightness(l, (l + 16) / 116);
    // The 13 L scaling is undone and the white's chromaticity added back. An L of 0 makes these
    // quotients non-finite.
    const double u = c[1] / (13 * l) + 0.19774158297340896;
    const double v = c[2] / (13 * l) + 0.46833532809491596;
    // These solve the u and v relations for Z and then X, given Y. The order matters, since x is
    // computed from z.
    const double a = 3 * y * (5 * v - 3);
    const double z = ((u - 4) * a - 15 * u * v * y) / (12 * v);
    const double x = -(a / v + 3 * z);
    return Vec3Real64(x, y, z);
}

Vec3Real64 ColRGB2HSI(const Vec3Real64& c)
{
    const double r = c[0];
    const double g = c[1];
    const double b = c[2];
    const double i = (r + g + b) / 3;
    // When the intensity is 0, s is set to 1; otherwise it is 1 minus the smallest channel over
    // the mean. For example, (90, 60, 30) gives i 60 and s 1 - 30 / 60 = 0.5.
    const double s = i != 0 ? 1 - std::min(r, std::min(g, b)) / i : 1.0;
    // Grays return before the quotient, whose denominator is 0 for them; their hue of 0 marks them
    // as gray.
    if (r == g && g == b)
        return Vec3Real64(0, s, i);
    // Rounding can push the quotient of a nearly gray pixel just outside the
    // range of acos; clamped, such a pixel still gets a hue.
    const double q = ((r - g) + (r - b)) * 0.5 / std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
    const double theta = std::acos(std::max(-1.0, std::min(1.0, q)));
    // 0 stays reserved for grays: G = B < R gives the full turn, not 0.
    const double h = g > b ? theta : 6.2831853072 - theta;
    return Vec3Real64(h, s, i);
}

Vec3Real64 ColHSI2RGB(const Vec3Real64& c)
{
    const double h = c[0];
    const double s = c[1];
    const double i = c[2];
    // Hue 0 is the gray marker of ColRGB2HSI, so the intensity goes to all three channels and s is
    // not used.
    if (h == 0)
        return Vec3Real64(i, i, i);
    // m is the smallest channel; the sector decides which channel takes it. The tangent term gives
    // a second channel, and the third is whatever makes the three sum to 3 i.
    const double m = (1 - s) * i;
    // The sector angles are the ten-decimal values the forward conversion
    // produces, so a hue of 6.2831853072 comes back as the same red.
    auto k = [](double phi) { return std::tan(phi) * 0.5773502691896258 * 1.5; };
    if (h > 0 && h < 2.0943951024) {
        const double x = k(h - 1.0471975512);
        const double bl = m;
        const double gr = (x + 1.5) * i - (x + 0.5) * m;
        return Vec3Real64(3 * i - gr - bl, gr, bl);
    }
    if (h >= 2.0943951024 && h < 4.1887902048) {
        const double x = k(h - 3.1415926536);
        const double rd = m;
        const double bl = (x + 1.5) * i - (x + 0.5) * m;
        return Vec3Real64(rd, 3 * i - bl - rd, bl);
    }
    // Every hue outside the first two sectors lands here, including negative hues and those beyond
    // the last sector constant.
    const double x = k(h - 5.235987756);
    const double gr = m;
    const double rd = (x + 1.5) * i - (x + 0.5) * m;
    return Vec3Real64(rd, gr, 3 * i - rd - gr);
}

} // namespace Element
} // namespace Array
} // namespace Core
} // namespace Oskavi
