/*
 * Fixes the numeric rules of the real-number helpers, above all at the edges: halves, signed
 * zeros, NaN, infinities, reversed bounds and values too large for an integer. Typed tests run the
 * shared rules once for Double and once for Float. The plain tests hold cases whose decimal or
 * range details are mostly stated for double precision. Random helpers are checked by repeated
 * draws against their bounds.
 */
#include "OrbelFoundation/Core/Sources/Geometry/RealNumberType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrbelFoundation;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double twoPi = 6.283185307179586;

} // namespace

// The rules that hold in both precisions, checked for each.
template <typename T>
class RealNumberTypeBoth : public ::testing::Test {
};
using RealTypes = ::testing::Types<Double, Float>;
TYPED_TEST_SUITE(RealNumberTypeBoth, RealTypes);

TYPED_TEST(RealNumberTypeBoth, StaticRequirements)
{
    using T = TypeParam;
    // The remainder takes the sign of the dividend: -7 is -2 * 3 - 1. Names such as round and abs
    // are qualified because the math headers can also declare them globally.
    EXPECT_EQ(OrbelFoundation::mod(T(-7), T(3)), T(-1));
    EXPECT_EQ(OrbelFoundation::mod(T(7), T(-3)), T(1));
    EXPECT_TRUE(std::isnan(OrbelFoundation::mod(T(7), T(0))));
    EXPECT_EQ(OrbelFoundation::round(T(-2.5)), T(-3));
    EXPECT_EQ(OrbelFoundation::round(T(2.5)), T(3));
    // Adding a half and flooring would fail here in single precision, where 0.49999997 + 0.5
    // rounds up to 1.
    EXPECT_EQ(OrbelFoundation::round(T(0.49999997)), T(0));
    EXPECT_FALSE(std::signbit(OrbelFoundation::abs(T(-0.0))));
    EXPECT_EQ(OrbelFoundation::atan2(T(1), T(0)), std::atan2(T(1), T(0))); // the ordinate first
    EXPECT_EQ(OrbelFoundation::hypot(T(3), T(4)), T(5));
    // Single precision stays single precision.
    EXPECT_EQ(OrbelFoundation::sqrt(T(2)), static_cast<T>(std::sqrt(T(2))));
    EXPECT_EQ(OrbelFoundation::exp(T(1)), std::exp(T(1)));
    T x = T(3);
    powInPlace(x, T(2));
    EXPECT_EQ(x, T(9));
}

TYPED_TEST(RealNumberTypeBoth, SignNormAndIsInteger)
{
    using T = TypeParam;
    const T tnan = std::numeric_limits<T>::quiet_NaN();
    const T tinf = std::numeric_limits<T>::infinity();
    // Both zeros count as positive. NaN fails the comparison with zero and lands on the negative
    // side.
    EXPECT_EQ(sign(T(0)), T(1));
    EXPECT_EQ(sign(T(-0.0)), T(1));
    EXPECT_EQ(sign(T(-3)), T(-1));
    EXPECT_EQ(sign(tnan), T(-1));
    // norm keeps the sign bit of negative zero, unlike abs above, because -0.0 is not less than
    // zero.
    EXPECT_TRUE(std::signbit(norm(T(-0.0))));
    EXPECT_EQ(norm(T(-3)), T(3));
    EXPECT_TRUE(isInteger(T(3)));
    EXPECT_FALSE(isInteger(T(3.5)));
    EXPECT_TRUE(isInteger(tinf));
    EXPECT_FALSE(isInteger(tnan));
}

TYPED_TEST(RealNumberTypeBoth, OverlapWithAbsoluteTolerance)
{
    using T = TypeParam;
    const T tnan = std::numeric_limits<T>::quiet_NaN();
    EXPECT_TRUE(overlap(T(1), T(1) + T(4e-6)));
    EXPECT_FALSE(overlap(T(1), T(1) + T(1e-5)));
    // The limit itself is included, so equal values pass with tolerance 0 and a distance of
    // exactly 0.5 passes below. A negative tolerance matches nothing, not even equal values.
    EXPECT_TRUE(overlap(T(123.25), T(123.25), T(0)));
    EXPECT_FALSE(overlap(T(1), T(1), T(-1)));
    EXPECT_FALSE(overlap(tnan, tnan, T(1)));
    EXPECT_FALSE(overlap(T(1), tnan, T(1)));
    EXPECT_TRUE(overlap(T(10), T(10.5), T(0.5)));
}

TYPED_TEST(RealNumberTypeBoth, WholeNumbers)
{
    using T = TypeParam;
    EXPECT_EQ(roundInt(T(2.5)), 3);
    EXPECT_EQ(roundInt(T(-2.5)), -3);
    EXPECT_EQ(ceilInt(T(2.1)), 3);
    EXPECT_EQ(floorInt(T(-2.1)), -3);
    // Rounding to one place gives 2.6 and the conversion then drops the fraction, so the result is
    // 2, not 3.
    EXPECT_EQ(roundInt(T(2.567), 1), 2);
    EXPECT_EQ(toByte(T(1)), 255);
    // The product with 255 is cut towards zero, 127.5 to 127, and is not limited to 0 to 255: 1.2
    // gives 306.
    EXPECT_EQ(toByte(T(0.5)), 127);
    EXPECT_EQ(toByte(T(1.2)), 306);
    EXPECT_EQ(toByte(T(-0.1)), -25);
}

TYPED_TEST(RealNumberTypeBoth, ModuloClampAndGlue)
{
    using T = TypeParam;
    // A negative remainder gets the modulus added once: -1 + 360 = 359. With modulus -3 the
    // remainder of -5 is -2, and adding -3 gives -5, so the result is positive only for a positive
    // modulus.
    EXPECT_EQ(positiveMod(T(-1), T(360)), T(359));
    EXPECT_EQ(positiveMod(T(370), T(360)), T(10));
    EXPECT_EQ(positiveMod(T(5), T(-3)), T(2));
    EXPECT_EQ(positiveMod(T(-5), T(-3)), T(-5));

    EXPECT_EQ(OrbelFoundation::clamp(T(5), T(0), T(1)), T(1));
    EXPECT_EQ(OrbelFoundation::clamp(T(-5), T(0), T(1)), T(0));
    // With reversed bounds the lower one wins, since 3 is below 5.
    EXPECT_EQ(OrbelFoundation::clamp(T(3), T(5), T(1)), T(5));
    EXPECT_TRUE(std::isnan(OrbelFoundation::clamp(std::numeric_limits<T>::quiet_NaN(), T(0), T(1))));

    // A value snaps to 10 only when strictly closer than the radius, so 10.5 and 9.5 stay. NaN is
    // not found to be outside and snaps too.
    EXPECT_EQ(glue(T(10.3), T(10), T(0.5)), T(10));
    EXPECT_EQ(glue(T(10.5), T(10), T(0.5)), T(10.5));
    EXPECT_EQ(glue(T(9.5), T(10), T(0.5)), T(9.5));
    EXPECT_EQ(glue(T(10.1), T(10), T(-0.5)), T(10.1));
    EXPECT_EQ(glue(std::numeric_limits<T>::quiet_NaN(), T(10), T(0.5)), T(10));
}

TYPED_TEST(RealNumberTypeBoth, RandomValues)
{
    using T = TypeParam;
    for (int n = 0; n < 500; ++n) {
        const T unit = randomUnitValue<T>();
        ASSERT_GE(unit, T(0));
        ASSERT_LT(unit, T(1));
        // Unit values come in steps of a hundredth; the margin absorbs single-precision error.
        const T hundredths = unit * T(100);
        ASSERT_NEAR(hundredths, std::round(hundredths), 1e-3);
        const T value = randomValue(T(-2), T(3));
        ASSERT_GE(value, T(-2));
        ASSERT_LT(value, T(3));
        const T whole = randomValue<T>();
        ASSERT_GE(whole, T(0));
        // As a float this bound rounds up to 4294967296, and a drawn value can round the same way,
        // hence LE.
        ASSERT_LE(whole, T(4294967295.0));
        ASSERT_TRUE(isInteger(whole));
    }
    EXPECT_EQ(randomValue(T(4), T(4)), T(4));
}

TEST(RealNumberType, SimilarityComparesRoundedProducts)
{
    EXPECT_TRUE(isSimilarTo(0.11, 0.14, 1));
    EXPECT_FALSE(isSimilarTo(0.14, 0.16, 1));
    // The default behaves as six places: 1000000.4 rounds to 1000000, but 1000000.6 to 1000001.
    EXPECT_TRUE(isSimilarTo(1.0, 1.0000004));
    EXPECT_FALSE(isSimilarTo(1.0, 1.0000006));
    EXPECT_TRUE(isSimilarTo(1234.0, 1190.0, -2)); // negative places: hundreds
    EXPECT_FALSE(isSimilarTo(notANumber, notANumber));
}

TEST(RealNumberType, DecimalPlaces)
{
    EXPECT_DOUBLE_EQ(OrbelFoundation::round(2.567, 2), 2.57);
    // Truncation goes towards zero on both sides: 256.7 becomes 256 and -256.7 becomes -256.
    EXPECT_DOUBLE_EQ(truncate(2.567, 2), 2.56);
    EXPECT_DOUBLE_EQ(truncate(-2.567, 2), -2.56);
    // 1.005 × 100 lies just below 100.5 in double precision.
    EXPECT_EQ(OrbelFoundation::round(1.005, 2), 1.0);
    EXPECT_EQ(OrbelFoundation::round(1234.5, -2), 1200.0);
}

TEST(RealNumberType, IntegerResultsAreDefinedEverywhere)
{
    constexpr Int intMax = std::numeric_limits<Int>::max();
    constexpr Int intMin = std::numeric_limits<Int>::min();
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so the helpers
    // map NaN to 0 and hold other values at the nearest integer limit.
    EXPECT_EQ(roundInt(notANumber), 0);
    EXPECT_EQ(ceilInt(infinity), intMax);
    EXPECT_EQ(floorInt(-infinity), intMin);
    EXPECT_EQ(floorInt(-1e300), intMin);
    EXPECT_EQ(toByte(1e300), intMax);
    EXPECT_EQ(roundInt(1e19, 2), intMax);
    EXPECT_EQ(roundInt(std::numeric_limits<float>::infinity()), intMax);
    EXPECT_EQ(truncate(notANumber, 2), 0);
    // Truncation passes through an integer, so the scaled value stops at intMax before the
    // division by 100.
    EXPECT_EQ(truncate(1e300, 2), static_cast<double>(intMax) / 100);
}

TEST(RealNumberType, PositiveModuloOfATinyNegativeValueIsTheModulus)
{
    // Adding the modulus to -1e-20 rounds back to twoPi, so callers cannot rely on a result
    // strictly below the modulus.
    EXPECT_EQ(positiveMod(-1e-20, twoPi), twoPi);
}

TEST(RealNumberType, UnitConversions)
{
    // The conversion factor is slightly short, so 25.4 mm comes out just under one inch.
    EXPECT_LT(mm2inches(25.4), 1.0);
    EXPECT_GT(mm2inches(25.4), 0.999999);
    EXPECT_EQ(mm2points(1.0), 2.834645669);
    EXPECT_EQ(points2inches(1.0), 0.0138889);
    EXPECT_EQ(points2mm(1.0), 0.352778);
    EXPECT_EQ(days2seconds(1.0), 86400);
    EXPECT_EQ(weeks2seconds(1.0), 604800);
    EXPECT_EQ(days2seconds(0.5f), 43200.0f);
}
