/*
 * Turns a time range and four optional groups of times into one numbered list, without storing the
 * times. Each setter ends in settingsChanged, which adds up the group sizes and forgets the
 * iteration's position; timeForIndex then works out a time by walking the groups in the same
 * order. The list follows the groups, not the clock, so times may go backwards or repeat between
 * groups.
 */
#include "OrbelMovieKit/Core/Sources/Movie/TimeSplitter.h"

#include "OrbelGraphics/Media/CMTime+Media.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

NSInteger saturatingSum(NSInteger a, NSInteger b)
{
    NSInteger sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? NSIntegerMax : sum;
}

} // namespace

// No recount is needed here: with no group chosen yet, the count is 0 for whatever range is given.
TimeSplitter::TimeSplitter(const CMTimeRange& timeRange) : m_timeRange(timeRange) {}

void TimeSplitter::setTimeRange(const CMTimeRange& timeRange)
{
    m_timeRange = timeRange;
    settingsChanged();
}

void TimeSplitter::setGrabFirstFrame(bool grab)
{
    m_grabFirstFrame = grab;
    settingsChanged();
}

void TimeSplitter::setGrabLastFrame(bool grab)
{
    m_grabLastFrame = grab;
    settingsChanged();
}

void TimeSplitter::setGrabsInterval(std::optional<double> seconds)
{
    m_grabsInterval = seconds;
    settingsChanged();
}

void TimeSplitter::setGrabsNumber(std::optional<NSInteger> number)
{
    m_grabsNumber = number;
    settingsChanged();
}

// A 10 s span with a 2 s interval gives 5, less one: 4 times at 2, 4, 6 and 8 s, leaving the end
// itself to the last-frame group.
NSInteger TimeSplitter::intervalTimesCount(double durationSeconds, double intervalSeconds)
{
    const double q = durationSeconds / intervalSeconds;
    if (!std::isfinite(q))
        return 0;
    // Converting a double at or beyond 2^63 to an integer is undefined: hold it first.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (q >= limit)
        return NSIntegerMax - 1;
    if (q <= -limit)
        return 0;
    const NSInteger whole = static_cast<NSInteger>(q);
    return whole > 1 ? whole - 1 : 0;
}

NSInteger TimeSplitter::numberTimesCount(NSInteger number)
{
    if (number <= 0)
        return 0;
    return std::min<NSInteger>(number, std::numeric_limits<std::int32_t>::max());
}

NSInteger TimeSplitter::intervalCount() const
{
    // Written as a negated comparison so that a NaN interval is refused too.
    if (!m_grabsInterval || !(*m_grabsInterval > 0))
        return 0;
    return intervalTimesCount(CMTimeGetSeconds(m_timeRange.duration), *m_grabsInterval);
}

NSInteger TimeSplitter::numberCount() const
{
    return m_grabsNumber ? numberTimesCount(*m_grabsNumber) : 0;
}

void TimeSplitter::settingsChanged()
{
    NSInteger count = m_grabFirstFrame ? 1 : 0;
    count = saturatingSum(count, intervalCount());
    count = saturatingSum(count, numberCount());
    count = saturatingSum(count, m_grabLastFrame ? 1 : 0);
    m_timesCount = count;
    m_currentIndex.reset();
}

std::optional<CMTime> TimeSplitter::timeForIndex(NSInteger index) const
{
    if (index < 0 || index >= m_timesCount)
        return std::nullopt;
    // From here i is the index within the group being tried. For a 10 s span with first frame, a 2
    // s interval and 2 number times, index 5 becomes 4 after the first frame, then 0 after the 4
    // interval times: the middle of the first 5 s slice, 2.5 s after the start.
    NSInteger i = index;
    if (m_grabFirstFrame) {
        if (i == 0)
            return m_timeRange.start;
        --i;
    }
    const NSInteger k = intervalCount();
    if (i < k)
        return m_timeRange.start + makeTime(*m_grabsInterval * static_cast<double>(i + 1));
    i -= k;
    const NSInteger n = numberCount();
    if (i < n) {
        const CMTime slice = m_timeRange.duration / static_cast<std::int32_t>(n);
        return m_timeRange.start + slice * (static_cast<double>(i) + 0.5);
    }
    i -= n;
    if (m_grabLastFrame && i == 0)
        return CMTimeRangeGetEnd(m_timeRange);
    return std::nullopt;
}

std::optional<CMTime> TimeSplitter::currentTime() const
{
    return m_currentIndex ? timeForIndex(*m_currentIndex) : std::nullopt;
}

std::optional<CMTime> TimeSplitter::nextTime()
{
    if (m_currentIndex && *m_currentIndex < m_timesCount - 1)
        ++*m_currentIndex;
    else if (m_timesCount > 0)
        m_currentIndex = 0;
    else
        m_currentIndex.reset();
    return currentTime();
}

std::optional<CMTime> TimeSplitter::previousTime()
{
    // With no current position, going back begins at the last time, as nextTime begins at the
    // first.
    if (m_currentIndex && *m_currentIndex > 0)
        --*m_currentIndex;
    else if (m_timesCount > 0)
        m_currentIndex = m_timesCount - 1;
    else
        m_currentIndex.reset();
    return currentTime();
}
