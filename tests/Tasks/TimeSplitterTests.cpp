/*
 * Checks which times TimeSplitter picks from a time range. The times come in a fixed order of
 * groups: the first frame, the interval times, the number times, then the last frame. Most cases
 * sit in one table that reads the times by index; the separate tests cover stepping with
 * wrap-around, copies, very large counts and an indefinite duration.
 */
#include "OrbelGraphics/Media/CMTime+Media.h"
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// The second argument is a length, not an end: seconds(5, 10) runs from 5 to 15.
CMTimeRange seconds(double start, double duration)
{
    return CMTimeRangeMake(makeTime(start), makeTime(duration));
}

// Also checks the contract of the index: each one below the count has a time, and the count itself
// has none.
std::vector<double> allSeconds(const TimeSplitter& splitter)
{
    std::vector<double> times;
    for (NSInteger i = 0; i < splitter.timesCount(); ++i) {
        const auto time = splitter.timeForIndex(i);
        EXPECT_TRUE(time.has_value()) << "index " << i;
        // The -1 keeps later times at their own positions when one is missing.
        times.push_back(time ? CMTimeGetSeconds(*time) : -1);
    }
    EXPECT_FALSE(splitter.timeForIndex(splitter.timesCount()).has_value());
    return times;
}

// The expected times are in group order, which need not be ascending.
struct SplitCase {
    const char* name;
    CMTimeRange range;
    bool first;
    bool last;
    std::optional<double> interval;
    std::optional<NSInteger> number;
    std::vector<double> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeSplitterTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TimeSplitterTable, GivesTheGroupsInOrder)
{
    const SplitCase& c = GetParam();
    TimeSplitter splitter;
    splitter.setGrabsInterval(c.interval);
    splitter.setGrabsNumber(c.number);
    splitter.setGrabFirstFrame(c.first);
    splitter.setGrabLastFrame(c.last);
    splitter.setTimeRange(c.range);
    // Must stop the test on a mismatch, since the loop below indexes the expected times by the
    // number of actual ones.
    ASSERT_EQ(splitter.timesCount(), static_cast<NSInteger>(c.expected.size()));
    const auto times = allSeconds(splitter);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], c.expected[i], 1e-9) << "index " << i;
}

// Number times are the middles of equal parts: 4 parts of 10 s are 2.5 s long and start with 1.25.
// Interval times number the whole part of duration / interval, less one, and at least 0: 10 / 3
// gives 3, so 2 times, and 9 is left out. Groups are not merged, so a zero duration with both ends
// gives 3 twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeSplitterTable,
    ::testing::Values(SplitCase{"FourFrames", seconds(0, 10), false, false, {}, 4, {1.25, 3.75, 6.25, 8.75}},
                      SplitCase{"OneFrameIsTheMiddle", seconds(0, 10), false, false, {}, 1, {5}},
                      SplitCase{"EveryTwoSeconds", seconds(0, 10), false, false, 2.0, {}, {2, 4, 6, 8}},
                      SplitCase{"EveryTwoSecondsWithEnds", seconds(0, 10), true, true, 2.0, {}, {0, 2, 4, 6, 8, 10}},
                      SplitCase{"EveryThreeSecondsStopsBeforeNine", seconds(0, 10), false, false, 3.0, {}, {3, 6}},
                      SplitCase{"IntervalAsLongAsTheRange", seconds(0, 10), false, false, 10.0, {}, {}},
                      SplitCase{"IntervalBeyondTheRangeWithLast", seconds(0, 10), false, true, 12.0, {}, {10}},
                      SplitCase{"IntervalBeyondTheRangeWithBothEnds", seconds(0, 10), true, true, 12.0, {}, {0, 10}},
                      SplitCase{"ZeroDurationWithBothEnds", seconds(3, 0), true, true, {}, {}, {3, 3}},
                      SplitCase{"ZeroDurationNumberTimesAreTheStart", seconds(3, 0), false, false, {}, 2, {3, 3}},
                      SplitCase{"ZeroOrNegativeSettingsCountNothing", seconds(0, 10), false, false, 0.0, 0, {}},
                      SplitCase{"NegativeSettingsCountNothing", seconds(0, 10), false, false, -2.0, -3, {}},
                      SplitCase{"IntervalTimesBeforeNumberTimes", seconds(0, 10), false, false, 4.0, 2, {4, 2.5, 7.5}},
                      SplitCase{"ShiftedRange", seconds(5, 10), true, true, 5.0, 2, {5, 10, 7.5, 12.5, 15}},
                      // A 0.3 s movie, one frame every 0.1 s: 0.3 / 0.1 is just below 3 in binary, so K = 1.
                      SplitCase{"ShortMovieEveryTenthOfASecond", seconds(0, 0.3), false, false, 0.1, {}, {0.1}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// A range alone selects nothing; a number, an interval or an end frame has to be asked for.
TEST(TimeSplitter, NewSplittersHaveNoTimes)
{
    for (const TimeSplitter& splitter : {TimeSplitter(), TimeSplitter(seconds(0, 10))}) {
        EXPECT_EQ(splitter.timesCount(), 0);
        EXPECT_FALSE(splitter.timeForIndex(0).has_value());
        EXPECT_FALSE(splitter.timeForIndex(-1).has_value());
    }
}

TEST(TimeSplitter, IterationWrapsAndEveryAssignmentRestartsIt)
{
    TimeSplitter splitter(seconds(0, 3));
    splitter.setGrabsNumber(3);
    EXPECT_FALSE(splitter.currentTime().has_value());
    std::vector<double> forward;
    // Three times and four steps, so the last step wraps to the first time.
    for (int step = 0; step < 4; ++step)
        forward.push_back(CMTimeGetSeconds(*splitter.nextTime()));
    EXPECT_EQ(forward, (std::vector<double>{0.5, 1.5, 2.5, 0.5}));

    splitter.setGrabsNumber(3); // the same value still restarts
    // This shows the restart: the fourth step had returned to index 0, from where previousTime
    // would give 2.5 as well.
    EXPECT_FALSE(splitter.currentTime().has_value());
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(*splitter.previousTime()), 2.5);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(*splitter.previousTime()), 1.5);
    // The position was at 1.5, so without the reset the next time would be 2.5.
    splitter.resetCurrentTime();
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(*splitter.nextTime()), 0.5);

    // With no times there is nothing to wrap to, and both directions give nullopt.
    TimeSplitter empty;
    EXPECT_FALSE(empty.nextTime().has_value());
    EXPECT_FALSE(empty.previousTime().has_value());
}

TEST(TimeSplitter, CopiesAreIndependent)
{
    TimeSplitter a(seconds(0, 10));
    a.setGrabsNumber(2);
    TimeSplitter b = a;
    b.setGrabsNumber(5);
    EXPECT_EQ(a.timesCount(), 2);
    EXPECT_EQ(b.timesCount(), 5);
}

TEST(TimeSplitter, CountsNeverOverflow)
{
    // A tiny interval on a long span: the quotient is far beyond the 64-bit range.
    EXPECT_EQ(TimeSplitter::intervalTimesCount(1e30, 1e-30), std::numeric_limits<NSInteger>::max() - 1);
    // Spans that are not finite or are negative count as no times instead of reaching the
    // conversion to an integer.
    EXPECT_EQ(TimeSplitter::intervalTimesCount(std::numeric_limits<double>::quiet_NaN(), 1), 0);
    EXPECT_EQ(TimeSplitter::intervalTimesCount(std::numeric_limits<double>::infinity(), 1), 0);
    EXPECT_EQ(TimeSplitter::intervalTimesCount(-5, 1), 0);
    // 10 / 4 is 2.5, whose whole part 2 less one gives 1.
    EXPECT_EQ(TimeSplitter::intervalTimesCount(10, 4), 1);

    TimeSplitter splitter(seconds(0, 3600));
    splitter.setGrabsInterval(1e-300);
    splitter.setGrabsNumber(std::numeric_limits<NSInteger>::max());
    splitter.setGrabFirstFrame(true);
    splitter.setGrabLastFrame(true);
    // The interval times alone come close to the maximum, so adding the number times and both end
    // frames would pass it; the sum is held there instead.
    EXPECT_EQ(splitter.timesCount(), std::numeric_limits<NSInteger>::max());
    EXPECT_TRUE(splitter.timeForIndex(0).has_value());
    EXPECT_TRUE(splitter.timeForIndex(5).has_value());

    // The number times are made with a 32-bit divisor: a larger number is held to it, so every
    // index below the count still has a time inside the span.
    TimeSplitter many(seconds(0, 10));
    // 2^40 is far above the 32-bit maximum of 2147483647, which becomes the count.
    many.setGrabsNumber(std::int64_t{1} << 40);
    EXPECT_EQ(many.timesCount(), std::numeric_limits<std::int32_t>::max());
    // The middle of the last part lies about 2.3 billionths of a second before 10, so it must stay
    // below the end.
    const auto last = many.timeForIndex(many.timesCount() - 1);
    ASSERT_TRUE(last.has_value());
    EXPECT_LT(CMTimeGetSeconds(*last), 10.0);
    EXPECT_GT(CMTimeGetSeconds(*last), 9.999);
}

// An indefinite duration has no finite length to divide, so even a valid interval of 1 s gives no
// times.
TEST(TimeSplitter, UnknownDurationGivesNoIntervalTimes)
{
    TimeSplitter splitter(CMTimeRangeMake(kCMTimeZero, kCMTimeIndefinite));
    splitter.setGrabsInterval(1.0);
    EXPECT_EQ(splitter.timesCount(), 0);
}

} // namespace
