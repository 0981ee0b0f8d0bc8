/*
 * Checks the integer helpers with emphasis on the ends of the range. Results that do not fit are
 * expected to saturate at the nearest limit instead of wrapping. Powers and binomials are
 * specified in single precision, so some expected values deliberately differ from the exact
 * mathematical ones. The random functions are checked by their bounds and by the spread of many
 * draws.
 */
#include "OrbelFoundation/Core/Sources/Geometry/Int+Number.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace OrbelFoundation;

namespace {

constexpr Int intMax = std::numeric_limits<Int>::max();
constexpr Int intMin = std::numeric_limits<Int>::min();

} // namespace

TEST(IntNumber, SignAndAbs)
{
    // Zero counts as positive, so the sign is 1 or -1 here.
    EXPECT_EQ(sign(Int{0}), 1);
    EXPECT_EQ(sign(Int{-7}), -1);
    EXPECT_EQ(sign(Int{12}), 1);
    EXPECT_EQ(sign(intMin), -1);
    EXPECT_EQ(OrbelFoundation::abs(Int{-7}), 7);
    EXPECT_EQ(OrbelFoundation::abs(Int{7}), 7);
    // This is the most negative value whose magnitude still fits.
    EXPECT_EQ(OrbelFoundation::abs(intMin + 1), intMax);
    EXPECT_EQ(OrbelFoundation::abs(intMin), intMax); // no positive counterpart: saturates
}

TEST(IntNumber, PowerInSinglePrecision)
{
    struct Case {
        Int base;
        Int exponent;
        Int expected;
    };
    // Floats between 2^31 and 2^32 are 256 apart, which is why 3^20 lands on 3486784512. 2^63 is
    // one more than the largest Int and saturates, while -2^63 fits exactly.
    const Case cases[] = {
        {2, 10, 1024},         {2, 3, 8},           {10, -1, 0}, // the single-precision 0.1, cut toward zero
        {2, 62, Int{1} << 62}, {3, 0, 1},           {-2, 3, -8}, {-2, 63, intMin}, // exactly -2^63
        {2, 63, intMax}, // beyond the range
        {2, 200, intMax}, // infinite in single precision
        {0, -1, intMax}, // 1 / 0
        {-2, 201, intMin},     {3, 20, 3486784512}, // 3^20 = 3486784401, rounded in single precision first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.base << " ** " << c.exponent);
        EXPECT_EQ(OrbelFoundation::pow(c.base, c.exponent), c.expected);
        Int value = c.base;
        powInPlace(value, c.exponent);
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_EQ(OrbelFoundation::pow(2, 10), 1024); // plain int arguments
}

TEST(IntNumber, FactorialSaturatesPastTwenty)
{
    struct Case {
        Int n;
        Int expected;
    };
    // 20! is about 2.4e18 and fits; 21! is about 5.1e19 and does not. Zero and negative arguments
    // give 1, the empty product. The largest argument also requires that the work does not grow
    // with n.
    const Case cases[] = {
        {1, 1}, {2, 2},  {5, 120},    {20, 2432902008176640000}, {21, intMax}, {intMax, intMax},
        {0, 1}, {-3, 1}, {intMin, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(factorial(c.n), c.expected);
    }
}

TEST(IntNumber, ChooseInSinglePrecision)
{
    struct Case {
        Int n;
        Int k;
        Int expected;
    };
    // The value is n(n - 1)...(n - k + 1) / k!, which also covers negative n: the result is then
    // positive for even k and negative for odd k. For n = 3 and k = 5 the product contains a zero
    // factor. For intMin the second factor already lies below the Int range.
    const Case cases[] = {
        {5, 2, 10},
        {10, 3, 120},
        {3, 5, 0},
        {7, 0, 1},
        {7, 7, 1},
        {7, -1, 0},
        {0, 0, 1},
        {-3, 2, 6}, // (-3)(-4) / 2
        {-3, 3, -10}, // (-3)(-4)(-5) / 6
        {200, 100, intMax},
        {1000, 500, intMax}, // infinite in single precision
        {-1000, 200, intMax}, // an even count of negative factors
        {-1000, 201, intMin}, // an odd one
        {intMax, 3, intMax},
        {intMin, 2, intMax},
        {intMax, intMax, intMax}, // reaches infinity early and stays there
        {3, intMax, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " choose " << c.k);
        EXPECT_EQ(choose(c.n, c.k), c.expected);
    }
    // Beyond exact single precision the truncated float product is the answer.
    EXPECT_EQ(choose(25, 5), 53129); // the exact value is 53130
}

TEST(IntNumber, Clamp)
{
    EXPECT_EQ(OrbelFoundation::clamp(Int{7}, Int{0}, Int{5}), 5);
    EXPECT_EQ(OrbelFoundation::clamp(Int{-1}, Int{0}, Int{5}), 0);
    EXPECT_EQ(OrbelFoundation::clamp(Int{3}, Int{0}, Int{5}), 3);
    EXPECT_EQ(OrbelFoundation::clamp(Int{3}, Int{5}, Int{1}), 5); // min above max: min
}

TEST(IntNumber, RandomValuesStayInTheirRange)
{
    for (int n = 0; n < 1000; ++n) {
        const Int value = randomInt();
        ASSERT_GE(value, 0);
        // The largest value is 2^31 - 2, so 2^31 - 1 itself is excluded.
        ASSERT_LE(value, 2147483646);
    }
    // An empty range returns its start.
    EXPECT_EQ(randomInt(5, 5), 5);
    EXPECT_EQ(randomInt(9, 2), 9); // reversed: start
    std::set<Int> seen;
    for (int n = 0; n < 400; ++n) {
        // The end is exclusive, so 0 is the one possible value.
        EXPECT_EQ(randomInt(0, 1), 0);
        const Int value = randomInt(-2, 2);
        ASSERT_GE(value, -2);
        ASSERT_LT(value, 2);
        seen.insert(value);
    }
    // The four values are -2, -1, 0 and 1. With 400 even draws, the chance of missing one is
    // negligible.
    EXPECT_EQ(seen.size(), 4u);
    // Ranges wider than 32 bits, up to the whole Int range.
    bool sawNegative = false;
    bool sawLarge = false;
    for (int n = 0; n < 200; ++n) {
        // The width of this range, 2^64 - 1, does not fit in an Int.
        const Int whole = randomInt(intMin, intMax);
        ASSERT_LT(whole, intMax);
        sawNegative = sawNegative || whole < 0;
        const Int wide = randomInt(0, Int{1} << 40);
        ASSERT_GE(wide, 0);
        ASSERT_LT(wide, Int{1} << 40);
        // A result with just 32 random bits could not get past 2^33, while an even draw below 2^40
        // does so in 127 of 128 cases.
        sawLarge = sawLarge || wide > (Int{1} << 33);
    }
    EXPECT_TRUE(sawNegative);
    EXPECT_TRUE(sawLarge);
    // A range holding one value right below the upper limit, so stepping past its end would
    // overflow.
    EXPECT_EQ(randomInt(intMax - 1, intMax), intMax - 1);
}
