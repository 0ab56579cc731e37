#include "features/DenseSiftGradients.h"

#include "arrays/ArrayCreate.h"
#include "arrays/GaussDerivative.h"
#include "foundation/Log.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Plane;

// The double nearest the square root of one half.
const double sHalfSqrt2 = 0.7071067811865476;

// v when v > 0, else 0 (also for a NaN).
inline double PositivePart(double v)
{
    return v > 0.0 ? v : 0.0;
}

// True when every given output has the input's size; outputs that are null
// stay null here.
bool OutputsFit(Plane* const* outputs, int count, const Plane* input, log4cpp::Category& log,
                const char* function)
{
    for (int k = 0; k < count; ++k) {
        const Plane* out = outputs[k];
        if (out && (out->Width() != input->Width() || out->Height() != input->Height())) {
            LOG_ERROR(log, function << ": output " << k << " is " << out->Width() << " x "
                                    << out->Height() << " but the input is " << input->Width()
                                    << " x " << input->Height() << "; nothing written");
            return false;
        }
    }
    return true;
}

// Creates the null outputs as border-free arrays of the input's size; false
// when one cannot be allocated (the allocator has logged why).
bool CreateMissingOutputs(Plane** outputs, int count, const Plane* input)
{
    bool ok = true;
    for (int k = 0; k < count; ++k) {
        if (!outputs[k])
            outputs[k] = Array::ArrayCreate<Plane>(input->Width(), input->Height(), 0, 0);
        ok = ok && (outputs[k]->Data() || input->Width() * input->Height() == 0);
    }
    return ok;
}

void ZeroInner(Plane* plane)
{
    const std::int64_t width = plane->Width();
    for (std::int64_t y = 0; y < plane->Height(); ++y)
        std::memset(plane->RowPtr(y), 0, width * sizeof(double));
}

// The derivatives as owned planes; both null when they could not be made.
void Derivatives(std::unique_ptr<Plane>& lx, std::unique_ptr<Plane>& ly, Plane* input,
                 double sigma)
{
    Plane* dx = nullptr;
    Plane* dy = nullptr;
    DenseSiftDerivatives(dx, dy, input, sigma);
    lx.reset(dx);
    ly.reset(dy);
}

} // namespace

void DenseSiftDerivatives(Plane*& lx, Plane*& ly, Plane* input, double sigma)
{
    Plane* dx = nullptr;
    Plane* dy = nullptr;
    Array::GaussDerivative(dx, input, sigma, 1, 0, 3.0);
    Array::GaussDerivative(dy, input, sigma, 0, 1, 3.0);
    std::unique_ptr<Plane> ownedX(dx);
    std::unique_ptr<Plane> ownedY(dy);
    lx = nullptr;
    ly = nullptr;
    if (!ownedX || !ownedY || !ownedX->Data() || !ownedY->Data())
        return;
    lx = ownedX.release();
    ly = ownedY.release();
}

void DenseSiftOrientedGradientsRow(double* const (&rows)[8], const double* gx, const double* gy,
                                   int width)
{
    // Two output rows at a time: eight output streams at once would fall into
    // the same cache sets (equal-sized blocks share their alignment) and run
    // several times slower.
    const double c = sHalfSqrt2;
    const double minusC = -sHalfSqrt2;
    double* o0 = rows[0];
    double* o4 = rows[4];
    for (int x = 0; x < width; ++x)
        o0[x] = PositivePart(gy[x]);
    for (int x = 0; x < width; ++x)
        o4[x] = PositivePart(-gy[x]);
    double* o2 = rows[2];
    double* o6 = rows[6];
    for (int x = 0; x < width; ++x)
        o2[x] = PositivePart(gx[x]);
    for (int x = 0; x < width; ++x)
        o6[x] = PositivePart(-gx[x]);
    double* o1 = rows[1];
    double* o5 = rows[5];
    for (int x = 0; x < width; ++x)
        o1[x] = PositivePart(gx[x] * c + gy[x] * c);
    for (int x = 0; x < width; ++x)
        o5[x] = PositivePart(-(gx[x] * c + gy[x] * c));
    double* o3 = rows[3];
    double* o7 = rows[7];
    for (int x = 0; x < width; ++x)
        o3[x] = PositivePart(gx[x] * minusC + gy[x] * c);
    for (int x = 0; x < width; ++x)
        o7[x] = PositivePart(-(gx[x] * minusC + gy[x] * c));
}

void DenseSiftGradientRow(double* magnitude, double* angle, const double* gx, const double* gy,
                          int width)
{
    for (int x = 0; x < width; ++x) {
        const double dx = gx[x];
        const double dy = gy[x];
        const double xx = dx * dx;
        const double yy = dy * dy;
        magnitude[x] = std::sqrt(xx + yy);
        const double t = std::atan2(dy, dx);
        angle[x] = std::isnan(t) ? 0.0 : t;
    }
}

void DenseSiftOrientedGradients(Plane* (&planes)[8], Plane* input, double sigma)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.DenseSiftOrientedGradients");
    if (!input) {
        LOG_ERROR(sLog, "DenseSiftOrientedGradients: no input plane");
        return;
    }
    if (!OutputsFit(planes, 8, input, sLog, "DenseSiftOrientedGradients") ||
        !CreateMissingOutputs(planes, 8, input))
        return;

    std::unique_ptr<Plane> lx;
    std::unique_ptr<Plane> ly;
    Derivatives(lx, ly, input, sigma);
    if (!lx) {
        for (Plane* plane : planes)
            ZeroInner(plane);
        return;
    }

    // The planes are written row by row from the two derivative rows: no
    // full-size working array is needed besides the derivatives.
    const int width = static_cast<int>(input->Width());
    const int height = static_cast<int>(input->Height());
    for (int y = 0; y < height; ++y) {
        double* const rows[8] = {planes[0]->RowPtr(y), planes[1]->RowPtr(y), planes[2]->RowPtr(y),
                                 planes[3]->RowPtr(y), planes[4]->RowPtr(y), planes[5]->RowPtr(y),
                                 planes[6]->RowPtr(y), planes[7]->RowPtr(y)};
        DenseSiftOrientedGradientsRow(rows, lx->RowPtr(y), ly->RowPtr(y), width);
    }
}

void DenseSiftGradient(Plane*& magnitude, Plane*& angle, Plane* input, double sigma)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Feature.DenseSiftGradient");
    if (!input) {
        LOG_ERROR(sLog, "DenseSiftGradient: no input plane");
        return;
    }
    Plane* outputs[2] = {magnitude, angle};
    if (!OutputsFit(outputs, 2, input, sLog, "DenseSiftGradient"))
        return;
    const bool created = CreateMissingOutputs(outputs, 2, input);
    magnitude = outputs[0];
    angle = outputs[1];
    if (!created)
        return;

    std::unique_ptr<Plane> lx;
    std::unique_ptr<Plane> ly;
    Derivatives(lx, ly, input, sigma);
    if (!lx) {
        ZeroInner(magnitude);
        ZeroInner(angle);
        return;
    }

    const int width = static_cast<int>(input->Width());
    const int height = static_cast<int>(input->Height());
    for (int y = 0; y < height; ++y)
        DenseSiftGradientRow(magnitude->RowPtr(y), angle->RowPtr(y), lx->RowPtr(y), ly->RowPtr(y),
                             width);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
