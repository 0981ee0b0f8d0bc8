/*
 * Checks the text form of doubles, from signed zero to the smallest subnormal and the values that
 * are not finite.
 */
#include "OrbelFoundation/Core/Sources/Geometry/Double+Description.h"

#include <gtest/gtest.h>

#include <limits>

using OrbelFoundation::doubleDescription;

TEST(DoubleDescription, WritesTheShortestTextThatReadsBack)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers keep a ".0". Plain notation is expected for 1e-4 and for 2^53, and an exponent
    // of at least two digits for 1e-5 and 1e16. The sum 0.1 + 0.2 needs 17 digits to differ from
    // 0.3.
    const Case cases[] = {
        {0, "0.0"},
        {-0.0, "-0.0"},
        {1, "1.0"},
        {0.5, "0.5"},
        {-2, "-2.0"},
        {90, "90.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-4, "0.0001"},
        {1e-5, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {123456.789, "123456.789"},
        {9007199254740992.0, "9007199254740992.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {-2.5e-300, "-2.5e-300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doubleDescription(c.value), c.text);
    }
}
