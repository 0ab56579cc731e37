#pragma once

// Pixel operation objects: the product and the accumulation that the
// separable correlation passes are written with. For double arrays they are
// the plain product and sum of doubles; the passes recognise these instances
// and run compiled row loops that perform exactly the same operations.

namespace Oskavi {
namespace Core {
namespace Array {
namespace Trait {

// d = a * b, in the arithmetic types of the three arrays.
template <class DstArrayT, class Src1ArrayT, class Src2ArrayT>
struct BpoMul
{
    void operator()(typename DstArrayT::ArithType& d, const typename Src1ArrayT::ArithType& a,
                    const typename Src2ArrayT::ArithType& b) const
    {
        d = a * b;
    }
};

// d += a.
template <class DstArrayT, class SrcArrayT>
struct BpoAddAssign
{
    void operator()(typename DstArrayT::ArithType& d, const typename SrcArrayT::ArithType& a) const
    {
        d += a;
    }
};

} // namespace Trait
} // namespace Array
} // namespace Core
} // namespace Oskavi
