/*
 * Checks how a Quid prints its four fields: the top 8 bits of the second word, bits 40 to 63 of
 * the first word, and the low 40 bits of the first word and then of the second, so (1 << 40) | 5
 * and (2 << 56) | 7 print as Q(2,1,5,7).
 */
#include "arrays/Quid.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Oskavi::Quid;

std::string Printed(const Quid& id)
{
    std::ostringstream os;
    os << id;
    return os.str();
}

TEST(Quid, PrintsFourFieldsAndHidesBits40To55OfSecondWord)
{
    const std::uint64_t first = (std::uint64_t(1) << 40) | 5;
    const std::uint64_t second = (std::uint64_t(2) << 56) | 7;
    EXPECT_EQ(Printed(Quid(first, second)), "Q(2,1,5,7)");
    EXPECT_EQ(Printed(Quid(first, second | (std::uint64_t(0xFFFF) << 40))), "Q(2,1,5,7)");
    EXPECT_EQ(Printed(Quid()), "Q(0,0,0,0)");
    // Items a and b are ints, c and d unsigned 40-bit numbers.
    EXPECT_EQ(Printed(Quid(~std::uint64_t(0), ~std::uint64_t(0))),
              "Q(255,16777215,1099511627775,1099511627775)");
}

} // namespace
