/*
 * Pins down how media times are built, printed, split, compared and calculated with, and how
 * ranges of them behave. Small worked values go through the free functions and operators of the
 * two headers, and the answers are held against times built with CMTimeMake or against plain
 * seconds. The split tests drain a generator into a vector with secondsOf, so that a whole
 * sequence is compared at once. The tests share no objects; the one piece of process state they
 * change is the locale, which the test that sets it puts back to "C".
 */
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelGraphics/Media/CMTimeRange+Media.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <vector>

namespace {

// Runs the generator to its end, so an empty result means that no time was yielded at all. Callers
// compare the doubles exactly, which works because the values they expect, such as 1, 3, 5 and 7,
// have exact binary forms.
std::vector<double> secondsOf(CMTimeSplit generator)
{
    std::vector<double> out;
    for (const CMTime& t : generator)
        out.push_back(CMTimeGetSeconds(t));
    return out;
}

} // namespace

TEST(MediaTimeText, FormsOfTheTime)
{
    struct Case {
        CMTime time;
        const char* desc;
        const char* name;
        const char* shortDesc;
        const char* shortName;
    };
    // In the last row 9223372036854775807 s is 2562047788015215 hours and 1807 s, that is 30 min 7
    // s. A double would round that count up by one second and give 08, so the row also guards the
    // integer path.
    const std::vector<Case> cases = {
        {makeTime(45.0), "00:00:45:000", "00-00-45-000", "00:00:45", "00-00-45"},
        {makeTime(std::int64_t(3725500), 1000), "01:02:05:500", "01-02-05-500", "01:02:05", "01-02-05"},
        {makeTime(3599.9), "00:59:59:900", "00-59-59-900", "00:59:59", "00-59-59"},
        // The fraction rounds to a whole second and carries into the seconds and minutes.
        {makeTime(59.9996), "00:01:00:000", "00-01-00-000", "00:01:00", "00-01-00"},
        {makeTime(3599.9999), "01:00:00:000", "01-00-00-000", "01:00:00", "01-00-00"},
        {makeTime(360000.0), "100:00:00:000", "100-00-00-000", "100:00:00", "100-00-00"},
        {makeTime(0.0005), "00:00:00:001", "00-00-00-001", "00:00:00", "00-00-00"},
        {makeTime(0.0004), "00:00:00:000", "00-00-00-000", "00:00:00", "00-00-00"},
        {kCMTimeZero, "00:00:00:000", "00-00-00-000", "00:00:00", "00-00-00"},
        {makeTime(-1.5), "-00:00:01:500", "-00-00-01-500", "-00:00:01", "-00-00-01"},
        {makeTime(std::int64_t(-1), 1), "-00:00:01:000", "-00-00-01-000", "-00:00:01", "-00-00-01"},
        {kCMTimeInvalid, "--:--:--:---", "xx-xx-xx-xxx", "--:--:--", "xx-xx-xx"},
        {kCMTimeIndefinite, "--:--:--:---", "xx-xx-xx-xxx", "--:--:--", "xx-xx-xx"},
        {kCMTimePositiveInfinity, "--:--:--:---", "xx-xx-xx-xxx", "--:--:--", "xx-xx-xx"},
        {CMTimeMake(std::numeric_limits<std::int64_t>::max(), 1), "2562047788015215:30:07:000",
         "2562047788015215-30-07-000", "2562047788015215:30:07", "2562047788015215-30-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hhmmssmsDesc(c.time), c.desc) << c.desc;
        EXPECT_EQ(hhmmssmsName(c.time), c.name) << c.desc;
        // The short forms drop the milliseconds after the carry: 3599.9 s stays 00:59:59, while
        // 59.9996 s has already become 00:01:00.
        EXPECT_EQ(hhmmssDesc(c.time), c.shortDesc) << c.desc;
        EXPECT_EQ(hhmmssName(c.time), c.shortName) << c.desc;
        EXPECT_EQ(description(c.time), hhmmssmsDesc(c.time));
    }
}

TEST(MediaTimeText, IgnoresTheProcessLocale)
{
    // A locale with a decimal comma and grouped digits must not reach the texts.
    const char* found = nullptr;
    // setlocale returns null for a locale that is not installed, so the first one the machine has
    // is used.
    for (const char* name : {"fr_FR.UTF-8", "de_DE.UTF-8", "C.UTF-8"})
        if ((found = std::setlocale(LC_ALL, name)))
            break;
    EXPECT_EQ(hhmmssmsDesc(makeTime(3725.5)), "01:02:05:500");
    EXPECT_EQ(hhmmssmsName(makeTime(360000.25)), "100-00-00-250");
    EXPECT_EQ(debugDescription(makeTime(std::int64_t(3), 2)).find(','), std::string::npos);
    // The locale belongs to the whole process and would otherwise reach the tests that run after
    // this one.
    std::setlocale(LC_ALL, "C");
}

TEST(MediaTimeText, BrokenDownForms)
{
    const HHMMSS a = hhmmss(makeTime(45.0));
    EXPECT_EQ(a.hh, 0);
    EXPECT_EQ(a.mm, 0);
    EXPECT_EQ(a.ss, 45);
    const HHMMSSMS b = hhmmssms(makeTime(std::int64_t(3725500), 1000));
    EXPECT_EQ(b.hh, 1);
    EXPECT_EQ(b.mm, 2);
    EXPECT_EQ(b.ss, 5);
    EXPECT_EQ(b.ms, 500);
    // The sign goes to every part that is not zero: -61.25 s is -1 min, -1 s and -250 ms.
    const HHMMSSMS negative = hhmmssms(makeTime(-61.25));
    EXPECT_EQ(negative.mm, -1);
    EXPECT_EQ(negative.ss, -1);
    EXPECT_EQ(negative.ms, -250);
    EXPECT_TRUE(std::isnan(hhmmssms(kCMTimeInvalid).hh));
}

TEST(MediaTime, Construction)
{
    EXPECT_EQ(makeTime(std::int64_t(5), 600), CMTimeMake(5, 600));
    // A timescale has 32 bits. A wider argument that fits is taken over, and one that does not,
    // such as 2 to the power 40, must give an invalid time rather than a truncated scale.
    const CMTime wide = makeTime(std::int64_t(1), std::ptrdiff_t(25));
    EXPECT_EQ(wide.timescale, 25);
    EXPECT_TRUE(CMTIME_IS_INVALID(makeTime(std::int64_t(1), std::ptrdiff_t(1) << 40)));
    EXPECT_EQ(makeTime(1.5).timescale, kDefaultPreferredTimescale);
    // 1.5 s stored as 1500000000 means that the default scale counts nanoseconds.
    EXPECT_EQ(makeTime(1.5).value, 1500000000);
}

TEST(MediaTime, NearEqualityIsStrict)
{
    // The time is 10 s. An offset of 1/1200 s, about 0.83 ms, counts as equal; 1/600 s, about 1.67
    // ms, no longer does.
    const CMTime ten = CMTimeMake(6000, 600);
    EXPECT_TRUE(isNearlyEqualTo(ten, CMTimeAdd(ten, CMTimeMake(1, 1200))));
    EXPECT_FALSE(isNearlyEqualTo(ten, CMTimeAdd(ten, CMTimeMake(1, 600))));
    EXPECT_TRUE(isNearlyEqualTo(ten, CMTimeSubtract(ten, CMTimeMake(1, 1200)), kDefaultTimeToleranceSeconds));
    EXPECT_FALSE(isNearlyEqualTo(ten, CMTimeAdd(ten, CMTimeMake(1, 500)), kDefaultTimeToleranceSeconds));
    EXPECT_TRUE(isNearlyEqualTo(ten, makeTime(10.4), 0.5));
}

TEST(MediaTime, SplitYieldsTheMiddlesOfEqualParts)
{
    // Four parts of 8 s are 2 s long each, so their middles lie at 1, 3, 5 and 7 s. Part counts of
    // zero, below zero or far too large yield nothing.
    EXPECT_EQ(secondsOf(split(makeTime(8.0), 4)), (std::vector<double>{1, 3, 5, 7}));
    EXPECT_EQ(secondsOf(split(makeTime(8.0), 1)), (std::vector<double>{4}));
    EXPECT_EQ(CMTimeGetSeconds(middle(makeTime(8.0))), 4);
    EXPECT_TRUE(secondsOf(split(makeTime(8.0), 0)).empty());
    EXPECT_TRUE(secondsOf(split(makeTime(8.0), -2)).empty());
    EXPECT_TRUE(secondsOf(split(makeTime(8.0), std::int64_t(1) << 40)).empty());
    // Exhausted generators stay exhausted.
    CMTimeSplit two = split(makeTime(2.0), 2);
    EXPECT_TRUE(two.next());
    EXPECT_TRUE(two.next());
    EXPECT_FALSE(two.next());
    EXPECT_FALSE(two.next());
    // Thirds of a second are exact: the last middle is exactly 5/6 s.
    CMTimeSplit thirds = split(CMTimeMake(1, 1), 3);
    CMTime last;
    for (const CMTime& t : thirds)
        last = t;
    EXPECT_EQ(last, CMTimeMake(5, 6));
}

TEST(MediaTime, RangeSplitAndInitializers)
{
    const CMTimeRange whole = makeTimeRange(makeTime(10.0));
    EXPECT_EQ(whole.start, kCMTimeZero);
    EXPECT_EQ(whole.duration, makeTime(10.0));
    const CMTimeRange r = makeTimeRange(makeTime(10.0), makeTime(10.0));
    // The middles are offset by the start of the range: five parts of 2 s from 10 s on give 11 to
    // 19 s.
    EXPECT_EQ(secondsOf(split(r, 5)), (std::vector<double>{11, 13, 15, 17, 19}));
    EXPECT_EQ(secondsOf(split(r, 1)), (std::vector<double>{15}));
    EXPECT_TRUE(secondsOf(split(r, 0)).empty());
    EXPECT_TRUE(secondsOf(split(r, -1)).empty());
    // An empty range still yields one time for each part, all at its start.
    EXPECT_EQ(secondsOf(split(kCMTimeRangeZero, 3)), (std::vector<double>{0, 0, 0}));
    // The start belongs to the range and the end does not, yet clamping a later time gives that
    // end, 20 s.
    EXPECT_TRUE(containsTime(r, makeTime(10.0)));
    EXPECT_FALSE(containsTime(r, makeTime(20.0)));
    EXPECT_EQ(clampTime(r, makeTime(25.0)), makeTime(20.0));
    EXPECT_TRUE(containsTimeRange(r, makeTimeRange(makeTime(11.0), makeTime(1.0))));
    EXPECT_EQ(CMTimeRangeGetEnd(unionRange(r, whole)), makeTime(20.0));
    // The ranges 0 to 10 s and 10 to 20 s only touch, so what they share has no length.
    EXPECT_EQ(intersection(r, whole).duration, kCMTimeZero);
}

TEST(MediaTime, Operators)
{
    CMTime t = makeTime(std::int64_t(3), 1);
    t += CMTimeMake(1, 2);
    EXPECT_EQ(t, CMTimeMake(7, 2));
    t -= CMTimeMake(1, 2);
    EXPECT_EQ(t, CMTimeMake(3, 1));
    EXPECT_EQ(t * 2, CMTimeMake(6, 1));
    EXPECT_EQ(2 * t, CMTimeMake(6, 1));
    EXPECT_EQ(t * 0.5, CMTimeMake(3, 2)); // rounded at its own scale: 1.5 → 2
    EXPECT_EQ(CMTimeMake(30, 10) * 0.5, CMTimeMake(15, 10));
    EXPECT_EQ(0.5 * CMTimeMake(30, 10), CMTimeMake(15, 10));
    EXPECT_EQ(t / 4, CMTimeMake(3, 4));
    CMTime u = CMTimeMake(6, 1);
    u *= 2;
    EXPECT_EQ(u, CMTimeMake(12, 1));
    u *= 0.25;
    EXPECT_EQ(u, CMTimeMake(3, 1));
    u /= 3;
    EXPECT_EQ(u, CMTimeMake(1, 1));
}

TEST(MediaTime, RatioOfTwoTimes)
{
    EXPECT_EQ(CMTimeMake(3000, 600) / CMTimeMake(10000, 1000), 0.5);
    // Nanosecond times beyond 9.2 s: the 64-bit products would overflow; the ratio is still exact.
    EXPECT_EQ(CMTimeMake(20000000000, 1000000000) / CMTimeMake(40000000000, 1000000000), 0.5);
    EXPECT_DOUBLE_EQ(makeTime(3600.0 * 24 * 365) / makeTime(3600.0 * 24), 365.0);
    EXPECT_TRUE(std::isinf(CMTimeMake(1, 1) / CMTimeMake(0, 1)));
    // Division by a zero time follows floating point: 1/0 is infinite and 0/0 is not a number.
    EXPECT_TRUE(std::isnan(CMTimeMake(0, 1) / CMTimeMake(0, 1)));
}

TEST(MediaTime, ComparisonWithSeconds)
{
    const CMTime two = makeTime(std::int64_t(2), 1);
    EXPECT_TRUE(two == 2.0);
    EXPECT_TRUE(two <= 2.0);
    EXPECT_FALSE(two < 2.0);
    EXPECT_FALSE(two != 2.0);
    EXPECT_TRUE(two < 2.5);
    EXPECT_TRUE(2.5 > two);
    EXPECT_TRUE(2.5 >= two);
    EXPECT_FALSE(2.5 <= two);
    EXPECT_TRUE(2.0 == two);
    // Comparison with seconds has no tolerance, unlike isNearlyEqualTo: one microsecond is enough
    // to order the two.
    EXPECT_TRUE(two > 1.999999);
    EXPECT_TRUE(two >= 1.0);
    // Non-numbers follow the platform's order: an invalid time is above every number.
    EXPECT_TRUE(kCMTimeInvalid > 1e300);
    EXPECT_TRUE(kCMTimeNegativeInfinity < -1e9);
}
