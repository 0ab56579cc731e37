// The color moment invariants: ratios of the moments of ColorMoments in which
// a per-channel scale factor cancels. Every product and sum is formed in the
// order written here; the descriptor values depend on it to the last bit.

#include "features/ColorMoments.h"

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// det / (m00u * m00v * m00z) for the matrix with the rows (m10u, m10v, m10z),
// (m01u, m01v, m01z), (m00u, m00v, m00z), the determinant expanded as six
// products taken left to right.
double DeterminantRatio(double m10u, double m10v, double m10z, double m01u, double m01v,
                        double m01z, double m00u, double m00v, double m00z)
{
    const double t1 = m10u * m01v * m00z;
    const double t2 = m10v * m01z * m00u;
    const double t3 = m10z * m01u * m00v;
    const double t4 = m10z * m01v * m00u;
    const double t5 = m10u * m01z * m00v;
    const double t6 = m10v * m01u * m00z;
    return (((((t1 + t2) + t3) - t4) - t5) - t6) / ((m00u * m00v) * m00z);
}

} // namespace

double ColorMoments::PairDeterminant(const std::string& pair, int u1, int u2, int v1,
                                     int v2) const
{
    return DeterminantRatio(DB(1, 0, pair, u1, u2), DB(1, 0, pair, v1, v2), DB(1, 0, pair, 0, 0),
                            DB(0, 1, pair, u1, u2), DB(0, 1, pair, v1, v2), DB(0, 1, pair, 0, 0),
                            DB(0, 0, pair, u1, u2), DB(0, 0, pair, v1, v2), DB(0, 0, pair, 0, 0));
}

double ColorMoments::C02(const std::string& pair) const
{
    return (DB(0, 0, pair, 1, 1) * DB(0, 0, pair, 0, 0)) /
           (DB(0, 0, pair, 0, 1) * DB(0, 0, pair, 1, 0));
}

double ColorMoments::C02tilde(const std::string& pair) const
{
    return (DB(0, 0, pair, 2, 0) * DB(0, 0, pair, 0, 2)) /
           (DB(0, 0, pair, 1, 1) * DB(0, 0, pair, 1, 1));
}

double ColorMoments::C11(const std::string& pair) const
{
    return PairDeterminant(pair, 1, 0, 0, 1);
}

double ColorMoments::C12_1(const std::string& pair) const
{
    return PairDeterminant(pair, 1, 0, 1, 1);
}

double ColorMoments::C12_2(const std::string& pair) const
{
    return PairDeterminant(pair, 0, 1, 1, 1);
}

double ColorMoments::C12_3(const std::string& pair) const
{
    return PairDeterminant(pair, 1, 0, 0, 2);
}

double ColorMoments::C12_4(const std::string& pair) const
{
    return PairDeterminant(pair, 2, 0, 0, 1);
}

double ColorMoments::B12(char band) const
{
    return DeterminantRatio(SB(1, 0, band, 1), SB(1, 0, band, 2), SB(1, 0, band, 0),
                            SB(0, 1, band, 1), SB(0, 1, band, 2), SB(0, 1, band, 0),
                            SB(0, 0, band, 1), SB(0, 0, band, 2), SB(0, 0, band, 0));
}

void ColorMoments::GetInvariants(std::vector<double>& out, Array2dVec3Real64* image,
                                 bool circular, Array2dScalarReal64* mask, bool smooth,
                                 double sigma)
{
    FillMomentCache(image, 1, 2, circular, mask, smooth, sigma);
    static const char kBands[3] = {'R', 'G', 'B'};
    static const char* const kPairs[3] = {"RG", "RB", "GB"};
    for (char band : kBands)
        out.push_back((SB(0, 0, band, 0) * SB(0, 0, band, 2)) /
                      (SB(0, 0, band, 1) * SB(0, 0, band, 1)));
    for (const char* pair : kPairs)
        out.push_back(C02(pair));
    for (const char* pair : kPairs)
        out.push_back(C02tilde(pair));
    for (const char* pair : kPairs)
        out.push_back(C11(pair));
    for (char band : kBands)
        out.push_back(B12(band));
    for (const char* pair : kPairs)
        out.push_back(C12_1(pair));
    for (const char* pair : kPairs)
        out.push_back(C12_2(pair));
    out.push_back(C12_3("RG"));
    out.push_back(C12_3("GB"));
    out.push_back(C12_4("RB"));
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
