/*
 * Pins down the arithmetic of CMTime and CMTimeRange: which timescale a result gets, when it is
 * marked as rounded, and what becomes of overflow and of times that are not numbers. Most checks
 * compare the raw value and timescale through expectTime, because equal times can have different
 * forms. Where the exact form is left open, a test compares seconds within a tolerance instead.
 * The extreme 64-bit values are used to force overflow.
 */
#include "Platform/CoreMedia/CMTime.h"
#include "Platform/CoreMedia/CMTimeRange.h"
#include "Platform/AVFoundation/Engine/MediaProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Compares the stored form, not just the moment: 1/2 and 2/4 are equal as times but differ here.
// The rounded flag is not looked at, so tests that care check it themselves.
void expectTime(const CMTime& t, std::int64_t value, std::int32_t timescale, const char* what)
{
    EXPECT_TRUE(CMTIME_IS_NUMERIC(t)) << what;
    EXPECT_EQ(t.value, value) << what;
    EXPECT_EQ(t.timescale, timescale) << what;
}

} // namespace

TEST(CMTime, MakeWithSecondsRoundsHalfAwayFromZero)
{
    struct Case {
        double seconds;
        std::int32_t scale;
        std::int64_t value;
        // Whether the exact value of the double, times the scale, fails to be a whole number. 1.0
        // / 3 at scale 3 lands on 1 but counts as rounded, since the double is not exactly a
        // third.
        bool rounded;
    };
    const std::vector<Case> cases = {
        {0.5, 1, 1, true},
        {-0.5, 1, -1, true},
        {1.5, 1, 2, true},
        {2.5, 1, 3, true},
        {-2.5, 1, -3, true},
        {0.25, 4, 1, false},
        {1.0 / 3, 3, 1, true},
        {45, 600, 27000, false},
        {3725.5, 1000, 3725500, false},
        {59.9996, 1000000000, 59999600000, true},
        {0.1, 10, 1, true} /* 0.1 is not exactly a tenth */,
        {-0.0001, 1000, 0, true},
        {1e-300, 1000000000, 0, true},
    };
    for (const auto& c : cases) {
        const CMTime t = CMTimeMakeWithSeconds(c.seconds, c.scale);
        expectTime(t, c.value, c.scale, std::to_string(c.seconds).c_str());
        EXPECT_EQ(CMTIME_HAS_BEEN_ROUNDED(t), c.rounded) << c.seconds;
    }
}

TEST(CMTime, MakeWithSecondsHalvesTheScaleOnOverflowAndMapsNonNumbers)
{
    // 1e10 s at the nanosecond scale is 1e19 units: beyond 64 bits, so the scale shrinks.
    const CMTime big = CMTimeMakeWithSeconds(1e10, 1000000000);
    EXPECT_TRUE(CMTIME_IS_NUMERIC(big));
    // One halving is enough: 1e10 s at 500000000 is 5e18 units, below the 64-bit limit of about
    // 9.22e18.
    EXPECT_EQ(big.timescale, 500000000);
    EXPECT_EQ(big.value, 5000000000000000000);
    // The flag records the reduced scale as well, for 5e18 units are still exactly 1e10 s.
    EXPECT_TRUE(CMTIME_HAS_BEEN_ROUNDED(big));
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(big), 1e10);

    // Even a scale of 1 cannot hold 1e300 s, so the result becomes the infinity of the same sign.
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(CMTimeMakeWithSeconds(1e300, 600)));
    EXPECT_TRUE(CMTIME_IS_NEGATIVE_INFINITY(CMTimeMakeWithSeconds(-1e300, 600)));
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(CMTimeMakeWithSeconds(INFINITY, 600)));
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMakeWithSeconds(NAN, 600)));
    // A timescale has to be positive; zero and negative ones give an invalid time rather than a
    // number.
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMakeWithSeconds(1, 0)));
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMake(1, 0)));
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMake(1, -5)));
}

TEST(CMTime, GetSecondsOfEveryKind)
{
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(3, 4)), 0.75);
    // NaN is unequal to itself, so it takes isnan rather than an equality check.
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeIndefinite)));
    EXPECT_EQ(CMTimeGetSeconds(kCMTimePositiveInfinity), INFINITY);
    EXPECT_EQ(CMTimeGetSeconds(kCMTimeNegativeInfinity), -INFINITY);
    EXPECT_EQ(CMTimeGetSeconds(kCMTimeZero), 0.0);
}

TEST(CMTime, AddAndSubtractChooseTheTimescale)
{
    struct Case {
        CMTime a, b;
        std::int64_t sumValue;
        std::int32_t sumScale;
        std::int64_t diffValue;
        std::int32_t diffScale;
    };
    // The sums work on the common scale. For 1/600 and 1/1000 it is 3000, giving 5 + 3 = 8 and 5 -
    // 3 = 2; for 1001/30000 and 1/25 it is 30000, where 1/25 is 1200, giving 2201 and -199.
    const std::vector<Case> cases = {
        {CMTimeMake(1, 600), CMTimeMake(2, 600), 3, 600, -1, 600}, // shared scale kept
        {CMTimeMake(1, 2), CMTimeMake(1, 3), 5, 6, 1, 6}, // least common multiple
        {CMTimeMake(1, 600), CMTimeMake(1, 1000), 8, 3000, 2, 3000},
        {CMTimeMake(5, 1), kCMTimeZero, 5, 1, 5, 1},
        {CMTimeMake(1001, 30000), CMTimeMake(1, 25), 2201, 30000, -199, 30000},
    };
    for (const auto& c : cases) {
        expectTime(CMTimeAdd(c.a, c.b), c.sumValue, c.sumScale, "sum");
        expectTime(CMTimeSubtract(c.a, c.b), c.diffValue, c.diffScale, "difference");
    }
    // Scales whose least common multiple leaves 32 bits: the largest scale, rounded.
    const CMTime odd = CMTimeAdd(CMTimeMake(1, 1000000007), CMTimeMake(1, 999999937));
    EXPECT_EQ(odd.timescale, kCMTimeMaxTimescale);
    EXPECT_TRUE(CMTIME_HAS_BEEN_ROUNDED(odd));
    // One unit at the largest scale is about 0.47 ns, so the rounding stays within this tolerance.
    EXPECT_NEAR(CMTimeGetSeconds(odd), 1.0 / 1000000007 + 1.0 / 999999937, 1e-9);
}

TEST(CMTime, AddHalvesTheTimescaleOnOverflowInsteadOfWrapping)
{
    const CMTime sum = CMTimeAdd(CMTimeMake(kMax, 1000), CMTimeMake(kMax, 1000));
    ASSERT_TRUE(CMTIME_IS_NUMERIC(sum));
    // The sum is 2 * kMax units at scale 1000; halving both gives exactly kMax at 500.
    EXPECT_EQ(sum.timescale, 500);
    EXPECT_EQ(sum.value, kMax);
    EXPECT_TRUE(CMTIME_HAS_BEEN_ROUNDED(sum));
    // At scale 1 there is nothing left to halve, so an overflow turns into an infinity.
    EXPECT_TRUE(CMTIME_IS_NEGATIVE_INFINITY(CMTimeSubtract(CMTimeMake(kMin, 1), CMTimeMake(kMax, 1))));
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(CMTimeMultiply(CMTimeMake(kMax, 1), 2)));
    // Three times kMax needs two halvings: the first still leaves 1.5 * kMax, the second 0.75 *
    // kMax.
    const CMTime doubled = CMTimeMultiply(CMTimeMake(kMax, 1000000000), 3);
    ASSERT_TRUE(CMTIME_IS_NUMERIC(doubled));
    // Compared as a ratio, because an absolute tolerance would mean little at about 2.8e10 s.
    EXPECT_NEAR(CMTimeGetSeconds(doubled) / (3.0 * 9223372036.854775807), 1.0, 1e-9);
}

TEST(CMTime, NonNumericOperands)
{
    const CMTime five = CMTimeMake(5, 1);
    // Invalid wins over a number, and indefinite wins over both numbers and infinities.
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeAdd(kCMTimeInvalid, five)));
    EXPECT_TRUE(CMTIME_IS_INDEFINITE(CMTimeAdd(kCMTimeIndefinite, five)));
    EXPECT_TRUE(CMTIME_IS_INDEFINITE(CMTimeAdd(kCMTimePositiveInfinity, kCMTimeIndefinite)));
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(CMTimeAdd(kCMTimePositiveInfinity, five)));
    // Opposite infinities have no sum. Subtracting an infinity from itself is the same case, while
    // subtracting the opposite one keeps the sign.
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeAdd(kCMTimePositiveInfinity, kCMTimeNegativeInfinity)));
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeSubtract(kCMTimePositiveInfinity, kCMTimePositiveInfinity)));
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(CMTimeSubtract(kCMTimePositiveInfinity, kCMTimeNegativeInfinity)));
    EXPECT_TRUE(CMTIME_IS_NEGATIVE_INFINITY(CMTimeSubtract(five, kCMTimePositiveInfinity)));
    EXPECT_TRUE(CMTIME_IS_NEGATIVE_INFINITY(CMTimeMultiply(kCMTimePositiveInfinity, -2)));
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMultiply(kCMTimePositiveInfinity, 0)));
    // Times of different epochs cannot be added, even when both are plain numbers.
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeAdd(CMTimeMakeWithEpoch(1, 1, 0), CMTimeMakeWithEpoch(1, 1, 1))));
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(CMTimeAbsoluteValue(kCMTimeNegativeInfinity)));
    expectTime(CMTimeAbsoluteValue(CMTimeMake(-7, 3)), 7, 3, "abs");
    // Negating kMin does not fit in 64 bits, so the result needs another form; the test asks only
    // that it be a positive number.
    const CMTime absMin = CMTimeAbsoluteValue(CMTimeMake(kMin, 2));
    ASSERT_TRUE(CMTIME_IS_NUMERIC(absMin));
    EXPECT_GT(CMTimeGetSeconds(absMin), 0);
}

TEST(CMTime, MultiplyByRatioKeepsTheExactFraction)
{
    // The time's own scale is kept when the result is whole there, so 8 * 1 / 4 is 2 at scale 1.
    expectTime(CMTimeMultiplyByRatio(CMTimeMake(8, 1), 1, 4), 2, 1, "8/4 at its own scale");
    expectTime(CMTimeMultiplyByRatio(CMTimeMake(3725500, 1000), 1, 2), 1862750, 1000, "half");
    expectTime(CMTimeMultiplyByRatio(CMTimeMake(1, 1), 1, 3), 1, 3, "a third");
    // Otherwise the scale grows just enough for the reduced fraction: 1/600 divided by 7 is
    // 1/4200. Below, 10 * 3 / -4 is -30/4, reduced to -15/2 with the sign on the value.
    expectTime(CMTimeMultiplyByRatio(CMTimeMake(1, 600), 1, 7), 1, 4200, "a seventh");
    expectTime(CMTimeMultiplyByRatio(CMTimeMake(10, 1), 3, -4), -15, 2, "negative divisor");
    EXPECT_FALSE(CMTIME_HAS_BEEN_ROUNDED(CMTimeMultiplyByRatio(CMTimeMake(1, 1), 1, 3)));
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMultiplyByRatio(CMTimeMake(1, 1), 1, 0)));
    // No exact form: rounded at the time's own scale.
    const CMTime inexact = CMTimeMultiplyByRatio(CMTimeMake(1, 1000000007), 1, 1000000009);
    EXPECT_TRUE(CMTIME_IS_NUMERIC(inexact));
    EXPECT_TRUE(CMTIME_HAS_BEEN_ROUNDED(inexact));
    // Products far beyond 64 bits stay exact where the result fits.
    expectTime(CMTimeMultiplyByRatio(CMTimeMake(kMax, 7), 7, 7), kMax, 7, "large");
}

TEST(CMTime, MultiplyByFloat)
{
    // A float factor keeps the time's scale and rounds the value: 10 * 1.5 is 15, and half a unit
    // goes to 1 or -1, away from zero.
    expectTime(CMTimeMultiplyByFloat64(CMTimeMake(10, 600), 1.5), 15, 600, "1.5");
    expectTime(CMTimeMultiplyByFloat64(CMTimeMake(1, 600), 0.5), 1, 600, "half rounds away");
    expectTime(CMTimeMultiplyByFloat64(CMTimeMake(-1, 600), 0.5), -1, 600, "negative half");
    EXPECT_TRUE(CMTIME_IS_INVALID(CMTimeMultiplyByFloat64(CMTimeMake(1, 1), NAN)));
    EXPECT_TRUE(CMTIME_IS_POSITIVE_INFINITY(CMTimeMultiplyByFloat64(CMTimeMake(1, 1), 1e300)));
    EXPECT_TRUE(CMTIME_IS_NEGATIVE_INFINITY(CMTimeMultiplyByFloat64(CMTimeMake(1, 1), -INFINITY)));
    EXPECT_TRUE(CMTIME_IS_NEGATIVE_INFINITY(CMTimeMultiplyByFloat64(kCMTimePositiveInfinity, -2.0)));
    // Zero by a factor whose exponent is far beyond any shift: still zero.
    for (const double factor : {1e300, -1e300, 1e-300, std::numeric_limits<double>::max()}) {
        // Names the factor in a failure, since the label is the same for all of them.
        SCOPED_TRACE(factor);
        expectTime(CMTimeMultiplyByFloat64(CMTimeMake(0, 600), factor), 0, 600, "zero");
    }
}

TEST(CMTime, AValidTimeWithoutATimeScaleIsNoNumber)
{
    // Filled in by hand because CMTimeMake turns a zero timescale into an invalid time, so this
    // mix of a valid flag and no scale cannot come from it.
    const CMTime handMade{5, 0, kCMTimeFlags_Valid, 0};
    EXPECT_FALSE(CMTIME_IS_NUMERIC(handMade));
    // The rounded flag alone is not enough; the time must be a number as well.
    EXPECT_FALSE(CMTIME_HAS_BEEN_ROUNDED(CMTime{5, 0, kCMTimeFlags_Valid | kCMTimeFlags_HasBeenRounded, 0}));
    // The conversion to stream ticks takes it as no time instead of dividing by zero.
    EXPECT_EQ(MediaEngine::ticksFromTime(handMade, 1, 600), MediaEngine::ticksFromTime(kCMTimeInvalid, 1, 600));
    // The ordinary case for contrast: half a second in ticks of 1/600 s is 300.
    EXPECT_EQ(MediaEngine::ticksFromTime(CMTimeMake(1, 2), 1, 600), 300);
}

// Compares each pair in both directions and each time with itself, so the place in the list alone
// decides the expected sign. Indefinite sorts between the largest number and positive infinity,
// and invalid comes after everything.
TEST(CMTime, CompareOrdersEveryKind)
{
    // Ascending order; equal neighbours are marked.
    const std::vector<CMTime> ordered = {
        kCMTimeNegativeInfinity,   CMTimeMake(kMin, 1), CMTimeMake(-1, 1),   kCMTimeZero,
        CMTimeMake(1, 1000000000), CMTimeMake(1, 3),    CMTimeMake(kMax, 1), kCMTimeIndefinite,
        kCMTimePositiveInfinity,   kCMTimeInvalid,
    };
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            const int expected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(CMTimeCompare(ordered[i], ordered[j]), expected) << i << " vs " << j;
        }
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 2), CMTimeMake(300, 600)), 0);
    // These values differ by one unit and become the same double, so a comparison by seconds would
    // call them equal.
    EXPECT_EQ(CMTimeCompare(CMTimeMake(kMax, 1000000000), CMTimeMake(kMax - 1, 1000000000)), 1);
    // Epochs order first.
    EXPECT_EQ(CMTimeCompare(CMTimeMakeWithEpoch(100, 1, 0), CMTimeMakeWithEpoch(1, 1, 1)), -1);
    EXPECT_TRUE(CMTimeMake(1, 2) == CMTimeMake(2, 4));
    EXPECT_TRUE(CMTimeMake(1, 3) < CMTimeMake(1, 2));
    // Unlike NaN, an invalid time equals itself.
    EXPECT_TRUE(kCMTimeInvalid == kCMTimeInvalid);
}

TEST(CMTime, ConvertScaleRoundsByMethod)
{
    // At scale 600 this is 20.02 units, so the nearest and the truncated value are both 20 and
    // rounding away from zero gives 21.
    const CMTime t = CMTimeMake(1001, 30000);
    expectTime(CMTimeConvertScale(t, 600, CMTimeRoundingMethod::RoundHalfAwayFromZero), 20, 600, "half");
    expectTime(CMTimeConvertScale(t, 600, CMTimeRoundingMethod::RoundTowardZero), 20, 600, "down");
    expectTime(CMTimeConvertScale(t, 600, CMTimeRoundingMethod::RoundAwayFromZero), 21, 600, "up");
    // The floor of -20.02 is -21; rounding toward zero would give -20.
    expectTime(CMTimeConvertScale(CMTimeMake(-1001, 30000), 600, CMTimeRoundingMethod::RoundTowardNegativeInfinity),
               -21, 600, "floor");
    EXPECT_TRUE(
        CMTIME_IS_POSITIVE_INFINITY(CMTimeConvertScale(kCMTimePositiveInfinity, 600, CMTimeRoundingMethod::Default)));
}

TEST(CMTimeRange, ContainmentIntersectionUnionClamp)
{
    // The range runs from 10 s to 20 s and is half-open: its start belongs to it and its end does
    // not.
    const CMTimeRange r = CMTimeRangeMake(CMTimeMake(10, 1), CMTimeMake(10, 1));
    EXPECT_TRUE(CMTimeRangeContainsTime(r, CMTimeMake(10, 1)));
    EXPECT_TRUE(CMTimeRangeContainsTime(r, CMTimeMake(1999, 100)));
    EXPECT_FALSE(CMTimeRangeContainsTime(r, CMTimeMake(20, 1)));
    EXPECT_FALSE(CMTimeRangeContainsTime(kCMTimeRangeInvalid, CMTimeMake(0, 1)));
    // A contained range may share the end: 12 + 8 reaches exactly 20, while 12 + 9 passes it.
    EXPECT_TRUE(CMTimeRangeContainsTimeRange(r, CMTimeRangeMake(CMTimeMake(12, 1), CMTimeMake(8, 1))));
    EXPECT_FALSE(CMTimeRangeContainsTimeRange(r, CMTimeRangeMake(CMTimeMake(12, 1), CMTimeMake(9, 1))));
    const CMTimeRange other = CMTimeRangeMake(CMTimeMake(15, 1), CMTimeMake(10, 1));
    // The other range covers 15 s to 25 s, so they share 15 to 20 and together span 10 to 25.
    const CMTimeRange both = CMTimeRangeGetIntersection(r, other);
    EXPECT_EQ(both.start, CMTimeMake(15, 1));
    EXPECT_EQ(both.duration, CMTimeMake(5, 1));
    const CMTimeRange apart = CMTimeRangeGetIntersection(r, CMTimeRangeMake(CMTimeMake(30, 1), CMTimeMake(1, 1)));
    EXPECT_TRUE(CMTIMERANGE_IS_EMPTY(apart));
    const CMTimeRange all = CMTimeRangeGetUnion(r, other);
    EXPECT_EQ(all.start, CMTimeMake(10, 1));
    EXPECT_EQ(CMTimeRangeGetEnd(all), CMTimeMake(25, 1));
    EXPECT_EQ(CMTimeClampToRange(CMTimeMake(5, 1), r), CMTimeMake(10, 1));
    // Clamping goes to the end itself, 20 s, although the range does not contain that time.
    EXPECT_EQ(CMTimeClampToRange(CMTimeMake(50, 1), r), CMTimeMake(20, 1));
    EXPECT_EQ(CMTimeClampToRange(CMTimeMake(15, 1), r), CMTimeMake(15, 1));
    // A negative duration makes a range invalid, while a zero duration leaves it valid and empty.
    EXPECT_FALSE(CMTIMERANGE_IS_VALID(CMTimeRangeMake(kCMTimeZero, CMTimeMake(-1, 1))));
    EXPECT_FALSE(CMTIMERANGE_IS_VALID(kCMTimeRangeInvalid));
    EXPECT_TRUE(CMTIMERANGE_IS_VALID(kCMTimeRangeZero));
}
