/*
 * Checks that a CGFloat boxed in an NSNumber comes back unchanged, and that numbers boxed from
 * other kinds are read as doubles.
 */
#include "OrbelFoundation/Core/Sources/Geometry/NSNumber+Number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrbelFoundation;

TEST(NSNumberNumber, CGFloatsComeBackUnchanged)
{
    const CGFloat values[] = {0.0,
                              -0.0,
                              1.0 / 3.0,
                              -2.5e-300,
                              1e300,
                              std::numeric_limits<CGFloat>::max(),
                              std::numeric_limits<CGFloat>::denorm_min(),
                              std::numeric_limits<CGFloat>::infinity()};
    for (const CGFloat value : values) {
        SCOPED_TRACE(value);
        const NSNumber boxed = NSNumberWithCGFloat(value);
        EXPECT_TRUE(boxed.isReal());
        EXPECT_EQ(cgfloatValue(boxed), value);
        // -0.0 == 0.0 holds, so the sign bit needs its own comparison.
        EXPECT_EQ(std::signbit(cgfloatValue(boxed)), std::signbit(value));
    }
    // NaN never equals itself, which keeps it out of the table above.
    EXPECT_TRUE(std::isnan(cgfloatValue(NSNumberWithCGFloat(std::nan("")))));
}

TEST(NSNumberNumber, OtherKindsReadAsTheirDoubleValue)
{
    EXPECT_EQ(cgfloatValue(NSNumber(true)), 1.0);
    EXPECT_EQ(cgfloatValue(NSNumber(-42)), -42.0);
    // A default-constructed number reads as zero.
    EXPECT_EQ(cgfloatValue(NSNumber()), 0.0);
    EXPECT_EQ(NSNumberWithCGFloat(2.0), NSNumber(2));
}
