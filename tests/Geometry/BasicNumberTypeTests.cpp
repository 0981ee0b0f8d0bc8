/*
 * Checks the conversions between the signed, unsigned, single and double number types, and the
 * library's own min and max. Conversions to integers truncate toward zero, clamp at the ends of
 * the range and turn NaN into 0; conversions to floating point round to the nearest value. The
 * tables sit on the boundaries, where a plain C++ cast would be undefined or would wrap. Where a
 * general form and a named form of a conversion exist, both are held to the same answer.
 */
#include "OrbelFoundation/Core/Sources/Geometry/BasicNumberType.h"
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrbelFoundation;

namespace {

constexpr Int intMax = std::numeric_limits<Int>::max();
constexpr Int intMin = std::numeric_limits<Int>::min();
constexpr UInt uintMax = std::numeric_limits<UInt>::max();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Powers of two are exact as doubles, whereas the largest Int and UInt, one less than these, are
// not.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

} // namespace

static_assert(BasicNumberType<Int> && BasicNumberType<UInt> && BasicNumberType<Float> && BasicNumberType<CGFloat>);
static_assert(RealNumberType<Float> && RealNumberType<Double> && !RealNumberType<Int> && !RealNumberType<UInt>);
// The concept accepts particular types, not whatever is arithmetic: plain int and long double are
// refused.
static_assert(!BasicNumberType<int> && !BasicNumberType<long double>);

TEST(BasicNumberType, DefaultConstants)
{
    EXPECT_EQ(DefaultSolverMaxIterations, 100);
    EXPECT_EQ(DefaultOverlapTolerance, 5e-6);
    EXPECT_EQ(DefaultSimilarityPlaces, 6);
    // Read in single precision, the tolerance is the float nearest to 5e-6.
    EXPECT_EQ(fromCGFloat<Float>(DefaultOverlapTolerance), 5e-6f);
}

TEST(BasicNumberType, FloatingToIntTruncatesAndSaturates)
{
    struct Case {
        double value;
        Int expected;
    };
    // The largest double below 2^63 is 2^63 - 1024 = 9223372036854774784 and must convert exactly.
    // 2^63 itself is one more than the largest Int, so it clamps, while -2^63 is the smallest Int
    // and fits.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.0, 0},
        {0.999999, 0},
        {std::nextafter(twoTo63, 0.0), 9223372036854774784},
        {-twoTo63, intMin},
        {twoTo63, intMax},
        {1e300, intMax},
        {-1e300, intMin},
        {infinity, intMax},
        {-infinity, intMin},
        {notANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toInt(c.value), c.expected);
        EXPECT_EQ(fromDouble<Int>(c.value), c.expected);
        EXPECT_EQ(fromCGFloat<Int>(c.value), c.expected);
        const float single = static_cast<float>(c.value);
        // The float overloads are tried just where narrowing keeps the value: 2.9 changes and is
        // skipped, -2^63 does not. NaN needs its own test because it never equals itself.
        if (static_cast<double>(single) == c.value || std::isnan(c.value)) {
            EXPECT_EQ(toInt(single), c.expected);
            EXPECT_EQ(fromFloat<Int>(single), c.expected);
        }
    }
    EXPECT_EQ(toInt(3.99f), 3);
    EXPECT_EQ(toInt(std::numeric_limits<float>::max()), intMax);
    EXPECT_EQ(toInt(-std::numeric_limits<float>::infinity()), intMin);
}

TEST(BasicNumberType, FloatingToUIntTruncatesAndSaturates)
{
    struct Case {
        double value;
        UInt expected;
    };
    // 2^63 fits here although it is too large for Int. Below 2^64 the nearest double is 2^64 -
    // 2048 = 18446744073709549568, the last one that converts without clamping.
    const Case cases[] = {
        {2.9, 2},
        {-0.0, 0},
        {-0.5, 0}, // every negative value is outside the range
        {-1, 0},
        {-infinity, 0},
        {twoTo63, 9223372036854775808u},
        {std::nextafter(twoTo64, 0.0), 18446744073709549568u},
        {twoTo64, uintMax},
        {infinity, uintMax},
        {notANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toUInt(c.value), c.expected);
        EXPECT_EQ(fromDouble<UInt>(c.value), c.expected);
    }
    EXPECT_EQ(toUInt(-0.0f), 0u);
    EXPECT_EQ(toUInt(1e30f), uintMax);
}

TEST(BasicNumberType, IntegerConversionsSaturate)
{
    // A plain cast would wrap -1 to the largest UInt; the conversion clamps to 0.
    EXPECT_EQ(toUInt(Int{-1}), 0u);
    EXPECT_EQ(toUInt(intMin), 0u);
    EXPECT_EQ(toUInt(intMax), 9223372036854775807u);
    EXPECT_EQ(fromInt<UInt>(-5), 0u);
    EXPECT_EQ(toInt(UInt{9223372036854775807u}), intMax);
    // 2^63 is the first unsigned value above the Int range; a wrapping cast would make it the
    // smallest Int.
    EXPECT_EQ(toInt(UInt{9223372036854775808u}), intMax);
    EXPECT_EQ(toInt(uintMax), intMax);
    EXPECT_EQ(fromUInt<Int>(42), 42);
}

TEST(BasicNumberType, IntegersToFloatingAreNearest)
{
    EXPECT_EQ(toDouble(UInt{9223372036854775808u}), twoTo63); // as the unsigned value it is
    // 2^64 - 1 has no exact double, so it rounds up to 2^64.
    EXPECT_EQ(toCGFloat(uintMax), twoTo64);
    EXPECT_EQ(toDouble(intMin), -twoTo63);
    // 2^53 + 1 lies halfway between 2^53 and 2^53 + 2, and the even neighbour is the lower one.
    EXPECT_EQ(toDouble(Int{9007199254740993}), 9007199254740992.0); // ties to even
    // The same tie in single precision, at 2^24 + 1.
    EXPECT_EQ(toFloat(Int{16777217}), 16777216.0f);
    EXPECT_EQ(fromInt<Float>(3), 3.0f);
    EXPECT_EQ(fromUInt<Double>(7), 7.0);
}

TEST(BasicNumberType, DoubleToFloatIsTheNearestSingle)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // Floats next to the largest one are 2^104 apart, so half a step is 2^103. Anything less than
    // that above the largest float rounds back down to it.
    constexpr double halfUlp = 0x1p103;
    struct Case {
        double value;
        float expected;
    };
    const Case cases[] = {
        {0.1, 0.1f},
        {1.0 + 0x1p-30, 1.0f},
        {largest, std::numeric_limits<float>::max()},
        {largest + halfUlp / 2, std::numeric_limits<float>::max()},
        {std::nextafter(largest + halfUlp, 0.0), std::numeric_limits<float>::max()},
        {largest + halfUlp, std::numeric_limits<float>::infinity()}, // a tie goes to even: infinity
        {1e39, std::numeric_limits<float>::infinity()},
        {1e300, std::numeric_limits<float>::infinity()},
        {infinity, std::numeric_limits<float>::infinity()},
        {1e-50, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toFloat(c.value), c.expected);
        // Rounding is symmetric about zero, so each row also covers its negative, including the
        // overflow to negative infinity.
        EXPECT_EQ(toFloat(-c.value), -c.expected);
        EXPECT_EQ(fromDouble<Float>(c.value), c.expected);
    }
    EXPECT_TRUE(std::isnan(toFloat(notANumber)));
    EXPECT_EQ(toDouble(0.1f), static_cast<double>(0.1f));
}

TEST(BasicNumberType, MinAndMaxKeepThePartsOrderWithNaN)
{
    // min(x, y) is y only when y < x; max(x, y) is x only when y < x.
    EXPECT_EQ(OrbelFoundation::min(1.0, notANumber), 1.0);
    // The order of the arguments decides: every comparison with NaN is false, so min keeps its
    // first argument and max its second.
    EXPECT_TRUE(std::isnan(OrbelFoundation::min(notANumber, 1.0)));
    EXPECT_EQ(OrbelFoundation::max(notANumber, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(OrbelFoundation::max(1.0, notANumber)));

    const float fnan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(OrbelFoundation::min(1.0f, fnan), 1.0f);
    EXPECT_TRUE(std::isnan(OrbelFoundation::min(fnan, 1.0f)));
    EXPECT_EQ(OrbelFoundation::max(fnan, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(OrbelFoundation::max(1.0f, fnan)));

    // Ties: min answers the first, max the second (visible with signed zeros).
    EXPECT_TRUE(std::signbit(OrbelFoundation::min(-0.0, 0.0)));
    // EXPECT_EQ could not tell these results apart, as -0.0 == 0.0; the sign bit can.
    EXPECT_FALSE(std::signbit(OrbelFoundation::max(-0.0, 0.0)));

    EXPECT_EQ(OrbelFoundation::min(Int{3}, Int{-2}), -2);
    EXPECT_EQ(OrbelFoundation::max(Int{3}, Int{-2}), 3);
    EXPECT_EQ(OrbelFoundation::max(UInt{3}, UInt{9}), 9u);
}
